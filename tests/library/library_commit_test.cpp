// An add commits each input at one point: its new month files are written
// and flushed under names the manifest does not use, and one rename of a
// flushed manifest puts them in. An add killed at any step leaves the
// library wholly as it was or wholly as the input makes it, and the next
// command that takes the library's lock removes what the add left. The
// program's own rename(2), fsync(2), fdatasync(2), remove(3) and unlink(2)
// are replaced here by ones that log each call and can end the process at a
// chosen call, as a kill -9 would then; a test program of its own, so that
// no other test runs with them.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/progress.h"
#include "import/big_readln.h"
#include "library/month_add.h"
#include "records/month_library.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace {

std::mutex logged;
std::vector<std::string> calls; // "rename A B", "fsync A", "remove A": file names only
int stepsTaken = 0;
int killAtStep = 0;             // the call (1, 2, ...) that the process dies at, before it; 0: none
bool foldersCannotSync = false; // fsync(2) of a folder answers EINVAL, as on some file systems

std::string nameOf(const char* path) {
    return std::filesystem::path(path).filename().string();
}

std::string nameOfDescriptor(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n < 0)
        return "?";
    target[n] = '\0';
    return nameOf(target);
}

void step(const std::string& call) {
    const std::lock_guard lock(logged);
    calls.push_back(call);
    if (++stepsTaken == killAtStep)
        raise(SIGKILL);
}

int unlinkPath(const char* path) {
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    step("rename " + nameOf(from) + " " + nameOf(to));
    return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

extern "C" int fsync(int fd) {
    step("fsync " + nameOfDescriptor(fd));
    struct stat st {};
    if (foldersCannotSync && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    step("fsync " + nameOfDescriptor(fd));
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}

extern "C" int unlink(const char* path) {
    step("remove " + nameOf(path));
    return unlinkPath(path);
}

extern "C" int remove(const char* path) {
    step("remove " + nameOf(path));
    if (unlinkPath(path) == 0)
        return 0;
    if (errno != EISDIR)
        return -1;
    return static_cast<int>(syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR));
}

namespace {

// `count` spots at 03 UTC on `day` of `month` of 2024, their S/N `snr`.
std::string spots(int month, int day, int count, int snr) {
    const long stamp = (month == 1   ? 1704067200L
                        : month == 3 ? 1709251200L
                                     : 1711929600L) +
                       (day - 1) * 86400L + 3 * 3600L;
    std::string csv;
    for (int i = 0; i < count; ++i)
        csv += "1," + std::to_string(stamp) + ",C1,EM89bt," + std::to_string(snr) +
               ",14.0971,C2,JN18eu,37,0,6000,300,14,2,0\n";
    return csv;
}

// What the library holds: each month's manifest line and its file's bytes.
struct LibraryState {
    struct Month {
        std::string month, sources, bytes;
        int64_t records;
        bool operator==(const Month&) const = default;
    };
    std::vector<Month> months;
    bool operator==(const LibraryState&) const = default;
};

LibraryState stateOf(const TempDir& dir) {
    LibraryState state;
    for (const LibraryMonth& m : ReadLibrary(dir.path())) {
        CheckMonthFile(dir.path(), m);
        std::string sources;
        for (const std::string& s : m.sources)
            sources += nameOf(s.c_str()) + ";";
        state.months.push_back({m.month.text(), sources, dir.read(m.file), m.records});
    }
    return state;
}

std::set<std::string> filesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// The files a library whole and clean holds: the manifest and its months'.
std::set<std::string> filesOfLibrary(const TempDir& dir) {
    std::set<std::string> names = {kManifestFileName};
    for (const LibraryMonth& m : ReadLibrary(dir.path()))
        names.insert(m.file);
    return names;
}

// One add as the command line makes it: the lock, then the input.
void addInput(const TempDir& dir, const std::string& csv) {
    const FileHandle lock = LockLibrary(dir.path(), true);
    MonthsOfCall monthsOfCall;
    BigReadln reader;
    NullProgress progress;
    AddToLibrary(csv, csv, dir.path(), monthsOfCall, reader, progress);
}

// The add run in a child process that dies at call `step`; whether it died.
bool addKilledAt(const TempDir& dir, const std::string& csv, int step) {
    const pid_t child = fork();
    if (child == 0) {
        killAtStep = step;
        stepsTaken = 0;
        try {
            addInput(dir, csv);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "step " << step;
    return false;
}

struct CommitCase {
    const char* name;
    std::string input; // added to a library of January and March
};

const CommitCase kCases[] = {
    // March replaced and April new, split from the converted file.
    {"two months", spots(3, 5, 40, -10) + spots(4, 9, 30, -5)},
    // March alone: the converted file becomes the month's.
    {"one month", spots(3, 7, 25, -12)},
};

void addJanuaryAndMarch(const TempDir& dir) {
    addInput(dir, dir.write("first.csv", spots(1, 2, 20, -20) + spots(3, 3, 10, -15)));
}

TEST(LibraryCommitTest, AnAddKilledAtAnyStepLeavesTheLibraryBeforeOrAfterIt) {
    for (const CommitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TempDir before;
        addJanuaryAndMarch(before);
        const std::string input = before.write("input.csv", c.input);
        const LibraryState old = stateOf(before);
        addInput(before, input);
        const LibraryState added = stateOf(before);
        ASSERT_NE(old, added);

        int step = 1;
        bool sawOld = false;
        bool sawAdded = false;
        for (;; ++step) {
            SCOPED_TRACE("killed at call " + std::to_string(step));
            const TempDir dir;
            addJanuaryAndMarch(dir);
            dir.write("input.csv", c.input);
            const bool killed = addKilledAt(dir, dir.file("input.csv"), step);
            LibraryState state;
            ASSERT_EQ(MessageOf([&] { state = stateOf(dir); }), "(no error)");
            EXPECT_TRUE(state == old || state == added);
            sawOld |= state == old;
            sawAdded |= state == added;
            // The next command's lock removes what the killed add left.
            std::set<std::string> expected = filesOfLibrary(dir);
            expected.insert("input.csv");
            expected.insert("first.csv");
            LockLibrary(dir.path(), false).close();
            EXPECT_EQ(filesIn(dir), expected);
            if (!killed)
                break;
        }
        // Kills before the commit and after it, at each of the flushes,
        // renames and removals (at least the manifest's flush and rename,
        // the folder's two flushes and a month file's flush).
        EXPECT_TRUE(sawOld && sawAdded);
        EXPECT_GT(step, 5);
    }
}

// The commit's order: every new month file flushed before the manifest that
// names it, the manifest flushed before it is renamed over the old one, the
// folder flushed after, and only then the replaced files removed.
TEST(LibraryCommitTest, NewFilesAreOnTheDiskBeforeTheManifestNamesThem) {
    for (const CommitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        addJanuaryAndMarch(dir);
        const std::string input = dir.write("input.csv", c.input);
        const std::vector<LibraryMonth> old = ReadLibrary(dir.path());
        calls.clear();
        addInput(dir, input);
        const auto at = [](const std::string& call) {
            return std::find(calls.begin(), calls.end(), call) - calls.begin();
        };
        const auto count = static_cast<std::ptrdiff_t>(calls.size());
        const std::string manifest = kManifestFileName;
        const auto commit = at("rename " + manifest + ".new " + manifest);
        ASSERT_LT(commit, count) << testing::PrintToString(calls);
        EXPECT_LT(at("fsync " + manifest + ".new"), commit);
        EXPECT_LT(commit, count - 1);
        EXPECT_EQ(calls[static_cast<std::size_t>(commit) + 1],
                  "fsync " + dir.path().filename().string());
        // The files flushed by the commit, under the names they have then.
        std::set<std::string> flushed;
        for (std::ptrdiff_t i = 0; i < commit; ++i) {
            const std::string& call = calls[static_cast<std::size_t>(i)];
            char from[256], to[256];
            if (std::sscanf(call.c_str(), "fsync %255s", from) == 1) {
                flushed.insert(from);
            } else if (std::sscanf(call.c_str(), "rename %255s %255s", from, to) == 2) {
                if (flushed.erase(from) == 1)
                    flushed.insert(to);
                else
                    flushed.erase(to);
            }
        }
        for (const LibraryMonth& m : ReadLibrary(dir.path())) {
            const bool isNew = std::find_if(old.begin(), old.end(), [&m](const LibraryMonth& o) {
                                   return o.file == m.file;
                               }) == old.end();
            if (isNew) {
                EXPECT_TRUE(flushed.contains(m.file)) << m.file;
            }
        }
        for (const LibraryMonth& o : old)
            if (!filesOfLibrary(dir).contains(o.file)) {
                EXPECT_GT(at("remove " + o.file), commit) << o.file;
                EXPECT_LT(at("remove " + o.file), count) << o.file;
            }
    }
}

// A file system that cannot flush a folder (EINVAL) still takes inputs.
TEST(LibraryCommitTest, AFolderThatCannotBeFlushedIsNoFailure) {
    const TempDir dir;
    foldersCannotSync = true;
    const std::string message = MessageOf([&] { addJanuaryAndMarch(dir); });
    foldersCannotSync = false;
    EXPECT_EQ(message, "(no error)");
    EXPECT_EQ(ReadLibrary(dir.path()).size(), 2u);
}

} // namespace

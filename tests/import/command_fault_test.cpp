// Every failing import or scan closes the files it opened, and the reader,
// the record buffer and the grid it leaves serve the next command in the same
// process, as they do in the window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/file_handle.h"
#include "import/csv_import.h"
#include "path/scan.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace {

const std::string kMonth = TEST_DATA_DIR "/import/path_month.csv";
const std::string kMonthReport = TEST_DATA_DIR "/import/path_month_report.txt";

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The number the next opened file would get.
int lowestFreeDescriptor() {
    const int fd = fcntl(STDIN_FILENO, F_DUPFD, 0);
    close(fd);
    return fd;
}

// A lowered soft limit for one scope.
class LimitGuard {
public:
    LimitGuard(int resource, rlim_t soft) : resource_(resource) {
        getrlimit(resource_, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = soft;
        setrlimit(resource_, &lowered);
    }
    ~LimitGuard() { setrlimit(resource_, &old_); }
    LimitGuard(const LimitGuard&) = delete;
    LimitGuard& operator=(const LimitGuard&) = delete;

private:
    int resource_;
    rlimit old_{};
};

// What the window keeps for its whole run, working in one folder.
struct Session {
    TempDir dir;
    SpotRecord record{};
    BigReadln reader;
    PathGrid grid;
    NullProgress progress;
    FileHandle otherCommand; // a lock held as another command would hold it

    void import(const std::string& csv) { RunImport(csv, dir.path(), record, reader, progress); }
    std::string scan() { return RunScan(dir.path(), StartupSettings('.'), grid, record, progress); }
};

struct FaultCase {
    const char* name;
    std::function<void(Session&)> breakIt;
    std::function<void(Session&)> command;
    const char* message;
    std::function<void(Session&)> repair;
};

void nothing(Session&) {}

void importMonth(Session& s) {
    s.import(kMonth);
}

void scanMonth(Session& s) {
    s.scan();
}

// The month's first three lines, then one whose S/N is no number.
void writeBadCsv(Session& s) {
    const std::string month = TempDir::readPath(kMonth);
    std::size_t third = 0;
    for (int i = 0; i < 3; ++i)
        third = month.find('\n', third) + 1;
    s.dir.write("bad.csv", month.substr(0, third) + "1,1583416799,W8AC,EM87bd,abc,14.0971\n");
}

// Another command at work on spotlane.dat: an import (exclusive) or a scan.
void lockRecordFile(Session& s, bool exclusive) {
    importMonth(s);
    s.otherCommand = FileHandle::open(s.dir.file(kSpotFileName), O_RDWR);
    s.otherCommand.lockOrFail(exclusive);
}

void otherCommandEnds(Session& s) {
    s.otherCommand.close();
}

void importWithFdsLeft(Session& s, int left) {
    const LimitGuard limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFreeDescriptor() + left));
    s.import(kMonth);
}

void scanWithFdsLeft(Session& s, int left) {
    const LimitGuard limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFreeDescriptor() + left));
    s.scan();
}

TEST(CommandFaultTest, FailedCommandsCloseTheirFilesAndTheNextOneWorks) {
    const FaultCase cases[] = {
        {"missing CSV", nothing, [](Session& s) { s.import(s.dir.file("none.csv")); },
         "File not found", nothing},
        {"CSV in a missing folder", nothing,
         [](Session& s) { s.import(s.dir.file("nowhere/month.csv")); }, "Invalid filename",
         nothing},
        {"CSV is a folder", [](Session& s) { std::filesystem::create_directory(s.dir.file("f")); },
         [](Session& s) { s.import(s.dir.file("f")); }, "File access denied", nothing},
        {"spotlane.dat is a folder, import",
         [](Session& s) { std::filesystem::create_directory(s.dir.file(kSpotFileName)); },
         importMonth, "File access denied",
         [](Session& s) { std::filesystem::remove(s.dir.file(kSpotFileName)); }},
        {"bad integer", writeBadCsv, [](Session& s) { s.import(s.dir.file("bad.csv")); },
         "'abc' is not a valid integer value", nothing},
        {"file size limit", nothing,
         [](Session& s) {
             const LimitGuard limit(RLIMIT_FSIZE, 100);
             s.import(kMonth);
         },
         "Disk full", nothing},
        {"no descriptor for the CSV", nothing, [](Session& s) { importWithFdsLeft(s, 0); },
         "Too many open files", nothing},
        {"no descriptor for spotlane.dat", nothing, [](Session& s) { importWithFdsLeft(s, 1); },
         "Too many open files", nothing},
        {"missing spotlane.dat", nothing, scanMonth, "File not found", nothing},
        {"spotlane.dat is a folder, scan",
         [](Session& s) { std::filesystem::create_directory(s.dir.file(kSpotFileName)); },
         scanMonth, "File access denied",
         [](Session& s) { std::filesystem::remove(s.dir.file(kSpotFileName)); }},
        {"spotlane.txt is a folder",
         [](Session& s) {
             importMonth(s);
             std::filesystem::create_directory(s.dir.file("spotlane.txt"));
         },
         scanMonth, "File access denied",
         [](Session& s) { std::filesystem::remove(s.dir.file("spotlane.txt")); }},
        {"partial record", [](Session& s) { s.dir.write(kSpotFileName, std::string(30, '\1')); },
         scanMonth, "Read beyond end of file", nothing},
        {"no descriptor for spotlane.txt", importMonth, [](Session& s) { scanWithFdsLeft(s, 1); },
         "Too many open files", nothing},
        {"import while a scan reads", [](Session& s) { lockRecordFile(s, false); }, importMonth,
         "File is in use by another command", otherCommandEnds},
        {"scan while an import writes", [](Session& s) { lockRecordFile(s, true); }, scanMonth,
         "File is in use by another command", otherCommandEnds},
    };
    // As both programs do: a write beyond the file size limit fails with
    // EFBIG instead of ending the process.
    IgnoreFileSizeSignal();
    const std::string expectedReport = TempDir::readPath(kMonthReport);
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        c.breakIt(s);
        const std::size_t before = openDescriptors();
        EXPECT_EQ(MessageOf([&] { c.command(s); }), c.message);
        EXPECT_EQ(openDescriptors(), before);
        c.repair(s);
        EXPECT_EQ(MessageOf([&] { s.import(kMonth); }), "(no error)");
        std::string report;
        EXPECT_EQ(MessageOf([&] { report = s.scan(); }), "(no error)");
        EXPECT_EQ(report, expectedReport);
    }
}

// Records whose receiver locator is their line number, six digits.
std::string numberedCsv(int lines) {
    std::string csv;
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "1,%d,C,%06d,-5,f,C,JO62,30,0,0,0,14,\n", 1583020800 + i,
                      i);
        csv += line;
    }
    return csv;
}

class LastProgress : public ProgressSink {
public:
    void showProgress(std::string_view text) override { last = text; }
    void processEvents() override {}
    std::string last;
};

// After a write has failed (here at the file size limit, in the middle of
// the records written in the background), the conversion stops: its progress
// and the record buffer are at most one block of 65,536 records past the last
// record in the file.
TEST(CommandFaultTest, ConversionStopsSoonAfterAFailedWrite) {
    constexpr long kBlock = 65536;
    const struct {
        long kept;  // whole records in the file when the limit is met
        long extra; // bytes of a torn record beyond them
    } cases[] = {
        {1000, 0},       {kBlock + 30000, 0}, {kBlock + 30000, 7},
        {2 * kBlock, 0}, {2 * kBlock, 18},    {3 * kBlock, 0},
    };
    IgnoreFileSizeSignal();
    Session s;
    const std::string csv = s.dir.write("numbered.csv", numberedCsv(5 * kBlock));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        LastProgress progress;
        std::string message;
        {
            const LimitGuard limit(RLIMIT_FSIZE, static_cast<rlim_t>(c.kept * 19 + c.extra));
            message =
                MessageOf([&] { RunImport(csv, s.dir.path(), s.record, s.reader, progress); });
        }
        EXPECT_EQ(message, "Disk full");
        EXPECT_EQ(std::filesystem::file_size(s.dir.file(kSpotFileName)),
                  static_cast<uintmax_t>(c.kept) * 19);
        const long thousands = std::atol(progress.last.c_str());
        EXPECT_LE(thousands * 1000, c.kept + kBlock) << progress.last;
        const long inBuffer = std::atol(std::string(s.record.rxLoc.text()).c_str());
        EXPECT_GE(inBuffer, c.kept);
        EXPECT_LT(inBuffer, c.kept + kBlock);
    }
}

} // namespace

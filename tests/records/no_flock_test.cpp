// Commands on a file system without flock (some network and FUSE file
// systems answer EOPNOTSUPP, others ENOLCK or EINVAL): they work without the
// lock. The program's own flock(2) is replaced here by one that answers as
// the test asks; a test program of its own, so that no other test runs with
// the replacement.

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>

#include <gtest/gtest.h>

#include "core/file_handle.h"
#include "core/settings.h"
#include "import/csv_import.h"
#include "path/scan.h"
#include "records/month_library.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace {

int flockErrno = EOPNOTSUPP; // what every flock(2) answers

} // namespace

extern "C" int flock(int, int) {
    errno = flockErrno;
    return -1;
}

namespace {

TEST(NoFlockTest, LocksThatTheFileSystemLacksAreDoneWithout) {
    const struct {
        int err;
        const char* message;
    } cases[] = {
        {EOPNOTSUPP, "(no error)"},
        {ENOLCK, "(no error)"},
        {EINVAL, "(no error)"},
        {EWOULDBLOCK, "File is in use by another command"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        flockErrno = c.err;
        FileHandle file = FileHandle::open(dir.file("f"), O_RDWR | O_CREAT);
        EXPECT_EQ(MessageOf([&] { file.lockOrFail(true); }), c.message) << c.err;
    }
    flockErrno = EOPNOTSUPP;
}

TEST(NoFlockTest, ImportAndScanWorkWithoutLocks) {
    const TempDir dir;
    const std::string csv =
        dir.write("m.csv", "1,1583024400,C,EM89bt,-20,14.0971,C2,JN18eu,37,0,6000,300,14,2,0\n"
                           "2,1583028000,C,JN18eu,-10,7.0386,C2,EM89bt,30,0,6000,300,7,2,0\n");
    SpotRecord record{};
    BigReadln reader;
    PathGrid grid;
    NullProgress progress;
    ASSERT_EQ(MessageOf([&] { RunImport(csv, dir.path(), record, reader, progress); }),
              "(no error)");
    EXPECT_EQ(dir.read(kSpotFileName).size(), 2 * SPOT_RECORD_SIZE);
    std::string report;
    ASSERT_EQ(MessageOf([&] {
                  report = RunScan(dir.path(), StartupSettings('.'), grid, record, progress);
              }),
              "(no error)");
    EXPECT_NE(report.find("from which 2 were found"), std::string::npos) << report;
}

// Without a lock, another add may be writing the files a killed add would
// have left: the library's lock then removes none of them.
TEST(NoFlockTest, WithoutALockNothingIsTakenForALeftover) {
    const TempDir dir;
    const char* const names[] = {kAddScratchFileName, "spotlane-months.txt.new",
                                 "spotlane-2024-03.dat"};
    for (const char* name : names)
        dir.write(name, "being written");
    LockLibrary(dir.path(), true).close();
    for (const char* name : names)
        EXPECT_EQ(dir.read(name), "being written") << name;
}

} // namespace

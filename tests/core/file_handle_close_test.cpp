// What FileHandle::close reports for each result of close(2). The program's
// own close(2) is replaced here by one that really closes the descriptor and
// then answers as the test asks, as Linux does when a signal interrupts the
// closing: the descriptor is gone whatever the result. A test program of its
// own, so that no other test runs with the replacement.

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/scan_outputs.h"
#include "core/file_handle.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace {

int nextCloseErrno = 0; // 0: the next close(2) succeeds

} // namespace

extern "C" int close(int fd) {
    const long result = syscall(SYS_close, fd);
    const int err = nextCloseErrno;
    nextCloseErrno = 0;
    if (result != 0 || err == 0)
        return static_cast<int>(result);
    errno = err;
    return -1;
}

namespace {

TEST(FileHandleCloseTest, InterruptedCloseIsNoErrorOthersAre) {
    const struct {
        int closeErrno;
        const char* message;
    } cases[] = {
        {0, "(no error)"},    {EINTR, "(no error)"}, // the descriptor is closed then
        {EIO, "I/O error 5"}, {ENOSPC, "Disk full"}, {EDQUOT, "Disk full"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        FileHandle file = FileHandle::open(dir.file("f"), O_RDWR | O_CREAT);
        const int fd = file.fd();
        nextCloseErrno = c.closeErrno;
        EXPECT_EQ(MessageOf([&] { file.close(); }), c.message) << c.closeErrno;
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " still open";
    }
}

// An output file is written whole: a longer old file leaves no tail, and a
// close that fails (the file system writes back only then) is an error.
TEST(FileHandleCloseTest, OutputFilesReplaceOldOnesAndReportAFailedClose) {
    const TempDir dir;
    const std::string path = dir.write("out.csv", std::string(50, 'x'));
    EXPECT_EQ(MessageOf([&] { WriteOutput(path, "new\n"); }), "(no error)");
    EXPECT_EQ(dir.read("out.csv"), "new\n");
    nextCloseErrno = EIO;
    EXPECT_EQ(MessageOf([&] { WriteOutput(path, "newer\n"); }), "I/O error 5");
}

} // namespace

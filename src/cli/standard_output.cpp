#include "cli/standard_output.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/file_handle.h"

void FillClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one: those below it are open.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != fd && opened >= 0)
            ::close(opened);
    }
}

void WriteStandardOutput(std::string_view text) {
    FileHandle out(STDOUT_FILENO);
    try {
        out.writeAll(text.data(), text.size());
    } catch (...) {
        out.release(); // the descriptor is closed once, by CloseStandardOutput
        throw;
    }
    out.release();
}

void CloseStandardOutput() {
    FileHandle(STDOUT_FILENO).close();
}

#include "cli/scan_outputs.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "core/errors.h"
#include "core/file_handle.h"

void WriteOutput(const std::string& path, std::string_view bytes) {
    if (path == "-") {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0)
            ThrowFileError(errno != 0 ? errno : EIO);
        return;
    }
    FileHandle file = FileHandle::open(path, O_WRONLY | O_CREAT | O_TRUNC);
    file.writeAll(bytes.data(), bytes.size());
    file.close();
}

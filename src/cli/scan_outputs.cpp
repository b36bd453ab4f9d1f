#include "cli/scan_outputs.h"

#include <fcntl.h>

#include "cli/standard_output.h"
#include "core/file_handle.h"

void WriteOutput(const std::string& path, std::string_view bytes) {
    if (path == "-") {
        WriteStandardOutput(bytes);
        return;
    }
    FileHandle file = FileHandle::open(path, O_WRONLY | O_CREAT | O_TRUNC);
    file.writeAll(bytes.data(), bytes.size());
    file.close();
}

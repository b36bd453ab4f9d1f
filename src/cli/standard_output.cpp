#include "cli/standard_output.h"

#include <unistd.h>

#include "core/file_handle.h"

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

#include <filesystem>

#include "cli/commands.h"
#include "cli/terminal_progress.h"
#include "core/errors.h"
#include "import/csv_import.h"

void ImportCommand(const std::string& dir, const std::string& csvPath) {
    SpotRecord record{};
    BigReadln reader;
    TerminalProgress progress("importing");
    // -C means working in DIR: a relative CSV path is found there too.
    const bool inDir = csvPath != "-" && std::filesystem::path(csvPath).is_relative();
    try {
        RunImport(inDir ? (std::filesystem::path(dir) / csvPath).string() : csvPath, dir, record,
                  reader, progress);
    } catch (AppError& e) {
        // A line that does not convert, or damaged data, is named by the
        // input as the user gave it.
        if (e.line() != 0 || !e.note().empty() || e.message() == kUnsupportedZip)
            e.setSubject(csvPath == "-" ? "standard input" : csvPath);
        throw;
    }
}

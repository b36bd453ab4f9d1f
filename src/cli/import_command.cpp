#include <filesystem>

#include "cli/commands.h"
#include "cli/terminal_progress.h"
#include "import/csv_import.h"

void ImportCommand(const std::string& dir, const std::string& csvPath) {
    SpotRecord record{};
    BigReadln reader;
    TerminalProgress progress("importing");
    // -C means working in DIR: a relative CSV path is found there too.
    const bool inDir = csvPath != "-" && std::filesystem::path(csvPath).is_relative();
    RunImport(inDir ? (std::filesystem::path(dir) / csvPath).string() : csvPath, dir, record,
              reader, progress);
}

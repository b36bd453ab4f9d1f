#include "cli/commands.h"
#include "cli/terminal_progress.h"
#include "import/csv_import.h"

void ImportCommand(const std::string& dir, const std::string& csvPath) {
    SpotRecord record{};
    BigReadln reader;
    TerminalProgress progress("importing");
    RunImport(csvPath, dir, record, reader, progress);
}

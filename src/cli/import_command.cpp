#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/commands.h"
#include "cli/import_summary.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "cli/working_paths.h"
#include "core/errors.h"
#include "import/csv_import.h"

namespace {

// How much of the input file has been read (compressed input by its
// compressed bytes), 0 to 1; negative for a pipe or a terminal, whose size
// is not known.
double readShare(const BigReadln& reader) {
    const int fd = reader.big_file().fd();
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return -1;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<double>(at) / static_cast<double>(st.st_size);
}

} // namespace

void ImportCommand(const std::string& dir, const std::string& csvPath) {
    const auto start = std::chrono::steady_clock::now();
    SpotRecord record{};
    BigReadln reader;
    ImportSummary summary;
    {
        TerminalProgress progress("importing", [&reader] { return readShare(reader); });
        try {
            summary = RunImport(PathInDir(dir, csvPath), dir, record, reader, progress);
        } catch (AppError& e) {
            // A line that does not convert, or damaged data, is named by the
            // input as the user gave it.
            if (e.line() != 0 || !e.note().empty() || e.message() == kUnsupportedZip)
                e.setSubject(csvPath == "-" ? "standard input" : csvPath);
            throw;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::string line =
        "spotlane-cli: " + TerminalText(ImportSummaryText(summary, took.count())) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

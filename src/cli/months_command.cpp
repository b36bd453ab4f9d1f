#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "cli/commands.h"
#include "cli/standard_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "cli/working_paths.h"
#include "core/errors.h"
#include "import/month_add.h"
#include "records/month_library.h"

namespace fs = std::filesystem;

namespace {

std::string sourceName(const std::string& input) {
    return input == "-" ? "standard input" : input;
}

// "2024-03 1999870 spots, 2024-04 12 spots (with the earlier input's)"
std::string addSummary(const std::string& input, const AddResult& result) {
    std::string line = TerminalText(sourceName(input)) + ": ";
    if (result.months.empty())
        line += "no month stored";
    const char* separator = "";
    for (const AddResult::Month& m : result.months) {
        line += separator + m.month.text() + " " + std::to_string(m.records) + " spots";
        if (m.joined)
            line += " (added to the month's earlier input)";
        separator = ", ";
    }
    if (result.strays > 0 || result.undated > 0)
        line += "; not stored: " + std::to_string(result.strays) +
                " spots of months under 1% of the input, " + std::to_string(result.undated) +
                " undated";
    return line + "\n";
}

} // namespace

void AddCommand(const std::string& dir, const std::vector<std::string>& inputs) {
    const FileHandle lock = LockLibrary(dir, true);
    std::set<YearMonth> monthsOfCall;
    BigReadln reader;
    std::size_t done = 0;
    for (const std::string& input : inputs) {
        const std::string path = PathInDir(dir, input);
        AddResult result;
        try {
            TerminalProgress progress("adding");
            result = AddToLibrary(path, sourceName(input), dir, monthsOfCall, reader, progress);
        } catch (const AppError& failure) {
            std::string message = ShortInput(sourceName(input)) + ": " + failure.message() +
                                  ". Nothing of it was stored";
            if (done == 1)
                message += "; the input before it is in the library";
            else if (done > 1)
                message += "; the " + std::to_string(done) + " inputs before it are in the library";
            throw AppError(message);
        }
        ++done;
        WriteStandardOutput(addSummary(input, result));
    }
}

void MonthsCommand(const std::string& dir) {
    const FileHandle lock = LockLibrary(dir, false);
    std::string out;
    for (const LibraryMonth& m : ReadLibrary(dir)) {
        std::error_code failed;
        const auto bytes = fs::file_size(fs::path(dir) / MonthFileName(m.month), failed);
        std::string sources;
        for (const std::string& source : m.sources)
            sources += (sources.empty() ? "" : ", ") + source;
        const std::string days =
            m.records == 0 ? "-" : std::to_string(m.firstDay) + "-" + std::to_string(m.lastDay);
        char line[128];
        std::snprintf(line, sizeof line, "%s %10lld spots  days %-5s %12s bytes  ",
                      m.month.text().c_str(), static_cast<long long>(m.records), days.c_str(),
                      failed ? "missing" : std::to_string(bytes).c_str());
        out += line + TerminalText(sources) + "\n";
    }
    WriteStandardOutput(out);
}

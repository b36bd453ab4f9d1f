#include <cstdio>
#include <filesystem>

#include "cli/commands.h"
#include "cli/standard_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "cli/working_paths.h"
#include "core/errors.h"
#include "library/month_add.h"
#include "records/month_library.h"

namespace fs = std::filesystem;

namespace {

std::string sourceName(const std::string& input) {
    return input == "-" ? "standard input" : input;
}

// "2024-03 1999870 spots (replaces 2024-03.csv), 2024-04 12 spots"
std::string addSummary(const std::string& input, const AddResult& result) {
    std::string line = TerminalText(sourceName(input)) + ": ";
    if (result.months.empty())
        line += "no month stored";
    const char* separator = "";
    for (const AddResult::Month& m : result.months) {
        line += separator + m.month.text() + " " + std::to_string(m.records) + " spots";
        if (!m.replaced.empty())
            line += " (replaces " + TerminalText(m.replaced) + ")";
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
    MonthsOfCall monthsOfCall;
    BigReadln reader;
    std::size_t done = 0;
    for (const std::string& input : inputs) {
        const std::string path = PathInDir(dir, input);
        AddResult result;
        try {
            TerminalProgress progress("adding");
            result = AddToLibrary(path, sourceName(input), dir, monthsOfCall, reader, progress);
        } catch (const AppError& failure) {
            throw AppError(AddFailureText(ShortInput(sourceName(input)), failure, done));
        }
        ++done;
        WriteStandardOutput(addSummary(input, result));
    }
}

void MonthsCommand(const std::string& dir) {
    std::string out;
    for (const MonthListing& m : ListMonths(dir)) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %10lld spots  days %-5s %12s bytes  ",
                      m.month.text().c_str(), static_cast<long long>(m.spots), m.days.c_str(),
                      m.bytes.c_str());
        out += line + TerminalText(m.sources) + "\n";
    }
    WriteStandardOutput(out);
}

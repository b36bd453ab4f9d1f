#include "cli/commands.h"
#include "cli/range_outputs.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "core/settings.h"
#include "core/year_month.h"
#include "path/library_scan.h"

std::optional<std::string> RangeUsageError(const ScanOptions& o, const std::string& prefix) {
    if (!o.from && !o.to) {
        if (o.byMonth || o.seasonMap)
            return std::string(o.byMonth ? "--by-month" : "--season-map") +
                   " needs a range of months (--from and --to)";
        return std::nullopt;
    }
    const std::string fromOption = prefix + "from";
    const std::string toOption = prefix + "to";
    if (!o.from || !o.to)
        return "a range of months needs both " + fromOption + " and " + toOption;
    const std::optional<YearMonth> from = ParseYearMonth(*o.from);
    const std::optional<YearMonth> to = ParseYearMonth(*o.to);
    for (const auto& [option, text, month] :
         {std::tuple{fromOption, *o.from, from}, std::tuple{toOption, *o.to, to}})
        if (!month)
            return option + " '" + ShortInput(text) +
                   "' is no month: write it as YYYY-MM (2024-03)";
    if (*to < *from)
        return fromOption + " " + from->text() + " lies after " + toOption + " " + to->text();
    return std::nullopt;
}

RangeAnswer ScanLibraryRange(const std::string& dir, const ScanOptions& o, const PathSettings& s,
                             const std::string& label) {
    TerminalProgress progress(label);
    return ScanLibrary(dir, s, *ParseYearMonth(*o.from), *ParseYearMonth(*o.to), progress);
}

void ScanRangeCommand(const std::string& dir, const ScanOptions& o, const PathSettings& s) {
    CheckScanOutputs(dir, o);
    WriteRangeOutputs(dir, o, s, ScanLibraryRange(dir, o, s, "scanning"));
}

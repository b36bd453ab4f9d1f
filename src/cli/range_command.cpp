#include "cli/commands.h"
#include "cli/range_outputs.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "core/settings.h"
#include "core/year_month.h"
#include "path/library_scan.h"

std::optional<std::string> RangeUsageError(const ScanOptions& o) {
    if (!o.from && !o.to) {
        if (o.byMonth || o.seasonMap)
            return std::string(o.byMonth ? "--by-month" : "--season-map") +
                   " needs a range of months (--from and --to)";
        return std::nullopt;
    }
    if (!o.from || !o.to)
        return std::string("a range of months needs both --from and --to");
    const std::optional<YearMonth> from = ParseYearMonth(*o.from);
    const std::optional<YearMonth> to = ParseYearMonth(*o.to);
    for (const auto& [option, text, month] :
         {std::tuple{"--from", *o.from, from}, std::tuple{"--to", *o.to, to}})
        if (!month)
            return std::string(option) + " '" + ShortInput(text) +
                   "' is no month: write it as YYYY-MM (2024-03)";
    if (*to < *from)
        return "--from " + from->text() + " lies after --to " + to->text();
    return std::nullopt;
}

void ScanRangeCommand(const std::string& dir, const ScanOptions& o, const PathSettings& s) {
    CheckScanOutputs(dir, o);
    RangeAnswer answer;
    {
        TerminalProgress progress("scanning");
        answer = ScanLibrary(dir, s, *ParseYearMonth(*o.from), *ParseYearMonth(*o.to), progress);
    }
    WriteRangeOutputs(dir, o, s, answer);
}

#include "cli/scan_summary.h"

#include <cstdio>

#include "path/range_export.h"

namespace {

// Runs of missing months named before the rest is only counted: a line of a
// terminal's width, even for a library with a gap every other month.
constexpr std::size_t kRunsNamed = 5;

// "2023-02, 2023-05 to 2023-07", at most kRunsNamed runs, then "and 9 more
// months".
std::string lackedText(const std::vector<YearMonth>& missing) {
    std::vector<YearMonth> named;
    std::size_t runs = 0;
    std::size_t i = 0;
    for (; i < missing.size(); ++i) {
        const bool startsRun = i == 0 || missing[i].key() != missing[i - 1].key() + 1;
        if (startsRun && ++runs > kRunsNamed)
            break;
        named.push_back(missing[i]);
    }
    std::string text = MissingMonthsText(named);
    if (i < missing.size())
        text += ", and " + std::to_string(missing.size() - i) + " more month" +
                (missing.size() - i == 1 ? "" : "s");
    return text;
}

} // namespace

std::string ScanSummaryText(const ScanTotals& totals, const PathGrid& grid,
                            const std::vector<YearMonth>& missing, const std::string& glance) {
    std::string text = (glance.empty() ? std::string() : glance + " ") +
                       std::to_string(totals.matchCount) + " spots found between the regions (" +
                       std::to_string(totals.matchCount - grid.spots()) + " on other bands) of " +
                       std::to_string(totals.records) + " read";
    if (!missing.empty())
        text += "; the range lacks " + lackedText(missing);
    return text;
}

void PrintScanSummary(const ScanTotals& totals, const PathGrid& grid,
                      const std::vector<YearMonth>& missing, const std::string& glance) {
    const std::string line =
        "spotlane-cli: " + ScanSummaryText(totals, grid, missing, glance) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

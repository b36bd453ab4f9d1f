#pragma once

#include <filesystem>
#include <string>

#include "core/settings.h"
#include "path/range_answer.h"

// The source name the library's range scans give (RangeAnswer::source).
inline constexpr const char* kLibrarySourceName = "the library of months";

// "2024-01 to 2024-12" or "2024-05" for a one-month range.
std::string RangeText(YearMonth from, YearMonth to);

// The missing months as a short list: runs of consecutive months joined
// ("2023-03 to 2023-05, 2023-09"); empty when none is missing.
std::string MissingMonthsText(const std::vector<YearMonth>& missing);

// The report of a range: the 37 lines of a one-month report, CR LF, with
// two lines changed. Line 1 names the range and, when the source lacks some
// of its months, lists them: "Summary of wspr reports for 2024-01 to 2024-12
// (not held: 2024-03)". Line 7 counts the thousands of records read in the
// whole range and names the source: "24000k spots were read from the library
// of months from which 1234 were found between the two regions." The grids
// and the match count are those of the range's summed grid, so a range of one
// month prints exactly what the scan of that month's record file prints.
std::string RangeReport(const PathSettings& settings, const RangeAnswer& answer);

// Writes the range's report as "spotlane.txt" in `dir`, under the report's
// exclusive lock, and returns its text.
std::string WriteRangeReport(const std::filesystem::path& dir, const PathSettings& settings,
                             const RangeAnswer& answer);

// --grid-csv of a range: GridCsv of the summed grid, with the range's scope.
std::string RangeGridCsv(const PathSettings& settings, const RangeAnswer& answer);

// --by-month: the header "month," and GridCsv's, then for every held month,
// oldest first, its rows in GridCsv's order (the bands of the range's
// GridCsv, so every month has the same rows), the month as "YYYY-MM" and
// the numbers as GridCsv writes them, then the range's scope columns
// (ScopeColumns). Lines end in LF.
std::string ByMonthCsv(const PathSettings& settings, const RangeAnswer& answer);

// --json of a range: GridJson's document for the summed grid, the range's
// scope and its stations, plus "range" ({"from","to"}), "source",
// "missing" (["YYYY-MM", ...]) and "months": per held month {"month",
// "records_read", "matched", "grid": [its cells for the bands of "grid"]}.
std::string RangeJson(const PathSettings& settings, const RangeAnswer& answer);

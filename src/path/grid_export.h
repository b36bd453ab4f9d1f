#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "path/answer_scope.h"
#include "path/matcher.h"
#include "path/scan.h"
#include "path/stations.h"

// The scan's answer for other programs (pandas, DuckDB, jq): the same grid
// the report prints, with exact counts and unrounded means. Lines end in LF.

// A grid's own CSV columns, before the scope's.
inline constexpr const char* kGridCsvHeader =
    "band_m,hour_utc,spots,margin_db_mean,margin_db_sd,margin_db_se";

// Tidy CSV: the header kGridCsvHeader, then one row per band and hour
// 0..23: the report's nine bands in its order (160 m first), then every
// other band with a spot, longest wavelength first (2200, 630, 60, 6, 4, 2),
// and "other" (band_m 0) last. The mean is sum / count as the shortest text
// that reads back as the same double (at most 17 significant digits), empty
// when the cell has no spot; the sample standard deviation of the cell's
// margins and the standard error of its mean (CellSd, CellSe) have four
// decimals, empty below two spots. The columns of `scope` (ScopeColumns)
// end the header and every row.
std::string GridCsv(const PathGrid& grid, const PathSettings& settings,
                    const CsvScopeColumns& scope);

// JSON: "scope" (JsonScope: path, period, source), "settings" (the path
// the scan evaluated), "totals" ("thousands_read", "matched"), "stations"
// when given ({"tx": [{"locator", "spots"}, ...], "rx": [...]}, the busiest
// first) and "grid", the cells in the CSV's order, each with band_m,
// hour_utc, spots, margin_db_sum, margin_db_mean (null without a spot),
// margin_db_report (the report's whole dB, null with fewer than 4),
// margin_db_sd and margin_db_se (the CSV's numbers, null below 2 spots).
std::string GridJson(const PathSettings& settings, const ScanTotals& totals, const PathGrid& grid,
                     const AnswerScope& scope, const Stations* stations = nullptr);

// The band rows GridCsv and GridJson list for `grid`: the report's nine,
// then every other with a spot. A range lists its months by the bands of
// its summed grid, so that every month has the same rows.
std::vector<int> ExportBands(const PathGrid& grid);

// The CSV's rows of `grid` for `bands` without the header, each between
// `rowPrefix` and `rowSuffix`.
std::string GridCsvRows(const PathGrid& grid, const PathSettings& settings,
                        const std::vector<int>& bands, std::string_view rowPrefix,
                        std::string_view rowSuffix = {});

// The JSON's cell objects of `grid` for `bands`, one a line after `indent`,
// separated by commas, without a line feed after the last.
std::string GridJsonCells(const PathGrid& grid, const PathSettings& settings,
                          const std::vector<int>& bands, std::string_view indent);

// A JSON string of bytes read as Latin-1.
std::string JsonString(const std::string& bytes);

// The shortest decimal text that reads back as exactly `value`, as the
// exports write a mean.
std::string ShortestText(double value);

#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"
#include "path/answer_scope.h"
#include "path/matcher.h"
#include "path/scan.h"

// The scan's answer for other programs (pandas, DuckDB, jq): the same grid
// the report prints, with exact counts and unrounded means. Lines end in LF.

// Tidy CSV: the header "band_m,hour_utc,spots,margin_db_mean", then one row
// per band (report order, 160 m first) and hour 0..23, 216 in all. The mean
// is sum / count as the shortest text that reads back as the same double (at
// most 17 significant digits); empty when the cell has no spot. The columns
// of `scope` (ScopeColumns) end the header and every row.
std::string GridCsv(const PathGrid& grid, const CsvScopeColumns& scope);

// JSON: "scope" (JsonScope: path, period, source), "settings" (the path
// the scan evaluated), "totals" ("thousands_read",
// "matched") and "grid", the 216 cells in the CSV's order, each with
// band_m, hour_utc, spots, margin_db_sum, margin_db_mean (null without a
// spot) and margin_db_report (the report's whole dB, null with fewer than 4).
std::string GridJson(const PathSettings& settings, const ScanTotals& totals, const PathGrid& grid,
                     const AnswerScope& scope);

// The CSV's 216 rows of `grid` without the header, each between `rowPrefix`
// and `rowSuffix`.
std::string GridCsvRows(const PathGrid& grid, std::string_view rowPrefix,
                        std::string_view rowSuffix = {});

// The JSON's 216 cell objects of `grid`, one a line after `indent`, separated
// by commas, without a line feed after the last.
std::string GridJsonCells(const PathGrid& grid, std::string_view indent);

// A JSON string of bytes read as Latin-1.
std::string JsonString(const std::string& bytes);

// The shortest decimal text that reads back as exactly `value`, as the
// exports write a mean.
std::string ShortestText(double value);

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "engine/clickhouse_table.h"
#include "path/scan.h"
#include "path/station_tally.h"

// The SQL of a range scan on the server, and the reading of its answer.
//
// The server decides what it can decide surely: it decodes each distinct
// locator of the months once and computes its flat-earth distance to each
// station in Float64, the formula of the local scan; each row then only
// looks its two locators' classes up. A locator within both
// regions' radius by more than kDistanceMargin is surely inside, one beyond
// it by more is surely outside; the local scan's extended precision cannot
// differ by that much. The rows surely on the path are counted on the server
// per month, UTC hour and band; the rows that may be on it (a locator within
// the margin of an edge, or one the SQL does not decode as plainly as the
// local code does) come back per locator text, and LocatorRegions decides
// them here. The statement holds only numbers, so its length does not grow
// with the regions, only slightly with the number of month spans.
inline constexpr double kDistanceMargin = 0.001; // km

// Consecutive UTC months YYYYMM, both included.
struct MonthSpan {
    int first = 0;
    int last = 0;
};
// The months as few spans as they allow.
std::vector<MonthSpan> MonthSpans(const std::vector<int>& months);
int NextMonth(int month);
// Seconds since 1970-01-01 UTC at the start of month YYYYMM.
int64_t MonthStartUtc(int month);
// A DateTime column holds 0 .. 2^32 - 1.
inline constexpr int64_t kLastDateTime = 4294967295;

// A column as a statement reads it: NULL reads as the value a missing CSV
// field gives the import (an empty locator, 0).
std::string ScanColumn(const ScanColumns& columns, const std::string& name, const char* nullValue);
// The low byte of the stored band, 0 to 255: a record keeps the low 8 bits
// of the archive's band, so 257 is 1 there too, and 144 (2 m) is -112.
std::string BandExpression(const ScanColumns& columns);
// The grid's row of a BandExpression value.
int BandRowOfLowByte(int64_t lowByte);

// An aggregate that counts the rows of each value of the locator column
// `loc`, cut to the 6 bytes a record keeps (`name` its alias). The server's
// sumMap takes numbers only: a locator's key is its bytes as a little-endian
// number plus its length times 2^48.
std::string StationCountsSql(const std::string& loc, const std::string& name);
// Each locator's spots in an answer of StationCountsSql,
// "([key,...],[spots,...])".
std::vector<std::pair<std::string, int64_t>> ReadStationCounts(std::string_view text);

// How the statement reads the table's columns.
struct PathTable {
    ScanColumns columns;
    std::string sql; // `db`.`table`
};

// One statement for the months of `spans`: their cells on the path, per
// month, band and hour, with a totals line that only a whole answer adds up
// to. The months' rows come apart (MonthRowsSql).
// Without `stations`, the lines' stations are empty: counting them costs the
// server a fifth more, and only some outputs show them.
std::string PathSql(const PathTable& table, const std::vector<MonthSpan>& spans,
                    const PathSettings& settings, bool stations);

// The rows of each month of `spans` that has any. Its answer ends with a row
// that only a whole answer has.
std::string MonthRowsSql(const PathTable& table, const std::vector<MonthSpan>& spans);

// A month's answer before the settings' power and threshold: cells hold the
// count, the sum of snr - power over their spots and the sum of its squares.
struct MonthCounts {
    int month = 0;           // YYYYMM
    int64_t recordsRead = 0; // every row of the month
    int64_t matchCount = 0;
    PathGrid grid;         // sums of snr - power
    StationTally stations; // the matched rows' locators, cut to 6 bytes
};

// The rows per month (YYYYMM) of an answer of MonthRowsSql; nothing when the
// answer is not whole (no end row: cut short by a limit on its rows or
// bytes, or ended by an error, whose text is then in `error`). Fails on an
// answer of another form.
std::optional<std::map<int, int64_t>> ReadMonthRows(std::string_view answer, std::string& error);

// The months of an answer of PathSql with a path cell (records read left at
// 0), the cells that came back per locator decided by LocatorRegions;
// nothing when the answer is not whole (its lines short of its totals line,
// or ended by an error, whose text is then in `error`). Fails on an answer
// of another form.
std::optional<std::map<int, MonthCounts>>
ReadPathAnswer(std::string_view answer, const PathSettings& settings, std::string& error);

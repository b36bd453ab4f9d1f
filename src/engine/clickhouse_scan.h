#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/settings.h"
#include "core/year_month.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_path_sql.h"
#include "engine/clickhouse_requests.h"
#include "engine/clickhouse_table.h"
#include "path/range_answer.h"

// How a range scan treats the server: its manners, and where it keeps the
// answers of past months.
struct ClickHouseScanOptions {
    RequestManners manners;
    // The cache folder for the months a read-only server answered (see
    // MonthCache); empty: none.
    std::filesystem::path cacheFolder;
    // Whether the answer counts the stations behind it (MonthGrid::stations);
    // without, they are empty and the server's work a fifth less.
    bool stations = true;
};

// The answer of the UTC months `from` to `to` of `table`, one MonthGrid per
// month that has rows (its records read being the month's rows), exactly as
// a scan of the month's records gives it. First DESCRIBE TABLE by GET (the
// columns, where a read-only user sees no system tables; it also tells
// whether the user may change settings, by a setting that changes nothing
// for one who may). A user who may, on a table of plain String locators,
// gets ExternalDataScan by POST, the faster way there; otherwise, or where
// that is refused, every request is a SELECT by GET without external data,
// which every server serves: the months' row counts (MonthRowsSql) and one
// statement for the cells of the months with rows (PathSql), each answer
// taken only when it is whole: a cut one is asked again as two halves of its
// months. A read-only server's past months come from the cache while it
// still counts their rows as then. Months without rows are left out. The day
// range of `settings` applies within each month. Fails as ScanColumnsOf and
// ClickHouseRequests do; "Table DB.T does not exist on the ClickHouse
// server"; "The ClickHouse server at URL cut its answer short even for the
// single month YYYY-MM".
std::vector<MonthGrid> ClickHouseScan(const ClickHouseServer& server, const ClickHouseTable& table,
                                      YearMonth from, YearMonth to, const PathSettings& settings,
                                      const ClickHouseScanOptions& options = {});

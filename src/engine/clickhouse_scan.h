#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_table.h"
#include "path/matcher.h"

// One month of a table's answer: the rows of the month, the matches and the
// grid, exactly as a scan of the month's records gives them.
struct ClickHouseMonth {
    int month = 0;          // YYYYMM, a UTC month
    int64_t spotsRead = 0;  // rows of the month
    int64_t matchCount = 0; // rows that travelled between the regions, any band
    PathGrid grid;
};

// The answer of months `fromMonth` to `toMonth` (YYYYMM, UTC) of `table`,
// computed on the server: each distinct locator of the range is tested
// against the regions here, with the same code as a local scan, and one
// aggregate over the rows whose locators matched returns counts and S/N
// sums per month, UTC hour and band. Months without rows are left out.
// The day range of `settings` applies within each month. Fails as
// CheckScanColumns and ClickHouseQuery do.
std::vector<ClickHouseMonth> ClickHouseScan(const ClickHouseServer& server,
                                            const ClickHouseTable& table, int fromMonth,
                                            int toMonth, const PathSettings& settings);

// Seconds since 1970-01-01 UTC at the start of month YYYYMM.
int64_t MonthStartUtc(int month);

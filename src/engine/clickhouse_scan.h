#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "core/year_month.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_table.h"
#include "path/range_answer.h"

// The answer of the UTC months `from` to `to` of `table`, one MonthGrid per
// month that has rows (its records read being the month's rows), exactly as
// a scan of the month's records gives it, computed on the server: each distinct locator of the
// range is tested against the regions here, with the same code as a local scan, and one aggregate
// over the rows whose locators matched returns counts and S/N sums per month, UTC hour and band.
// Months without rows are left out. The day range of `settings` applies within each month. Fails as
// CheckScanColumns and ClickHouseQuery do.
std::vector<MonthGrid> ClickHouseScan(const ClickHouseServer& server, const ClickHouseTable& table,
                                      YearMonth from, YearMonth to, const PathSettings& settings);

// Seconds since 1970-01-01 UTC at the start of month YYYYMM.
int64_t MonthStartUtc(int month);

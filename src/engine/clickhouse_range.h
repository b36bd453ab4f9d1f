#pragma once

#include "core/settings.h"
#include "core/year_month.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_scan.h"
#include "engine/clickhouse_table.h"
#include "path/range_answer.h"

// The range `from` to `to` answered by `table` at `server`, complete (its
// source named "the ClickHouse table DB.T at URL", its missing months
// listed), for the same outputs as a range of the library, asked as
// `options` say. Every front end scans a server through this one call.
// Fails as ClickHouseScan does, and
// when the table holds no spot of the range ("The ClickHouse table DB.T
// holds no spot from 2021-01 to 2021-02").
RangeAnswer ClickHouseRange(const ClickHouseServer& server, const ClickHouseTable& table,
                            YearMonth from, YearMonth to, const PathSettings& settings,
                            const ClickHouseScanOptions& options = {});

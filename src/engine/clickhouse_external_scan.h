#pragma once

#include <map>
#include <stdexcept>

#include "engine/clickhouse_http.h"
#include "engine/clickhouse_path_sql.h"
#include "engine/clickhouse_table.h"

// The range scan for a user who may change settings and POST, where it is
// the faster way (see ClickHouseScan): the server lists the range's distinct
// locators, each is tested here against the regions with the local code, and
// one aggregate over the rows whose locators matched, sent back as external
// data, counts the months' cells (and, with `stations`, each locator's rows). Each answer is whole
// or an error: the server holds it until the statement has finished, and a limit on the result's
// rows fails it rather than cutting it.
std::map<int, MonthCounts> ExternalDataScan(const ClickHouseServer& server,
                                            const ClickHouseTable& table,
                                            const ScanColumns& columns, int fromMonth, int toMonth,
                                            const PathSettings& settings, bool stations);

// Thrown by ExternalDataScan where the server refuses that way (no POST, or
// an answer over its limit of rows): the scan that has no such answers
// serves instead.
class ExternalDataRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/*
 * Runs the scan and wraps its months in a RangeAnswer, which CompleteRange finishes only after the
 * months are in place.
 */
#include "engine/clickhouse_range.h"

#include "core/errors.h"

RangeAnswer ClickHouseRange(const ClickHouseServer& server, const ClickHouseTable& table,
                            YearMonth from, YearMonth to, const PathSettings& settings,
                            const ClickHouseScanOptions& options) {
    RangeAnswer answer;
    answer.from = from;
    answer.to = to;
    answer.source = "the ClickHouse table " + table.name() + " at " + server.url;
    answer.months = ClickHouseScan(server, table, from, to, settings, options);
    // The scan leaves out months without rows, so one month with spots is enough to pass here.
    if (answer.months.empty())
        throw AppError("The ClickHouse table " + table.name() + " holds no spot from " +
                       from.text() + " to " + to.text());
    CompleteRange(answer);
    return answer;
}

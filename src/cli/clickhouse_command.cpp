#include <cstdlib>

#include "cli/clickhouse_server.h"
#include "cli/commands.h"
#include "cli/range_outputs.h"
#include "cli/terminal_text.h"
#include "core/year_month.h"
#include "engine/clickhouse_scan.h"
#include "path/range_answer.h"

std::optional<std::string> ClickHouseUsageError(const std::optional<std::string>& url,
                                                const ClickHouseOptions& o, bool haveRange) {
    if (!url) {
        if (o.table)
            return std::string("--table needs --clickhouse");
        return std::nullopt;
    }
    if (!haveRange)
        return std::string("--clickhouse needs a range of months (--from and --to)");
    if (o.table && !ParseTableName(*o.table))
        return "--table '" + ShortInput(*o.table) + "' is no table name: write it as DB.TABLE";
    if (o.timeoutSeconds <= 0)
        return std::string("--timeout needs a number of seconds above 0");
    return std::nullopt;
}

ClickHouseServer ServerOf(const std::string& url, const ClickHouseOptions& o) {
    return ParseClickHouseUrl(url, std::getenv("SPOTLANE_CLICKHOUSE_USER"),
                              std::getenv("SPOTLANE_CLICKHOUSE_PASSWORD"), o.timeoutSeconds);
}

ClickHouseTable TableOf(const ClickHouseOptions& o) {
    return o.table ? *ParseTableName(*o.table) : ClickHouseTable{};
}

void ScanClickHouseCommand(const std::string& dir, const ScanOptions& o, const PathSettings& s) {
    CheckScanOutputs(dir, o);
    const ClickHouseServer server = ServerOf(*o.clickhouse, o.server);
    const ClickHouseTable table = TableOf(o.server);
    RangeAnswer answer;
    answer.from = *ParseYearMonth(*o.from);
    answer.to = *ParseYearMonth(*o.to);
    answer.source = "the ClickHouse table " + table.name() + " at " + server.url;
    answer.months = ClickHouseScan(server, table, answer.from, answer.to, s);
    if (answer.months.empty())
        throw AppError("The ClickHouse table " + table.name() + " holds no spot from " +
                       answer.from.text() + " to " + answer.to.text());
    CompleteRange(answer);
    WriteRangeOutputs(dir, o, s, answer);
}

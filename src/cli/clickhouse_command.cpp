#include <optional>
#include <string>

#include "cli/clickhouse_server.h"
#include "cli/commands.h"
#include "cli/range_outputs.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "core/errors.h"
#include "core/year_month.h"
#include "engine/clickhouse_cache.h"
#include "engine/clickhouse_credentials.h"
#include "engine/clickhouse_range.h"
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
    if (o.requestInterval && !(*o.requestInterval >= 0 && *o.requestInterval <= 3600))
        return std::string("--request-interval needs a number of seconds from 0 to 3600");
    return std::nullopt;
}

ClickHouseServer ServerOf(const std::string& url, const ClickHouseOptions& o) {
    return ClickHouseServerOf(url, o.timeoutSeconds);
}

ClickHouseTable TableOf(const ClickHouseOptions& o) {
    return o.table ? *ParseTableName(*o.table) : ClickHouseTable{};
}

RangeAnswer ScanClickHouseRange(const ScanOptions& o, const PathSettings& s,
                                const std::string& label) {
    const ClickHouseServer server = ServerOf(*o.clickhouse, o.server);
    const ClickHouseTable table = TableOf(o.server);
    ClickHouseScanOptions options;
    options.manners.intervalSeconds = o.server.requestInterval;
    options.cacheFolder = DefaultCacheFolder();
    // Only an output that shows the stations has the server count them.
    options.stations = o.json || o.map;
    TerminalProgress progress(label);
    options.manners.progress = &progress;
    return ClickHouseRange(server, table, *ParseYearMonth(*o.from), *ParseYearMonth(*o.to), s,
                           options);
}

void ScanClickHouseCommand(const std::string& dir, const ScanOptions& o, const PathSettings& s) {
    CheckScanOutputs(dir, o);
    WriteRangeOutputs(dir, o, s, ScanClickHouseRange(o, s, "ClickHouse:"));
}

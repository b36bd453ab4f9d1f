#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    if (o.requestInterval && !(*o.requestInterval >= 0 && *o.requestInterval <= 3600))
        return std::string("--request-interval needs a number of seconds from 0 to 3600");
    return std::nullopt;
}

namespace {

// The user and password of the credentials file, when there is one: lines
// user=NAME and password=SECRET, blank lines and # comments aside. A file
// keeps them out of the command line, which every local user can read.
struct Credentials {
    std::optional<std::string> user;
    std::optional<std::string> password;
};

std::filesystem::path credentialsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && *config == '/')
        return std::filesystem::path(config) / "spotlane" / "clickhouse";
    if (home && *home)
        return std::filesystem::path(home) / ".config" / "spotlane" / "clickhouse";
    return {};
}

Credentials readCredentials(const std::filesystem::path& path) {
    Credentials found;
    std::ifstream in(path);
    if (path.empty() || !in)
        return found;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (line.starts_with("user="))
            found.user = line.substr(5);
        else if (line.starts_with("password="))
            found.password = line.substr(9);
        else
            throw AppError(path.string() + ", line " + std::to_string(number) +
                           ": write user=NAME or password=SECRET");
    }
    return found;
}

} // namespace

ClickHouseServer ServerOf(const std::string& url, const ClickHouseOptions& o) {
    const Credentials file = readCredentials(credentialsFile());
    const char* user = std::getenv("SPOTLANE_CLICKHOUSE_USER");
    const char* password = std::getenv("SPOTLANE_CLICKHOUSE_PASSWORD");
    return ParseClickHouseUrl(url == kPublicServerWord ? kPublicServerUrl : url,
                              user        ? user
                              : file.user ? file.user->c_str()
                                          : nullptr,
                              password        ? password
                              : file.password ? file.password->c_str()
                                              : nullptr,
                              o.timeoutSeconds);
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
    ClickHouseScanOptions options;
    options.manners.intervalSeconds = o.server.requestInterval;
    options.cacheFolder = DefaultCacheFolder();
    {
        TerminalProgress progress("ClickHouse:");
        options.manners.progress = &progress;
        answer.months = ClickHouseScan(server, table, answer.from, answer.to, s, options);
    }
    if (answer.months.empty())
        throw AppError("The ClickHouse table " + table.name() + " holds no spot from " +
                       answer.from.text() + " to " + answer.to.text());
    CompleteRange(answer);
    WriteRangeOutputs(dir, o, s, answer);
}

#include "engine/clickhouse_scan.h"

#include <ctime>
#include <map>
#include <string>

#include "core/errors.h"
#include "core/year_month.h"
#include "engine/clickhouse_cache.h"
#include "engine/clickhouse_external_scan.h"
#include "engine/clickhouse_path_sql.h"

namespace {

// Proxies in front of public servers refuse longer URLs (8 KiB).
constexpr std::size_t kUrlBytes = 8000;

constexpr int kUnknownTable = 60;
constexpr int kUnknownDatabase = 81;

std::string monthText(int month) {
    return YearMonth{month / 100, month % 100}.text();
}

std::string monthsText(const std::vector<int>& months) {
    const std::string first = monthText(months.front());
    return months.size() == 1 ? "the month " + first
                              : "the months " + first + " to " + monthText(months.back());
}

int currentUtcMonth() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return (utc.tm_year + 1900) * 100 + utc.tm_mon + 1;
}

class MonthAsker {
public:
    // With `rowsOnly`, the months' rows without their cells.
    MonthAsker(ClickHouseRequests& requests, const PathTable& table, const PathSettings& s,
               bool rowsOnly = false)
        : requests_(requests), table_(table), s_(s), rowsOnly_(rowsOnly) {}

    // The answers of `months` (YYYYMM, in order), in as few statements as the
    // URL's length and the server's limits on results allow.
    void ask(const std::vector<int>& months, std::map<int, MonthCounts>& into) {
        if (months.empty())
            return;
        const std::vector<MonthSpan> spans = MonthSpans(months);
        const std::string sql =
            rowsOnly_ ? MonthRowsSql(table_, spans) : PathSql(table_, spans, s_);
        if (months.size() > 1 && ClickHouseGetUrlBytes(requests_.server(), sql) > kUrlBytes)
            return halves(months, into);
        const HttpReply reply =
            requests_.ask(sql, (rowsOnly_ ? "the rows of " : "") + monthsText(months));
        const int code = ClickHouseErrorCode(reply.body);
        const bool overLimit = IsResultLimitCode(code);
        if (reply.status != 200 && !overLimit)
            ThrowClickHouseFailure(requests_.server(), reply);
        std::string error;
        std::optional<std::map<int, MonthCounts>> answer;
        if (reply.status == 200)
            answer = ReadPathAnswer(reply.body, s_, error);
        if (answer) {
            into.merge(*answer);
            return;
        }
        // An error the server met after it had begun to answer, but for
        // a limit on the result.
        const int late = ClickHouseErrorCode(error);
        if (!error.empty() && !IsResultLimitCode(late))
            throw AppError::quoting("The ClickHouse server reported: ", error, "");
        if (months.size() == 1)
            throw AppError("The ClickHouse server at " + requests_.server().url +
                           " cut its answer short even for the single month " +
                           monthText(months.front()) +
                           " (a limit on the rows or bytes of a result)");
        halves(months, into);
    }

private:
    void halves(const std::vector<int>& months, std::map<int, MonthCounts>& into) {
        const auto middle = months.begin() + static_cast<std::ptrdiff_t>(months.size() / 2);
        ask({months.begin(), middle}, into);
        ask({middle, months.end()}, into);
    }

    ClickHouseRequests& requests_;
    const PathTable& table_;
    const PathSettings& s_;
    bool rowsOnly_;
};

std::vector<int> monthsFrom(int from, int to) {
    std::vector<int> months;
    for (int m = from; m <= to; m = NextMonth(m))
        months.push_back(m);
    return months;
}

// The rows each month of the range holds now, for the months a cache keeps.
std::map<int, int64_t> rowCounts(ClickHouseRequests& requests, const PathTable& table,
                                 const std::vector<int>& months) {
    std::map<int, MonthCounts> answer;
    MonthAsker(requests, table, PathSettings{}, true).ask(months, answer);
    std::map<int, int64_t> counts;
    for (const auto& [month, m] : answer)
        counts[month] = m.recordsRead;
    return counts;
}

} // namespace

std::vector<MonthGrid> ClickHouseScan(const ClickHouseServer& server, const ClickHouseTable& table,
                                      YearMonth from, YearMonth to, const PathSettings& s,
                                      const ClickHouseScanOptions& options) {
    ClickHouseRequests requests(server, options.manners);
    const std::string key =
        PathCacheKey(server.url + "?" + server.query + "\n" + server.user, table.name(), s);
    const MonthCache cache(options.cacheFolder, key);
    // A cache is only kept for a read-only user: nobody who may change
    // settings is asked to try first.
    const bool cached = cache.exists();
    requests.setReadOnly(cached);
    // readonly=2 changes nothing for a user who may change settings (a GET
    // runs so anyway); a read-only user is refused it (Code 164) and asked
    // again without.
    const HttpReply described =
        requests.ask("DESCRIBE TABLE " + table.sql() + " FORMAT TabSeparated",
                     "the columns of " + table.name(), {{"readonly", "2"}});
    const int code = ClickHouseErrorCode(described.body);
    if (described.status != 200 && (code == kUnknownTable || code == kUnknownDatabase))
        throw AppError("Table " + table.name() + " does not exist on the ClickHouse server");
    if (described.status != 200)
        ThrowClickHouseFailure(server, described);
    PathTable pathTable;
    pathTable.columns = ScanColumnsOf(DescribedColumns(described.body), table);
    pathTable.sql = table.sql();

    const int fromMonth = from.year * 100 + from.month;
    const int toMonth = to.year * 100 + to.month;
    const std::vector<int> range = monthsFrom(fromMonth, toMonth);
    const int current = currentUtcMonth();
    std::map<int, MonthCounts> months;
    std::vector<int> asked = range;
    if (!requests.readOnly()) {
        try {
            requests.show("asking for " + monthsText(range));
            months = ExternalDataScan(server, table, pathTable.columns, fromMonth, toMonth, s);
            asked.clear();
        } catch (const ExternalDataRefused&) {
            months.clear();
        }
    } else if (cached) {
        std::map<int, MonthCounts> kept = cache.load();
        std::erase_if(kept, [&](const auto& m) {
            return m.first < fromMonth || m.first > toMonth || m.first >= current;
        });
        if (!kept.empty()) {
            const std::map<int, int64_t> counts = rowCounts(requests, pathTable, range);
            asked.clear();
            for (const int month : range) {
                const auto found = kept.find(month);
                const auto now = counts.find(month);
                if (now == counts.end())
                    continue; // no rows: nothing to ask
                if (found != kept.end() && found->second.recordsRead == now->second)
                    months[month] = found->second;
                else
                    asked.push_back(month);
            }
        }
    }
    MonthAsker(requests, pathTable, s).ask(asked, months);
    if (requests.readOnly()) {
        std::map<int, MonthCounts> all = cache.load();
        for (const auto& [month, m] : months)
            all[month] = m;
        cache.save(all, current);
    }

    const int64_t offset = int64_t{30} + s.dbw - s.thresh;
    std::vector<MonthGrid> out;
    for (const auto& [month, m] : months) {
        MonthGrid grid;
        grid.month = YearMonth{month / 100, month % 100};
        grid.recordsRead = m.recordsRead;
        grid.matchCount = m.matchCount;
        grid.grid = m.grid;
        for (int hour = 0; hour < kHourCount; ++hour)
            for (int band = 1; band <= kBandCount; ++band) {
                PathCell& c = grid.grid.at(hour, band);
                c.sum += c.count * offset;
            }
        out.push_back(grid);
    }
    return out;
}

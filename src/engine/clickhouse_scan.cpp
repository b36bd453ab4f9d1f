#include "engine/clickhouse_scan.h"

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

// Asks for months in as few statements as the URL's length and the
// server's limits on results allow: a statement too long, or an answer cut
// short, is asked again as two halves of its months.
template <typename Answer> class MonthAsker {
public:
    using Statement = std::function<std::string(const std::vector<MonthSpan>&)>;
    using Reader = std::function<std::optional<Answer>(std::string_view, std::string&)>;
    MonthAsker(ClickHouseRequests& requests, std::string what, Statement statement, Reader reader)
        : requests_(requests), what_(std::move(what)), statement_(std::move(statement)),
          reader_(std::move(reader)) {}

    // The answers of `months` (YYYYMM, in order) merged into `into`.
    void ask(const std::vector<int>& months, Answer& into) {
        if (months.empty())
            return;
        const std::string sql = statement_(MonthSpans(months));
        if (months.size() > 1 && ClickHouseGetUrlBytes(requests_.server(), sql) > kUrlBytes)
            return halves(months, into);
        const HttpReply reply = requests_.ask(sql, what_ + monthsText(months));
        const int code = ClickHouseErrorCode(reply.body);
        const bool overLimit = IsResultLimitCode(code);
        if (reply.status != 200 && !overLimit)
            ThrowClickHouseFailure(requests_.server(), reply);
        std::string error;
        std::optional<Answer> answer;
        if (reply.status == 200)
            answer = reader_(reply.body, error);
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
    void halves(const std::vector<int>& months, Answer& into) {
        const auto middle = months.begin() + static_cast<std::ptrdiff_t>(months.size() / 2);
        ask({months.begin(), middle}, into);
        ask({middle, months.end()}, into);
    }

    ClickHouseRequests& requests_;
    std::string what_;
    Statement statement_;
    Reader reader_;
};

std::vector<int> monthsFrom(int from, int to) {
    std::vector<int> months;
    for (int m = from; m <= to; m = NextMonth(m))
        months.push_back(m);
    return months;
}

// The rows each month of the range holds now.
std::map<int, int64_t> rowCounts(ClickHouseRequests& requests, const PathTable& table,
                                 const std::vector<int>& months) {
    std::map<int, int64_t> counts;
    MonthAsker<std::map<int, int64_t>>(
        requests, "the rows of ",
        [&](const std::vector<MonthSpan>& spans) { return MonthRowsSql(table, spans); },
        ReadMonthRows)
        .ask(months, counts);
    return counts;
}

// The path cells of `months`, each with the rows `counts` gives it.
void askCells(ClickHouseRequests& requests, const PathTable& table, const PathSettings& s,
              bool stations, const std::vector<int>& months, const std::map<int, int64_t>& counts,
              std::map<int, MonthCounts>& into) {
    std::map<int, MonthCounts> cells;
    MonthAsker<std::map<int, MonthCounts>>(
        requests, "",
        [&](const std::vector<MonthSpan>& spans) { return PathSql(table, spans, s, stations); },
        [&](std::string_view answer, std::string& error) {
            return ReadPathAnswer(answer, s, error);
        })
        .ask(months, cells);
    for (const int month : months) {
        MonthCounts& m = into[month];
        m = cells[month];
        m.month = month;
        m.recordsRead = counts.at(month);
    }
}

// The months as a range's answer: each cell's sum of snr - power made the
// sum of its margins under the settings; the squares stay those of
// snr - power, as a local scan keeps them.
std::vector<MonthGrid> monthGrids(std::map<int, MonthCounts>& months, const PathSettings& s) {
    const int64_t offset = MarginOffset(s);
    std::vector<MonthGrid> out;
    for (auto& [month, m] : months) {
        MonthGrid grid;
        grid.month = YearMonth{month / 100, month % 100};
        grid.recordsRead = m.recordsRead;
        grid.matchCount = m.matchCount;
        grid.grid = m.grid;
        grid.stations = std::move(m.stations);
        for (int hour = 0; hour < kHourCount; ++hour)
            for (int band = 1; band <= kAnswerBandCount; ++band) {
                PathCell& c = grid.grid.at(hour, band);
                c.sum += c.count * offset;
            }
        out.push_back(std::move(grid));
    }
    return out;
}

} // namespace

std::vector<MonthGrid> ClickHouseScan(const ClickHouseServer& server, const ClickHouseTable& table,
                                      YearMonth from, YearMonth to, const PathSettings& s,
                                      const ClickHouseScanOptions& options) {
    ClickHouseRequests requests(server, options.manners);
    // Answers without stations are kept apart from those with them.
    const std::string key =
        PathCacheKey(server.url + "?" + server.query + "\n" + server.user,
                     table.name() + (options.stations ? "" : " without stations"), s);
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
    // A user who may POST and change settings, on a table whose locators are
    // plain strings: the server lists the distinct locators once and gets
    // back those in the regions as external data, where the statement by GET
    // would look up every row's strings and list the locators some five times
    // over (1.8 s against 0.8 s for a 20 M-row month). With LowCardinality
    // locators the GET statement looks up each dictionary value once and is
    // the faster one (0.78 s against 0.94 s).
    const bool plainLocators = !pathTable.columns.at("rx_loc").lowCardinality &&
                               !pathTable.columns.at("tx_loc").lowCardinality;
    if (!requests.readOnly() && plainLocators) {
        try {
            requests.show("asking for " + monthsText(range));
            months = ExternalDataScan(server, table, pathTable.columns, fromMonth, toMonth, s,
                                      options.stations);
            return monthGrids(months, s);
        } catch (const ExternalDataRefused&) {
            months.clear();
        }
    }
    // The months' rows first: only months with rows are asked for, and a
    // past month the cache keeps is taken from it while the server still
    // counts its rows as then.
    const std::map<int, int64_t> counts = rowCounts(requests, pathTable, range);
    std::map<int, MonthCounts> kept;
    if (cached)
        kept = cache.load();
    std::vector<int> asked;
    for (const auto& [month, rows] : counts) {
        if (month < fromMonth || month > toMonth)
            continue;
        const auto found = kept.find(month);
        if (month < current && found != kept.end() && found->second.recordsRead == rows)
            months[month] = found->second;
        else
            asked.push_back(month);
    }
    askCells(requests, pathTable, s, options.stations, asked, counts, months);
    if (requests.readOnly()) {
        std::map<int, MonthCounts> all = cache.load();
        for (const auto& [month, m] : months)
            all[month] = m;
        cache.save(all, current);
    }

    return monthGrids(months, s);
}

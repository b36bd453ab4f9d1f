#include "engine/clickhouse_external_scan.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/errors.h"
#include "core/year_month.h"

namespace {

// `time` from `first` to `last` seconds, both included, within a DateTime.
std::string between(const std::string& time, int64_t first, int64_t last) {
    return time + " >= toDateTime(" + std::to_string(std::clamp<int64_t>(first, 0, kLastDateTime)) +
           ") AND " + time + " <= toDateTime(" +
           std::to_string(std::clamp<int64_t>(last, 0, kLastDateTime)) + ")";
}

// The rows of the months; with `withDays`, only those of the settings' days
// of each month, as plain time intervals (cheaper for the server than the
// day of every row, and its index can use them).
std::string rangeCondition(const ScanColumns& columns, int fromMonth, int toMonth,
                           const PathSettings& s, bool withDays) {
    const std::string time = ScanColumn(columns, "time", "toDateTime(0)");
    const int64_t end = MonthStartUtc(NextMonth(toMonth)) - 1;
    if (!withDays || (s.daylo <= 1 && s.dayhi >= 31))
        return between(time, MonthStartUtc(fromMonth), end);
    std::string intervals;
    for (int month = fromMonth; month <= toMonth; month = NextMonth(month)) {
        const int64_t start = MonthStartUtc(month);
        const int64_t monthEnd = MonthStartUtc(NextMonth(month)) - 1;
        const int64_t first = start + (std::max(s.daylo, 1) - int64_t{1}) * 86400;
        const int64_t last = std::min(monthEnd, start + std::min(s.dayhi, 31) * int64_t{86400} - 1);
        if (first > last)
            continue;
        intervals += (intervals.empty() ? "(" : " OR (") + between(time, first, last) + ")";
    }
    return intervals.empty() ? "0" : "(" + intervals + ")";
}

int64_t number(const std::vector<std::string>& row, std::size_t i) {
    int64_t value = 0;
    if (i >= row.size())
        throw AppError("The ClickHouse server's answer has too few columns");
    const std::string& text = row[i];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        throw AppError::quoting("The ClickHouse server's answer holds '", text,
                                "' where a number belongs");
    return value;
}

SpotLocator toLocator(std::string_view text) {
    SpotLocator loc{};
    loc.length = static_cast<uint8_t>(std::min<std::size_t>(text.size(), 6));
    std::memcpy(loc.chars, text.data(), loc.length);
    return loc;
}

// One statement's whole answer; a limit on the result fails it rather than
// cutting it short.
std::string query(const ClickHouseServer& server, const std::string& sql,
                  const std::vector<ExternalTable>& tables = {}) {
    const HttpReply reply =
        ClickHousePost(server, sql, tables, {{"result_overflow_mode", "throw"}});
    if (reply.status == 200)
        return reply.body;
    const int code = ClickHouseErrorCode(reply.body);
    // A front that serves only GET refuses POST, with any user.
    if (reply.status == 403 || reply.status == 405 || reply.status == 501 ||
        IsResultLimitCode(code))
        throw ExternalDataRefused("refused");
    ThrowClickHouseFailure(server, reply);
}

} // namespace

std::map<int, MonthCounts> ExternalDataScan(const ClickHouseServer& server,
                                            const ClickHouseTable& table,
                                            const ScanColumns& columns, int fromMonth, int toMonth,
                                            const PathSettings& s, bool stations) {
    // MergeTree tables, and clusters of them, read the columns of a PREWHERE
    // condition first and the others only for the rows it keeps.
    std::string engine = query(
        server, "SELECT engine FROM system.tables WHERE database = " + SqlString(table.database) +
                    " AND name = " + SqlString(table.table) + " FORMAT TabSeparated");
    while (!engine.empty() && engine.back() == '\n')
        engine.pop_back();
    const bool prewhere = engine.ends_with("MergeTree") || engine == "Distributed";
    const std::string time = ScanColumn(columns, "time", "toDateTime(0)");
    const std::string monthOf = "toYYYYMM(" + time + ", 'UTC')";

    // The months the table holds, and their rows.
    std::map<int, MonthCounts> months;
    for (const auto& row : TsvRows(
             query(server, "SELECT " + monthOf + " AS m, count() FROM " + table.sql() + " WHERE " +
                               rangeCondition(columns, fromMonth, toMonth, s, false) +
                               " GROUP BY m FORMAT TabSeparated"))) {
        const int key = static_cast<int>(number(row, 0));
        MonthCounts& month = months[key];
        month.month = key;
        month.recordsRead = number(row, 1);
    }
    if (months.empty())
        return months;

    // Each distinct locator value of the days once, tested here: the regions
    // are decided by the very code a local scan runs. The values go as the
    // table holds them, so that the aggregate matches plain column values:
    // cutting every row's locator to the 6 bytes a record keeps costs the
    // server far more than cutting the few thousand distinct values here.
    const std::string days = rangeCondition(columns, fromMonth, toMonth, s, true);
    const std::string rx = ScanColumn(columns, "rx_loc", "''");
    const std::string tx = ScanColumn(columns, "tx_loc", "''");
    // Two DISTINCTs cost the server far less than one over both columns.
    // They go as two queries: a UNION ALL would need one type for both, and
    // 18.x servers find none for String beside LowCardinality(String).
    std::string region1;
    std::string region2;
    std::string either; // the values in one region or both
    std::unordered_set<std::string> tested;
    std::unordered_map<std::string, RegionHits> byRecordLocator;
    // The time first where the engine can: the server then reads the
    // locators only of the rows in the days.
    const std::string timeFirst = prewhere ? " PREWHERE " : " WHERE ";
    for (const std::string& loc : {rx, tx}) {
        for (const auto& row :
             TsvRows(query(server, "SELECT DISTINCT " + loc + " FROM " + table.sql() + timeFirst +
                                       days + " FORMAT TabSeparated"))) {
            const std::string& text = row.at(0);
            if (!tested.insert(text).second)
                continue;
            const std::string kept = text.substr(0, 6);
            auto found = byRecordLocator.find(kept);
            if (found == byRecordLocator.end())
                found = byRecordLocator.emplace(kept, LocatorRegions(toLocator(kept), s)).first;
            if (found->second.inRegion1)
                region1 += TsvEscape(text) + "\n";
            if (found->second.inRegion2)
                region2 += TsvEscape(text) + "\n";
            if (found->second.inRegion1 || found->second.inRegion2)
                either += TsvEscape(text) + "\n";
        }
    }

    if (!region1.empty() && !region2.empty()) {
        // The server sums snr - power and its squares exactly, in 64 bits.
        const std::string path = "((" + rx + " IN region1 AND " + tx + " IN region2) OR (" + tx +
                                 " IN region1 AND " + rx + " IN region2))";
        const std::string value = "(toInt64(" + ScanColumn(columns, "snr", "0") + ") - toInt64(" +
                                  ScanColumn(columns, "power", "0") + "))";
        const std::string stationSums =
            stations ? ", " + StationCountsSql(tx, "sl_st") + ", " + StationCountsSql(rx, "sl_sr")
                     : std::string();
        const std::string sql = "SELECT " + monthOf + " AS m, toHour(" + time + ", 'UTC') AS h, " +
                                BandExpression(columns) + " AS b, count(), sum(" + value +
                                "), sum(" + value + " * " + value + ")" + stationSums + " FROM " +
                                table.sql() +
                                // Where the engine can, a cheaper condition that every spot on
                                // the path meets comes first, both locators in a region: two
                                // lookups a row instead of four, and the path's own test, the
                                // days and the other columns only for the few rows it keeps.
                                (prewhere ? " PREWHERE " + rx + " IN either AND " + tx +
                                                " IN either WHERE " + days + " AND " + path
                                          : " WHERE " + days + " AND " + path) +
                                " GROUP BY m, h, b FORMAT TabSeparated";
        for (const auto& row : TsvRows(query(server, sql,
                                             {{"region1", "loc String", region1},
                                              {"region2", "loc String", region2},
                                              {"either", "loc String", either}}))) {
            const auto found = months.find(static_cast<int>(number(row, 0)));
            if (found == months.end())
                continue; // rows added since the months were counted
            MonthCounts& month = found->second;
            const int64_t count = number(row, 3);
            month.matchCount += count;
            if (stations) {
                if (row.size() < 8)
                    throw AppError("The ClickHouse server's answer has too few columns");
                for (const auto& [locator, spots] : ReadStationCounts(row[6]))
                    month.stations.addTx(locator, spots);
                for (const auto& [locator, spots] : ReadStationCounts(row[7]))
                    month.stations.addRx(locator, spots);
            }
            const int band = BandRowOfLowByte(number(row, 2));
            const int64_t hour = number(row, 1);
            if (hour < 0 || hour >= kHourCount)
                continue;
            PathCell& cell = month.grid.at(static_cast<int>(hour), band);
            cell.count += count;
            cell.sum += number(row, 4);
            cell.snrSquares += number(row, 5);
        }
    }
    return months;
}

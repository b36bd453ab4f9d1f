#include "engine/clickhouse_load.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/year_month.h"
#include "engine/archive_row.h"
#include "engine/clickhouse_scan.h"
#include "engine/native_block.h"
#include "engine/row_stream.h"
#include "import/line_months.h"

namespace {

std::string columnList() {
    std::string list;
    for (const auto& [name, type] : ArchiveRowConverter::kColumns)
        list += (list.empty() ? "`" : ", `") + std::string(name) + "`";
    return list;
}

// The bytes of one value of our column type `type` in a row; 0 for a string.
std::size_t valueWidth(std::string_view type) {
    if (type == "UInt64")
        return 8;
    if (type.starts_with("DateTime"))
        return 4;
    if (type == "Int16" || type == "UInt16")
        return 2;
    // A type without a case above also ends as 0 and would be cut as a length-prefixed string, so
    // a new fixed-width type in kColumns needs its own case.
    return type == "Int8" ? 1 : 0;
}

// A name for the input's own table, beside the target.
ClickHouseTable stagingTable(const ClickHouseTable& table) {
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // Process id, clock and random number together keep loads running at the same time from
    // picking the same name.
    return {table.database, "spotlane_load_" + std::to_string(getpid()) + "_" +
                                std::to_string(static_cast<uint64_t>(stamp) ^ random())};
}

// Drops the input's table on every path.
class StagingGuard {
public:
    StagingGuard(const ClickHouseServer& server, ClickHouseTable table)
        : server_(server), table_(std::move(table)) {}
    ~StagingGuard() {
        try {
            // An exception leaving a destructor would end the program, so a failed DROP is
            // swallowed here.
            ClickHouseQuery(server_, "DROP TABLE IF EXISTS " + table_.sql());
        } catch (const AppError&) {
            // The server is gone; the first failure is the one to report.
        }
    }
    StagingGuard(const StagingGuard&) = delete;
    StagingGuard& operator=(const StagingGuard&) = delete;

private:
    // Held by reference, so the server object must outlive the guard.
    const ClickHouseServer& server_;
    ClickHouseTable table_;
};

// The table's partition key as SHOW CREATE TABLE gives it (every version
// has it; system.tables names the key only since 19.x); empty when the table
// has none.
std::string partitionKey(const ClickHouseServer& server, const ClickHouseTable& table) {
    const std::vector<std::string> fields = TsvFields(
        ClickHouseQuery(server, "SHOW CREATE TABLE " + table.sql() + " FORMAT TabSeparated"));
    const std::string& create = fields.front();
    constexpr std::string_view kPartitionBy = "PARTITION BY ";
    const std::size_t at = create.find(kPartitionBy);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + kPartitionBy.size();
    std::size_t end = create.size();
    for (const char* next :
         {"\n", " ORDER BY ", " PRIMARY KEY ", " SAMPLE BY ", " TTL ", " SETTINGS "})
        end = std::min(end, create.find(next, start));
    return create.substr(start, end - start);
}

// A month is moved as the partition named by its UTC month (YYYYMM): the
// table must keep exactly those partitions, or REPLACE PARTITION would miss
// the month and overwrite another.
void checkPartitions(const ClickHouseServer& server, const ClickHouseTable& table,
                     const std::string& timeType) {
    const std::string key = partitionKey(server, table);
    std::string bare; // without spaces and back quotes, which versions write differently
    for (const char ch : key)
        if (ch != ' ' && ch != '`')
            bare += ch;
    if (bare == "toYYYYMM(time,'UTC')" ||
        (bare == "toYYYYMM(time)" && timeType == "DateTime('UTC')"))
        return;
    throw AppError::quoting(
        "Table " + table.name() + " is partitioned by ", key.empty() ? "nothing" : key,
        "; load needs the partitions of toYYYYMM(time, 'UTC'), one per UTC month");
}

// Fails unless the table holds, of each month moved, exactly the rows sent.
void checkMonthRows(const ClickHouseServer& server, const ClickHouseTable& table,
                    const std::map<int, int64_t>& moved) {
    if (moved.empty())
        return;
    std::string months;
    for (const auto& [month, rows] : moved)
        months += (months.empty() ? "" : ", ") + std::to_string(month);
    std::map<int, int64_t> held;
    for (const std::vector<std::string>& row : TsvRows(ClickHouseQuery(
             server, "SELECT toYYYYMM(time, 'UTC') AS m, count() FROM " + table.sql() +
                         " WHERE m IN (" + months + ") GROUP BY m FORMAT TabSeparated")))
        if (row.size() == 2)
            held[std::stoi(row[0])] = std::stoll(row[1]);
    for (const auto& [month, rows] : moved)
        if (held[month] != rows)
            throw AppError("Table " + table.name() + " holds " + std::to_string(held[month]) +
                           " spots of " + YearMonth{month / 100, month % 100}.text() +
                           " after the load, not the " + std::to_string(rows) + " loaded");
}

} // namespace

std::vector<NativeBlock::Column> PrepareLoadTable(const ClickHouseServer& server,
                                                  const ClickHouseTable& table) {
    std::string engine = TableEngine(server, table);
    if (engine.empty()) {
        std::string columns;
        for (const auto& [name, type] : ArchiveRowConverter::kColumns)
            columns += (columns.empty() ? "`" : ", `") + std::string(name) + "` " + type;
        ClickHouseQuery(server, "CREATE DATABASE IF NOT EXISTS `" + table.database + "`");
        ClickHouseQuery(server, "CREATE TABLE IF NOT EXISTS " + table.sql() + " (" + columns +
                                    ") ENGINE = MergeTree PARTITION BY toYYYYMM(time, 'UTC') "
                                    "ORDER BY (band, time)");
        engine = TableEngine(server, table);
    }
    if (!engine.ends_with("MergeTree"))
        throw AppError::quoting("Table " + table.name() + " is a ", engine,
                                " table; only a MergeTree table can be loaded");
    // Rows go in blocks of these very types, which the server reads as they
    // are; a block's header names each type as the table does (DateTime with
    // or without its zone).
    const std::map<std::string, std::string> types = ColumnTypes(server, table);
    std::vector<NativeBlock::Column> columns;
    for (const auto& [name, type] : ArchiveRowConverter::kColumns) {
        const auto found = types.find(name);
        if (found == types.end())
            throw AppError("Table " + table.name() + " has no column " + name);
        const std::string& is = found->second;
        const bool same = is == type || (std::string_view(type).starts_with("DateTime") &&
                                         (is == "DateTime" || is.starts_with("DateTime('")));
        if (!same)
            throw AppError::quoting("Column " + std::string(name) + " of " + table.name() + " is ",
                                    found->second, std::string("; load writes ") + type);
        columns.push_back({name, is, valueWidth(type)});
    }
    checkPartitions(server, table, types.at("time"));
    return columns;
}

LoadSummary LoadArchive(const ClickHouseServer& server, const ClickHouseTable& table,
                        const std::vector<NativeBlock::Column>& columns, ByteSource& csv,
                        ProgressSink& progress) {
    const ClickHouseTable staging = stagingTable(table);
    ClickHouseQuery(server, "CREATE TABLE " + staging.sql() + " AS " + table.sql());
    const StagingGuard guard(server, staging);

    RowStream rows(csv, columns, progress);
    ClickHouseInsert(server,
                     "INSERT INTO " + staging.sql() + " (" + columnList() + ") FORMAT Native",
                     [&rows](char* buffer, std::size_t size) { return rows.fill(buffer, size); });
    rows.finish();

    LoadSummary summary;
    summary.lines = rows.lines();
    summary.undated = rows.undated();
    std::map<int, int64_t> moved;
    for (const auto& [month, spots] : rows.months()) {
        // As `add` stores months: the share of every line of the input.
        const LoadedMonth loaded{month, spots, StoresMonth(spots, summary.lines)};
        if (loaded.stored) {
            // Each input that holds a month replaces it, an earlier input of
            // the same call too.
            ClickHouseQuery(server, "ALTER TABLE " + table.sql() + " REPLACE PARTITION " +
                                        std::to_string(month) + " FROM " + staging.sql());
            moved[month] = spots;
        }
        summary.months.push_back(loaded);
    }
    checkMonthRows(server, table, moved);
    return summary;
}

/*
 * Loads one archive input into a MergeTree table by way of a staging table with the same
 * structure. PrepareLoadTable comes first: it creates or checks the target and returns the column
 * layout that LoadArchive needs to build its Native blocks. LoadArchive streams the converted rows
 * into the staging table, then moves whole month partitions into the target. The set of loaded
 * months carries over from one input to the next and decides whether a month replaces the target's
 * partition or joins it.
 */
#include "engine/clickhouse_load.h"

#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "engine/archive_row.h"
#include "engine/clickhouse_scan.h"
#include "engine/native_block.h"
#include "engine/row_stream.h"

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

} // namespace

std::vector<NativeBlock::Column> PrepareLoadTable(const ClickHouseServer& server,
                                                  const ClickHouseTable& table) {
    std::string engine = TableEngine(server, table);
    if (engine.empty()) {
        std::string columns;
        for (const auto& [name, type] : ArchiveRowConverter::kColumns)
            columns += (columns.empty() ? "`" : ", `") + std::string(name) + "` " + type;
        ClickHouseQuery(server, "CREATE DATABASE IF NOT EXISTS `" + table.database + "`");
        // LoadArchive moves partitions by their YYYYMM number, which is what this partition key
        // yields: 202403 for March 2024.
        ClickHouseQuery(server, "CREATE TABLE IF NOT EXISTS " + table.sql() + " (" + columns +
                                    ") ENGINE = MergeTree PARTITION BY toYYYYMM(time, 'UTC') "
                                    "ORDER BY (band, time)");
        // Asked again because IF NOT EXISTS also succeeds on a table someone else has just
        // created; the checks below then apply to whatever is there.
        engine = TableEngine(server, table);
    }
    // The suffix test also accepts variants such as ReplicatedMergeTree.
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
        // DateTime('Europe/Paris') passes, as a zone changes no stored byte; DateTime64(3) fails.
        // Wrapped types such as Nullable(Int8) fail too, since the blocks carry bare values.
        const bool same = is == type || (std::string_view(type).starts_with("DateTime") &&
                                         (is == "DateTime" || is.starts_with("DateTime('")));
        if (!same)
            throw AppError::quoting("Column " + std::string(name) + " of " + table.name() + " is ",
                                    found->second, std::string("; load writes ") + type);
        columns.push_back({name, is, valueWidth(type)});
    }
    return columns;
}

LoadSummary LoadArchive(const ClickHouseServer& server, const ClickHouseTable& table,
                        const std::vector<NativeBlock::Column>& columns, ByteSource& csv,
                        std::set<int>& loadedMonths, ProgressSink& progress) {
    const ClickHouseTable staging = stagingTable(table);
    // AS copies the columns, engine and partition key, which have to agree for the ALTER
    // statements below.
    ClickHouseQuery(server, "CREATE TABLE " + staging.sql() + " AS " + table.sql());
    const StagingGuard guard(server, staging);

    RowStream rows(csv, columns, progress);
    ClickHouseInsert(server,
                     "INSERT INTO " + staging.sql() + " (" + columnList() + ") FORMAT Native",
                     [&rows](char* buffer, std::size_t size) { return rows.fill(buffer, size); });
    // Waits for the converting thread, so that the counts read below are final.
    rows.finish();

    LoadSummary summary;
    summary.lines = rows.lines();
    summary.undated = rows.undated();
    int64_t dated = 0;
    for (const auto& [month, spots] : rows.months())
        dated += spots;
    for (const auto& [month, spots] : rows.months()) {
        // In whole numbers: of 250000 dated lines a month needs 2500, and 2499 leave it out.
        // Without this limit a few stray lines could replace a full month in the target.
        LoadedMonth loaded{month, spots, spots * 100 >= dated};
        if (loaded.stored) {
            // A month an earlier input of this call brought is joined, not
            // replaced, so that it holds the spots of both.
            const bool join = loadedMonths.count(month) != 0;
            ClickHouseQuery(server, "ALTER TABLE " + table.sql() +
                                        (join ? " ATTACH PARTITION " : " REPLACE PARTITION ") +
                                        std::to_string(month) + " FROM " + staging.sql());
            // Noted only after the statement succeeded, so a later input joins only months that
            // really arrived.
            loadedMonths.insert(month);
        }
        summary.months.push_back(loaded);
    }
    return summary;
}

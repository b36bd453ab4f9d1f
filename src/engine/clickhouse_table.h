#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/clickhouse_http.h"

// A table named database.table, each an identifier ([A-Za-z_][A-Za-z0-9_]*),
// so that it can stand in a statement as it is.
struct ClickHouseTable {
    std::string database = "wspr";
    std::string table = "rx";

    std::string name() const { return database + "." + table; }
    std::string sql() const { return "`" + database + "`.`" + table + "`"; }
};

// The table of `text`, or nothing when it is not database.table.
std::optional<ClickHouseTable> ParseTableName(std::string_view text);

// A column's type without the wrappers that change how it is stored, not
// what it holds: LowCardinality(...) and Nullable(...), in either order.
// DateTime('zone') is DateTime.
struct ColumnType {
    std::string base;
    bool nullable = false;
    bool lowCardinality = false; // stored as a dictionary of its values
};
ColumnType ParseColumnType(std::string_view type);

// The table's engine ("MergeTree", "Distributed", ...), empty when there is
// no such table. Fails as ClickHouseQuery.
std::string TableEngine(const ClickHouseServer& server, const ClickHouseTable& table);

// Each column's name and type. Fails when the table does not exist ("Table
// DB.T does not exist on the ClickHouse server") and as ClickHouseQuery.
std::map<std::string, std::string> ColumnTypes(const ClickHouseServer& server,
                                               const ClickHouseTable& table);

// The columns a scan reads, with whether each may be NULL, from the
// columns' types. Fails when the table lacks one of them ("Table DB.T has no
// column C") or holds one of another type ("Column C of DB.T is T1, not T2").
using ScanColumns = std::map<std::string, ColumnType>;
ScanColumns ScanColumnsOf(const std::map<std::string, std::string>& types,
                          const ClickHouseTable& table);

// Each column's name and type from an answer of DESCRIBE TABLE in
// TabSeparated, which every user may run where the system tables give him
// no rows.
std::map<std::string, std::string> DescribedColumns(std::string_view answer);

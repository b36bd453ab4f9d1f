/*
 * Turns a table name and the server's column descriptions into what a scan needs to build its
 * statements. ParseTableName admits only plain identifiers, the column readers give a map of names
 * to type texts, and ScanColumnsOf checks that map against the fixed list of columns.
 * ParseColumnType separates a type's wrappers from its base, so a column may be wrapped and still
 * match.
 */
#include "engine/clickhouse_table.h"

#include <array>
#include <utility>

#include "core/errors.h"

namespace {

bool isIdentifier(std::string_view s) {
    if (s.empty())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit may not come first: rx2 passes, 2rx does not.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// `type` without the wrapper `name(...)`, when it is one.
bool unwrap(std::string_view& type, std::string_view name) {
    // The length is tested first, so the index after the name is within the text; on false the
    // type is left as it was.
    if (type.size() < name.size() + 2 || type.substr(0, name.size()) != name ||
        type[name.size()] != '(' || type.back() != ')')
        return false;
    // For Nullable(Int8), 14 characters with a name of 8, this keeps the 4 characters from index
    // 9: Int8.
    type = type.substr(name.size() + 1, type.size() - name.size() - 2);
    return true;
}

// The columns of the public archive's table that a scan reads.
constexpr std::array<std::pair<const char*, const char*>, 6> kScanColumns{{
    {"time", "DateTime"},
    {"band", "Int16"},
    {"rx_loc", "String"},
    {"tx_loc", "String"},
    {"snr", "Int8"},
    {"power", "Int8"},
}};

} // namespace

std::optional<ClickHouseTable> ParseTableName(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view db = text.substr(0, dot);
    const std::string_view table = text.substr(dot + 1);
    // The split is at the first dot, so a.b.c fails here: its second part still holds a dot.
    if (!isIdentifier(db) || !isIdentifier(table))
        return std::nullopt;
    return ClickHouseTable{std::string(db), std::string(table)};
}

ColumnType ParseColumnType(std::string_view type) {
    ColumnType result;
    // LowCardinality(Nullable(String)) loses both wrappers in the first pass; a second pass finds
    // none and ends the loop.
    for (bool changed = true; changed;) {
        changed = unwrap(type, "LowCardinality");
        result.lowCardinality = result.lowCardinality || changed;
        if (unwrap(type, "Nullable")) {
            result.nullable = true;
            changed = true;
        }
    }
    // DateTime('UTC') becomes DateTime, while DateTime64(3) keeps its full text, as no parenthesis
    // follows the name directly. The unwrapping works on a copy because the zone itself is not
    // wanted.
    std::string_view zone = type;
    if (unwrap(zone, "DateTime"))
        type = "DateTime";
    result.base = std::string(type);
    return result;
}

std::string TableEngine(const ClickHouseServer& server, const ClickHouseTable& table) {
    std::string engine = ClickHouseQuery(
        server, "SELECT engine FROM system.tables WHERE database = " + SqlString(table.database) +
                    " AND name = " + SqlString(table.table) + " FORMAT TabSeparated");
    while (!engine.empty() && engine.back() == '\n')
        engine.pop_back();
    return engine;
}

std::map<std::string, std::string> ColumnTypes(const ClickHouseServer& server,
                                               const ClickHouseTable& table) {
    const std::string answer = ClickHouseQuery(
        server,
        "SELECT name, type FROM system.columns WHERE database = " + SqlString(table.database) +
            " AND table = " + SqlString(table.table) + " FORMAT TabSeparated");
    std::map<std::string, std::string> types;
    for (const std::vector<std::string>& fields : TsvRows(answer))
        if (fields.size() == 2)
            types[fields[0]] = fields[1];
    // The query itself succeeds for an unknown table and just returns no rows, so emptiness is the
    // sign.
    if (types.empty())
        throw AppError("Table " + table.name() + " does not exist on the ClickHouse server");
    return types;
}

std::map<std::string, std::string> DescribedColumns(std::string_view answer) {
    std::map<std::string, std::string> types;
    // DESCRIBE TABLE gives further fields after name and type, hence at least two here and not
    // exactly two.
    for (const std::vector<std::string>& fields : TsvRows(answer))
        if (fields.size() >= 2)
            types[fields[0]] = fields[1];
    return types;
}

ScanColumns ScanColumnsOf(const std::map<std::string, std::string>& types,
                          const ClickHouseTable& table) {
    ScanColumns columns;
    for (const auto& [name, expected] : kScanColumns) {
        const auto found = types.find(name);
        if (found == types.end())
            throw AppError("Table " + table.name() + " has no column " + name);
        const ColumnType type = ParseColumnType(found->second);
        // The base must match exactly: Nullable(Int8) passes for snr, Int16 does not.
        if (type.base != expected)
            throw AppError::quoting("Column " + std::string(name) + " of " + table.name() + " is ",
                                    found->second, std::string(", not ") + expected);
        columns[name] = type;
    }
    return columns;
}

#include "path/grid_export.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "path/report.h"

namespace {

// The shortest decimal text that reads back as exactly `value`.
std::string shortestText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<double> cellMean(const PathCell& cell) {
    if (cell.count == 0)
        return std::nullopt;
    return static_cast<double>(cell.sum) / static_cast<double>(cell.count);
}

// Calls visit(bandMetres, hour, cell) for the 216 cells in export order.
template <typename Visit> void forEachCell(const PathGrid& grid, Visit visit) {
    for (int band = 1; band <= kBandCount; ++band)
        for (int hour = 0; hour < kHourCount; ++hour)
            visit(BandMetres[static_cast<std::size_t>(band - 1)], hour, grid.at(hour, band));
}

// A locator holds single bytes as typed; JSON wants UTF-8 text, so each
// byte is read as Latin-1, and quotes, backslashes and control bytes escaped.
std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template <typename T> std::string jsonOptional(const std::optional<T>& value) {
    if (!value)
        return "null";
    if constexpr (std::is_floating_point_v<T>)
        return shortestText(*value);
    else
        return std::to_string(*value);
}

std::string jsonSettings(const PathSettings& s) {
    return "  \"settings\": {\"loc1\": " + jsonString(s.stn1ML) +
           ", \"lat1\": " + shortestText(s.stn1Lat) + ", \"lon1\": " + shortestText(s.stn1Lon) +
           ", \"km1\": " + shortestText(s.km1) +
           ",\n               \"loc2\": " + jsonString(s.stn2ML) +
           ", \"lat2\": " + shortestText(s.stn2Lat) + ", \"lon2\": " + shortestText(s.stn2Lon) +
           ", \"km2\": " + shortestText(s.km2) +
           ",\n               \"power_w\": " + shortestText(s.power) +
           ", \"dbw\": " + std::to_string(s.dbw) + ", \"thresh_db\": " + std::to_string(s.thresh) +
           ", \"daylo\": " + std::to_string(s.daylo) + ", \"dayhi\": " + std::to_string(s.dayhi) +
           "},\n";
}

} // namespace

std::string JsonString(const std::string& bytes) {
    return jsonString(bytes);
}

std::string ShortestText(double value) {
    return shortestText(value);
}

std::string GridCsvRows(const PathGrid& grid, std::string_view rowPrefix,
                        std::string_view rowSuffix) {
    std::string out;
    forEachCell(grid, [&](int32_t metres, int hour, const PathCell& cell) {
        const std::optional<double> mean = cellMean(cell);
        out += rowPrefix;
        out += std::to_string(metres) + ',' + std::to_string(hour) + ',' +
               std::to_string(cell.count) + ',' + (mean ? shortestText(*mean) : "");
        out += rowSuffix;
        out += '\n';
    });
    return out;
}

std::string GridCsv(const PathGrid& grid, const CsvScopeColumns& scope) {
    return "band_m,hour_utc,spots,margin_db_mean" + scope.header + "\n" +
           GridCsvRows(grid, "", scope.values);
}

std::string GridJson(const PathSettings& settings, const ScanTotals& totals, const PathGrid& grid,
                     const AnswerScope& scope) {
    std::string out =
        "{\n  \"scope\": " + JsonScope(settings, scope) + ",\n" + jsonSettings(settings);
    out += "  \"totals\": {\"thousands_read\": " + std::to_string(totals.thousands) +
           ", \"matched\": " + std::to_string(totals.matchCount) + "},\n";
    out += "  \"grid\": [\n" + GridJsonCells(grid, "    ");
    out += "\n  ]\n}\n";
    return out;
}

std::string GridJsonCells(const PathGrid& grid, std::string_view indent) {
    std::string out;
    const char* separator = "";
    forEachCell(grid, [&](int32_t metres, int hour, const PathCell& cell) {
        out += separator;
        out += indent;
        out += "{\"band_m\": " + std::to_string(metres) +
               ", \"hour_utc\": " + std::to_string(hour) +
               ", \"spots\": " + std::to_string(cell.count) +
               ", \"margin_db_sum\": " + std::to_string(cell.sum) +
               ", \"margin_db_mean\": " + jsonOptional(cellMean(cell)) +
               ", \"margin_db_report\": " + jsonOptional(CellMargin(cell)) + "}";
        separator = ",\n";
    });
    return out;
}

/*
 * Turns a scan's grid into CSV rows or JSON text, each built whole in one string. Both formats
 * walk the cells through forEachCell, so the same band list gives the same order in either.
 * GridCsv and GridJson choose that list with ExportBands and wrap what GridCsvRows and
 * GridJsonCells return; a caller with several grids can pass one list to those two directly and
 * keep the rows alike. Values that may be missing travel as optionals, which end as an empty CSV
 * field or a JSON null.
 */
#include "path/grid_export.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "core/convert.h"
#include "path/cell_spread.h"
#include "path/report.h"

namespace {

// The shortest decimal text that reads back as exactly `value`.
std::string shortestText(double value) {
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // the conversion cannot run out of room and its error code is not read.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null; the end pointer alone gives the length.
    return std::string(buffer, result.ptr);
}

std::optional<double> cellMean(const PathCell& cell) {
    // Without this, 0 / 0 would give a NaN, which JSON has no way to write.
    if (cell.count == 0)
        return std::nullopt;
    // Dividing as doubles keeps the fraction: a sum of -7 over 2 spots is -3.5.
    return static_cast<double>(cell.sum) / static_cast<double>(cell.count);
}

// Calls visit(bandMetres, hour, cell) for the cells of `bands` in order.
template <typename Visit>
void forEachCell(const PathGrid& grid, const std::vector<int>& bands, Visit visit) {
    for (const int band : bands)
        for (int hour = 0; hour < kHourCount; ++hour)
            visit(AnswerBandMetres(band), hour, grid.at(hour, band));
}

// A spread as four decimals, halves away from zero; none below two spots.
std::optional<std::string> spreadText(const std::optional<double>& value) {
    if (!value)
        return std::nullopt;
    return RealToFixed4(*value, '.');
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
            // Six characters and the terminating null need 7 bytes, as a byte never exceeds ff.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A string goes in without quotes, because it holds a number spreadText has already formatted;
// other text has to pass through jsonString first. The branches are constexpr since std::to_string
// does not compile for a string.
template <typename T> std::string jsonOptional(const std::optional<T>& value) {
    if (!value)
        return "null";
    if constexpr (std::is_floating_point_v<T>)
        return shortestText(*value);
    else if constexpr (std::is_same_v<T, std::string>)
        return *value;
    else
        return std::to_string(*value);
}

std::string jsonSide(const std::vector<StationCount>& side) {
    std::string out = "[";
    const char* separator = "\n    ";
    for (const StationCount& station : side) {
        out += separator;
        out += "{\"locator\": " + jsonString(station.locator) +
               ", \"spots\": " + std::to_string(station.spots) + "}";
        separator = ",\n    ";
    }
    // An empty side closes at once as [], with no line break inside.
    return out + (side.empty() ? "]" : "\n  ]");
}

// The fragment ends in a comma, so another member must follow it in the object.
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

std::vector<int> ExportBands(const PathGrid& grid) {
    std::vector<int> bands;
    // Bands up to kBandCount are listed even when empty, so a grid without spots still gives their
    // 24 rows each.
    for (int band = 1; band <= kAnswerBandCount; ++band)
        if (band <= kBandCount || grid.bandHasSpots(band))
            bands.push_back(band);
    return bands;
}

// Prefix and suffix are added verbatim: a prefix must bring its trailing comma and a suffix its
// leading one, or neighbouring fields merge.
std::string GridCsvRows(const PathGrid& grid, const PathSettings& settings,
                        const std::vector<int>& bands, std::string_view rowPrefix,
                        std::string_view rowSuffix) {
    std::string out;
    forEachCell(grid, bands, [&](int32_t metres, int hour, const PathCell& cell) {
        const std::optional<double> mean = cellMean(cell);
        out += rowPrefix;
        // The commas stay when values are missing: a 160 m cell at hour 5 without spots gives
        // 160,5,0,,, before the suffix.
        out += std::to_string(metres) + ',' + std::to_string(hour) + ',' +
               std::to_string(cell.count) + ',' + (mean ? shortestText(*mean) : "") + ',' +
               spreadText(CellSd(cell, settings)).value_or("") + ',' +
               spreadText(CellSe(cell, settings)).value_or("");
        out += rowSuffix;
        out += '\n';
    });
    return out;
}

std::string GridCsv(const PathGrid& grid, const PathSettings& settings,
                    const CsvScopeColumns& scope) {
    return kGridCsvHeader + scope.header + "\n" +
           GridCsvRows(grid, settings, ExportBands(grid), "", scope.values);
}

std::string GridJson(const PathSettings& settings, const ScanTotals& totals, const PathGrid& grid,
                     const AnswerScope& scope, const Stations* stations) {
    std::string out =
        "{\n  \"scope\": " + JsonScope(settings, scope) + ",\n" + jsonSettings(settings);
    out += "  \"totals\": {\"thousands_read\": " + std::to_string(totals.thousands) +
           ", \"matched\": " + std::to_string(totals.matchCount) + "},\n";
    if (stations != nullptr) {
        out += "  \"stations\": {\"tx\": " + jsonSide(stations->tx) + ",\n";
        out += "               \"rx\": " + jsonSide(stations->rx) + "},\n";
    }
    out += "  \"grid\": [\n" + GridJsonCells(grid, settings, ExportBands(grid), "    ");
    out += "\n  ]\n}\n";
    return out;
}

std::string GridJsonCells(const PathGrid& grid, const PathSettings& settings,
                          const std::vector<int>& bands, std::string_view indent) {
    std::string out;
    const char* separator = "";
    forEachCell(grid, bands, [&](int32_t metres, int hour, const PathCell& cell) {
        // Written before each cell and empty for the first, so no comma trails the last one.
        out += separator;
        out += indent;
        out += "{\"band_m\": " + std::to_string(metres) +
               ", \"hour_utc\": " + std::to_string(hour) +
               ", \"spots\": " + std::to_string(cell.count) +
               ", \"margin_db_sum\": " + std::to_string(cell.sum) +
               ", \"margin_db_mean\": " + jsonOptional(cellMean(cell)) +
               ", \"margin_db_report\": " + jsonOptional(CellMargin(cell)) +
               ", \"margin_db_sd\": " + jsonOptional(spreadText(CellSd(cell, settings))) +
               ", \"margin_db_se\": " + jsonOptional(spreadText(CellSe(cell, settings))) + "}";
        separator = ",\n";
    });
    return out;
}

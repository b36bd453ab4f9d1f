#include "path/report.h"

#include <cmath>

#include "core/decimal.h"

namespace {

constexpr const char* kEol = "\r\n";
constexpr int kMostPlainCount = 999; // larger counts show their log10

std::string padLeft(std::string text, int width) {
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string stationLine(const std::string& locator, double lat, double lon, double km) {
    return "     " + FormatText(locator, 6) + " (" + FormatReal(lat, 8, 4) + ", " +
           FormatReal(lon, 9, 4) + ") within radius " + FormatReal(km, 1, 0) + " km." + kEol;
}

std::string gridHeader() {
    std::string out = kEol;
    out += "   UTC";
    for (int hour = 0; hour < kHourCount; ++hour)
        out += FormatInt(hour, 4);
    out += kEol;
    out += "Band _";
    for (int hour = 0; hour < kHourCount; ++hour)
        out += "____";
    out += kEol;
    return out;
}

std::string marginCell(const PathCell& cell) {
    const std::optional<int64_t> margin = CellMargin(cell);
    return margin ? FormatInt(*margin, 4) : FormatChar('-', 4);
}

std::string countCell(const PathCell& cell) {
    if (cell.count < kFewestReportedSpots)
        return FormatChar('-', 4);
    if (cell.count <= kMostPlainCount)
        return FormatInt(cell.count, 4);
    return FormatReal(std::log10(static_cast<double>(cell.count)), 4, 1);
}

template <typename CellText> std::string gridRows(const PathGrid& grid, CellText cellText) {
    std::string out;
    for (int band = 1; band <= kBandCount; ++band) {
        out += FormatInt(BandMetres[static_cast<std::size_t>(band - 1)], 4) + "| ";
        for (int hour = 0; hour < kHourCount; ++hour)
            out += cellText(grid.at(hour, band));
        out += kEol;
    }
    return out;
}

} // namespace

std::optional<int64_t> CellMargin(const PathCell& cell) {
    if (cell.count < kFewestReportedSpots)
        return std::nullopt;
    return cell.sum / cell.count; // integer division truncates toward zero
}

std::string FormatInt(int64_t value, int width) {
    return padLeft(std::to_string(value), width);
}

std::string FormatReal(double value, int width, int decimals) {
    const DecimalDigits rounded = RoundToDecimals(ExactDigits(value), decimals);
    const std::string sign = value < 0 ? "-" : "";
    return padLeft(sign + FixedMagnitude(rounded, decimals, '.'), width);
}

std::string FormatText(std::string_view text, int width) {
    return padLeft(std::string(text), width);
}

std::string FormatChar(char c, int width) {
    return padLeft(std::string(1, c), width);
}

std::string ReportOpening(const PathSettings& s) {
    std::string out = "Summary of wspr reports";
    out += kEol;
    out += "Data evaluated over the path between these two regions:";
    out += kEol;
    out += stationLine(s.stn1ML, s.stn1Lat, s.stn1Lon, s.km1);
    out += stationLine(s.stn2ML, s.stn2Lat, s.stn2Lon, s.km2);
    out += "Power out is " + FormatReal(s.power, 1, 0) + " watts and" + " S/N threshold is " +
           FormatInt(s.thresh, 1) + " db in 2500 Hz." + kEol;
    out += "Spots were included within the days of the month from " + FormatInt(s.daylo, 1) +
           " to " + FormatInt(s.dayhi, 1) + FormatChar('.', 1) + kEol;
    return out;
}

std::string ReportClosing(const PathSettings& s, int64_t thousands, int64_t matchCount,
                          const PathGrid& grid) {
    std::string out = FormatInt(thousands, 1) + "k spots were read from spotlane.dat from which " +
                      FormatInt(matchCount, 1) + " were found between the two regions." + kEol;
    out += kEol;
    out += "Average db the signals were above the " + FormatInt(s.thresh, 1) + " threshold:" + kEol;
    out += gridHeader();
    out += gridRows(grid, marginCell);
    out += kEol;
    out += "Number of spots evaluated during each hour on each band:";
    out += kEol;
    out += gridHeader();
    out += gridRows(grid, countCell);
    out += kEol;
    out += "Note: If fewer than 4 spots a hyphen is shown. ";
    out += "If greater than 999 spots log10 of spots is shown.";
    out += kEol;
    return out;
}

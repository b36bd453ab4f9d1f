#include "core/settings.h"

#include <cmath>

#include "core/convert.h"
#include "core/errors.h"
#include "core/locator.h"

namespace {

constexpr double kMinRadiusKm = 1.0;
constexpr double kMaxRadiusKm = 1000.0;
constexpr std::size_t kLocatorChars = 6;

// Nearest whole dBW to 10 log10(watts), an exact half to even, formed in
// extended precision. Zero and negative powers have no logarithm.
int32_t wattsToDbw(double watts) {
    if (watts == 0.0)
        throw AppError(kFloatDivideByZero);
    if (watts < 0.0 || std::isnan(watts))
        throw AppError(kFloatInvalid);
    const long double dbw = 10.0L * std::log10(static_cast<long double>(watts));
    return static_cast<int32_t>(std::nearbyint(dbw));
}

} // namespace

LocatorCommit CommitLocator(PathSettings& s, Station station, std::string_view text,
                            char decimalSep) {
    std::string& locator = station == Station::One ? s.stn1ML : s.stn2ML;
    double& lat = station == Station::One ? s.stn1Lat : s.stn2Lat;
    double& lon = station == Station::One ? s.stn1Lon : s.stn2Lon;

    locator = std::string(text.substr(0, kLocatorChars));
    s.locValid = LocatorToLatLon(locator, lat, lon);
    LocatorCommit result;
    result.valid = s.locValid;
    if (result.valid) {
        result.latText = RealToFixed4(lat, decimalSep);
        result.lonText = RealToFixed4(lon, decimalSep);
    }
    return result;
}

std::string CommitRadius(PathSettings& s, Station station, std::string_view text, char decimalSep) {
    double km = TextToReal(text, decimalSep);
    if (km < kMinRadiusKm)
        km = kMinRadiusKm;
    if (km > kMaxRadiusKm)
        km = kMaxRadiusKm;
    double& radius = station == Station::One ? s.km1 : s.km2;
    radius = km;
    return RealToText(radius, decimalSep);
}

std::string CommitPower(PathSettings& s, std::string_view text, char decimalSep) {
    s.power = TextToReal(text, decimalSep);
    s.dbw = wattsToDbw(s.power);
    return std::to_string(s.dbw);
}

void CommitThreshold(PathSettings& s, std::string_view text) {
    s.thresh = TextToInt(text);
}
void CommitDayLo(PathSettings& s, std::string_view text) {
    s.daylo = TextToInt(text);
}
void CommitDayHi(PathSettings& s, std::string_view text) {
    s.dayhi = TextToInt(text);
}

PathSettings StartupSettings(char decimalSep) {
    PathSettings s;
    CommitLocator(s, Station::One, kDefaultLocator1, decimalSep);
    CommitLocator(s, Station::Two, kDefaultLocator2, decimalSep);
    CommitPower(s, RealToText(s.power, decimalSep), decimalSep);
    return s;
}

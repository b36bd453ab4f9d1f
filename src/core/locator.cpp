#include "core/locator.h"

#include <algorithm>
#include <cmath>

namespace {

// Both offsets are the decimals as written, held as the nearest extended
// value; 90 - 1/48 and 180 - 1/24 would move every point by about 3e-8 deg.
constexpr long double kLatOffset = 89.9791667L;
constexpr long double kLonOffset = 179.9583333L;
constexpr long double kLatSubSquares = 24.0L;
constexpr long double kLonSubSquares = 12.0L;

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isField(char c) {
    return c >= 'A' && c <= 'R';
}
bool isSquare(char c) {
    return c >= '0' && c <= '9';
}
bool isSubSquare(char c) {
    return c >= 'A' && c <= 'X';
}

// ((s / divisor) - offset) + whole, every step rounded to extended precision,
// only the final sum to double.
double subSquareCentre(char letter, long double divisor, long double offset, int whole) {
    const long double s = static_cast<long double>(letter - 'A');
    const long double quotient = s / divisor;
    const long double difference = quotient - offset;
    const long double sum = difference + static_cast<long double>(whole);
    return static_cast<double>(sum);
}

// One coordinate from its field letter, square digit and sub-square letter.
double decodeAxis(char field, char square, char subSquare, int fieldDegrees, int squareDegrees,
                  long double divisor, long double offset) {
    if (!isField(field) || !isSquare(square) || !isSubSquare(subSquare))
        return NO_POSITION;
    const int whole = (field - 'A') * fieldDegrees + (square - '0') * squareDegrees;
    return subSquareCentre(subSquare, divisor, offset, whole);
}

} // namespace

bool LocatorToLatLon(std::string_view locator, double& lat, double& lon) {
    const std::size_t length = locator.size() < 6 ? locator.size() : 6;
    if (length != 4 && length != 6)
        return false;
    char c[6];
    for (std::size_t i = 0; i < length; ++i)
        c[i] = upper(locator[i]);
    // A 4-character locator stands for sub-square M M of its square.
    const char lonSub = length == 6 ? c[4] : 'M';
    const char latSub = length == 6 ? c[5] : 'M';

    lat = decodeAxis(c[1], c[3], latSub, 10, 1, kLatSubSquares, kLatOffset);
    lon = decodeAxis(c[0], c[2], lonSub, 20, 2, kLonSubSquares, kLonOffset);
    return lat != NO_POSITION && lon != NO_POSITION;
}

std::string PointToLocator(double lat, double lon) {
    lon = std::remainder(lon, 360.0);
    // In 1/24 degree of latitude and 1/12 degree of longitude from the
    // south-west corner, the finest step of a 6-character locator.
    const auto steps = [](double offset, int count) {
        const auto step = static_cast<int>(std::floor(offset));
        return std::clamp(step, 0, count - 1);
    };
    const int latStep = steps((lat + 90.0) * 24.0, 180 * 24);
    const int lonStep = steps((lon + 180.0) * 12.0, 360 * 12);
    std::string locator(6, ' ');
    locator[0] = static_cast<char>('A' + lonStep / (20 * 12));
    locator[1] = static_cast<char>('A' + latStep / (10 * 24));
    locator[2] = static_cast<char>('0' + lonStep / (2 * 12) % 10);
    locator[3] = static_cast<char>('0' + latStep / 24 % 10);
    locator[4] = static_cast<char>('a' + lonStep % 24);
    locator[5] = static_cast<char>('a' + latStep % 24);
    return locator;
}

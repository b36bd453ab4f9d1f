#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/locator.h"

namespace {

struct DecodeCase {
    const char* locator;
    bool valid;
    double lat; // NO_POSITION where it does not decode
    double lon;
};

// The expected doubles are given in their shortest round-trip form, so each
// identifies one double exactly.
const DecodeCase kDecodeCases[] = {
    {"EM89bt", true, 39.812499966666664, -83.87499996666666},
    {"em89BT", true, 39.812499966666664, -83.87499996666666},
    {"JN18eu", true, 48.854166633333335, 2.3750000333333334},
    {"EM89", true, 39.5208333, -82.9583333},
    {"JJ00aa", true, 0.0208333, 0.0416667},
    {"IO91wm", true, 51.5208333, -0.12499996666666667},
    {"QF56od", true, -33.8541667, 151.20833336666666},
    {"AA00aa", true, -89.9791667, -179.9583333},
    {"RR99xx", true, 89.97916663333334, 179.95833336666666},
    {"EMXX", false, NO_POSITION, NO_POSITION},
    {"SM89bt", false, 39.812499966666664, NO_POSITION},
    {"EM89by", false, NO_POSITION, -83.87499996666666},
    {"EM8Z", false, NO_POSITION, -82.9583333},
    {"EM8912", false, NO_POSITION, NO_POSITION},
    {"E M8", false, NO_POSITION, NO_POSITION},
    {"EM89bt12", true, 39.812499966666664, -83.87499996666666},
};

bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(LocatorTest, DecodesWorkedExamplesBitForBit) {
    for (const DecodeCase& c : kDecodeCases) {
        double lat = -1.0, lon = -1.0;
        EXPECT_EQ(LocatorToLatLon(c.locator, lat, lon), c.valid) << c.locator;
        EXPECT_TRUE(sameDouble(lat, c.lat)) << c.locator << " lat " << lat;
        EXPECT_TRUE(sameDouble(lon, c.lon)) << c.locator << " lon " << lon;
    }
}

// Near the equator and the prime meridian the integer part cancels most of
// the offset, so double-precision intermediates or offsets change these.
TEST(LocatorTest, KeepsExtendedPrecisionUntilTheFinalSum) {
    const DecodeCase cases[] = {
        {"II99xw", true, -0.062500033333333344, -0.041666633333333328},
        {"JJ00bc", true, 0.10416663333333334, 0.12500003333333332},
        {"JJ00cc", true, 0.10416663333333334, 0.20833336666666669},
    };
    for (const DecodeCase& c : cases) {
        double lat = 0, lon = 0;
        ASSERT_TRUE(LocatorToLatLon(c.locator, lat, lon)) << c.locator;
        EXPECT_TRUE(sameDouble(lat, c.lat)) << c.locator << " lat " << lat;
        EXPECT_TRUE(sameDouble(lon, c.lon)) << c.locator << " lon " << lon;
    }
}

TEST(LocatorTest, WrongLengthLeavesBothOutputsUntouched) {
    for (const char* text : {"", "E", "EM", "EM8", "EM89b"}) {
        double lat = 12.5, lon = -7.25;
        EXPECT_FALSE(LocatorToLatLon(text, lat, lon)) << text;
        EXPECT_EQ(lat, 12.5) << text;
        EXPECT_EQ(lon, -7.25) << text;
    }
}

TEST(LocatorTest, FourCharactersDecodeAsSubSquareMM) {
    double lat4 = 0, lon4 = 0, lat6 = 0, lon6 = 0;
    ASSERT_TRUE(LocatorToLatLon("EM89", lat4, lon4));
    ASSERT_TRUE(LocatorToLatLon("EM89mm", lat6, lon6));
    EXPECT_TRUE(sameDouble(lat4, lat6));
    EXPECT_TRUE(sameDouble(lon4, lon6));
}

TEST(LocatorTest, RejectsLettersBeyondTheirRangesInEitherCase) {
    for (const char* text : {"SA00aa", "AS00aa", "za00aa", "AA00ya", "AA00az", "AA00Za"}) {
        double lat = 0, lon = 0;
        EXPECT_FALSE(LocatorToLatLon(text, lat, lon)) << text;
        EXPECT_TRUE(lat == NO_POSITION || lon == NO_POSITION) << text;
    }
}

// A point's locator is the sub-square holding it: its decoded centre lies
// within half a sub-square, at the grid's corners and edges too.
TEST(LocatorTest, PointToLocatorFindsTheSubSquareHoldingThePoint) {
    const struct {
        double lat, lon;
        const char* locator;
    } cases[] = {
        {42.3601, -71.0589, "FN42li"},  // Boston
        {48.8566, 2.3522, "JN18eu"},    // Paris
        {-33.8688, 151.2093, "QF56od"}, // Sydney
        {0.0, 0.0, "JJ00aa"},           {-90.0, -180.0, "AA00aa"},
        {90.0, 180.0, "RR99xx"}, // the last sub-square holds the far edges
        {89.99, 179.99, "RR99xx"},      {10.0, 190.0, "AK50aa"}, // 190 E is 170 W
        {10.0, -180.0, "AK00aa"},
    };
    for (const auto& c : cases) {
        const std::string locator = PointToLocator(c.lat, c.lon);
        EXPECT_EQ(locator, c.locator) << c.lat << "," << c.lon;
        double lat = 0.0, lon = 0.0;
        ASSERT_TRUE(LocatorToLatLon(locator, lat, lon));
        EXPECT_LE(std::abs(lat - std::clamp(c.lat, -90.0, 90.0)), 1.0 / 48 + 1e-6) << locator;
        EXPECT_LE(std::abs(std::remainder(lon - c.lon, 360.0)), 1.0 / 24 + 1e-6) << locator;
    }
}

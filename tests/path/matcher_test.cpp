#include <gtest/gtest.h>

#include <cstring>

#include "core/locator.h"
#include "path/matcher.h"
#include "support/test_records.h"

namespace {

double distance(const char* a, const char* b) {
    double latA = 0, lonA = 0, latB = 0, lonB = 0;
    LocatorToLatLon(a, latA, lonA);
    LocatorToLatLon(b, latB, lonB);
    return ApproxDistanceKm(latA, lonA, latB, lonB);
}

} // namespace

TEST(DistanceTest, MatchesTheWorkedDistancesBitForBit) {
    const struct {
        const char* a;
        const char* b;
        double km;
    } cases[] = {
        {"EM89bt", "JN18eu", 6921.1260265058845},
        {"EM89bt", "EM89", 84.75152821204027},
        {"EM89bt", "EM87bd", 295.9999999999997},
        {"EM89bt", "EM87bc", 300.6249999999995},
        {"JN18eu", "JO11em", 295.9999999999997},
        {"JN18eu", "JO11en", 300.6249999999995},
        {"JN18eu", "JO11", 299.7680998397313},
        {"EM89bt", "JO11em", 6815.496458482785},
        {"EM89bt", "EM89bt", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(distance(c.a, c.b), c.km) << c.a << "-" << c.b;
        EXPECT_EQ(distance(c.b, c.a), c.km) << c.b << "-" << c.a;
    }
}

// Neighbouring sub-squares either side of the 180th meridian are 8.66 km
// apart, not most of the way round the earth.
TEST(DistanceTest, WrapsTheLongitudeDifferenceAcrossTheDateLine) {
    EXPECT_EQ(distance("AL00am", "RL90xm"), 8.663039293977951);
    EXPECT_EQ(distance("RL90xm", "AL00am"), 8.663039293977951);
}

TEST(DistanceTest, NoPositionStaysFarOutsideExceptNearAPole) {
    double lat = 0, lon = 0;
    ASSERT_TRUE(LocatorToLatLon("EM89bt", lat, lon));
    EXPECT_GT(ApproxDistanceKm(lat, lon, NO_POSITION, lon), 100000.0);
    EXPECT_GT(ApproxDistanceKm(lat, lon, lat, NO_POSITION), 10000.0);
    EXPECT_GT(ApproxDistanceKm(lat, -179.0, lat, NO_POSITION), 10000.0);
    EXPECT_EQ(ApproxDistanceKm(NO_POSITION, NO_POSITION, NO_POSITION, NO_POSITION), 0.0);
    // Station RR99xx, spot locator SR99xx (longitude NO_POSITION, wrapped once).
    EXPECT_EQ(
        ApproxDistanceKm(89.97916663333334, 179.95833336666666, 89.97916663333334, NO_POSITION),
        18.527290110606316);
}

TEST(BandTest, FindsTheNineBandsOnly) {
    const int expected[][2] = {{1, 1},  {3, 2},  {7, 3}, {10, 4}, {14, 5}, {18, 6},  {21, 7},
                               {24, 8}, {28, 9}, {5, 0}, {50, 0}, {0, 0},  {-112, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(BandIndex(e[0]), e[1]) << e[0];
}

TEST(EvaluateSpotTest, WorkedRecordsWithTheDefaultSettings) {
    const PathSettings s = StartupSettings('.');
    const struct {
        SpotRecord record;
        int band;       // index of the changed cell, 0 for none
        int64_t margin; // added to the cell's sum
        int64_t matched;
    } cases[] = {
        {MakeRecord(5, 13, "EM87bd", "JO11em", -20, 37, 14), 5, 3, 1},
        {MakeRecord(5, 13, "JO11em", "EM87bd", -20, 37, 14), 5, 3, 1},
        {MakeRecord(5, 13, "EM87bc", "JO11em", -20, 37, 14), 0, 0, 0},
        {MakeRecord(5, 13, "JO11", "EM87bd", -28, 23, 7), 3, 9, 1},
        {MakeRecord(5, 13, "EM87bd", "JO11em", -20, 37, 5), 0, 0, 1},
        {MakeRecord(0, 13, "EM87bd", "JO11em", -20, 37, 14), 0, 0, 0},
        {MakeRecord(32, 13, "EM87bd", "JO11em", -20, 37, 14), 0, 0, 0},
        {MakeRecord(-100, 13, "EM87bd", "JO11em", -20, 37, 14), 0, 0, 0},
    };
    for (const auto& c : cases) {
        PathGrid grid;
        int64_t matched = 0;
        EvaluateSpot(c.record, s, grid, matched);
        EXPECT_EQ(matched, c.matched) << c.record.rxLoc.text() << "-" << c.record.txLoc.text();
        for (int hour = 0; hour < kHourCount; ++hour)
            for (int band = 1; band <= kBandCount; ++band) {
                const bool changed = hour == c.record.hour && band == c.band;
                EXPECT_EQ(grid.at(hour, band).count, changed ? 1 : 0);
                EXPECT_EQ(grid.at(hour, band).sum, changed ? c.margin : 0);
            }
    }
}

// A region includes its boundary: a spot exactly at the radius of either
// station is inside, one a step of the last bit further out is not. Both the
// per-record evaluation and the per-locator tests that the scan uses.
TEST(EvaluateSpotTest, ASpotExactlyAtARadiusIsInside) {
    // EM87bd and JO11em both lie 295.9999999999997 km from their station.
    const struct {
        const char* km1;
        const char* km2;
        bool em87bdInRegion1, jo11emInRegion2;
    } cases[] = {
        {"295.9999999999997", "295.9999999999997", true, true},
        {"295.9999999999997", "295.9999999999996", true, false},
        {"295.9999999999996", "295.9999999999997", false, true},
    };
    for (const auto& c : cases) {
        PathSettings s = StartupSettings('.');
        CommitRadius(s, Station::One, c.km1, '.');
        CommitRadius(s, Station::Two, c.km2, '.');
        const bool both = c.em87bdInRegion1 && c.jo11emInRegion2;
        for (const SpotRecord& r : {MakeRecord(5, 13, "EM87bd", "JO11em", -20, 37, 14),
                                    MakeRecord(5, 13, "JO11em", "EM87bd", -20, 37, 14)}) {
            PathGrid grid;
            int64_t matched = 0;
            EvaluateSpot(r, s, grid, matched);
            EXPECT_EQ(matched, both ? 1 : 0) << c.km1 << " " << c.km2 << " " << r.rxLoc.text();
        }
        EXPECT_EQ(LocatorRegions(MakeRecord(5, 13, "EM87bd", "", 0, 0, 0).rxLoc, s).inRegion1,
                  c.em87bdInRegion1)
            << c.km1;
        EXPECT_EQ(LocatorRegions(MakeRecord(5, 13, "JO11em", "", 0, 0, 0).rxLoc, s).inRegion2,
                  c.jo11emInRegion2)
            << c.km2;
    }
}

TEST(EvaluateSpotTest, OverlappingRegionsCountASpotOnce) {
    PathSettings s = StartupSettings('.');
    CommitLocator(s, Station::Two, "EM89bt", '.');
    PathGrid grid;
    int64_t matched = 0;
    EvaluateSpot(MakeRecord(1, 4, "EM89bt", "EM89bt", -5, 30, 28), s, grid, matched);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(grid.at(4, 9).count, 1);
    EXPECT_EQ(grid.at(4, 9).sum, -5 + 17 + 13);
}

// A locator of a length other than 4 or 6 has no position; it matches only a
// station whose own coordinates are NO_POSITION (0 km apart).
TEST(EvaluateSpotTest, ShortLocatorsSitAtNoPosition) {
    PathSettings s = StartupSettings('.');
    PathGrid grid;
    int64_t matched = 0;
    EvaluateSpot(MakeRecord(1, 4, "", "JO11em", -5, 30, 14), s, grid, matched);
    EXPECT_EQ(matched, 0);
    CommitLocator(s, Station::One, "XX99xx", '.');
    ASSERT_EQ(s.stn1Lat, NO_POSITION);
    ASSERT_EQ(s.stn1Lon, NO_POSITION);
    EvaluateSpot(MakeRecord(1, 4, "EM8", "JO11em", -5, 30, 14), s, grid, matched);
    EXPECT_EQ(matched, 1);
}

TEST(EvaluateSpotTest, RecordsWithoutAnHourRowAreSkipped) {
    const PathSettings s = StartupSettings('.');
    PathGrid grid;
    int64_t matched = 0;
    for (int hour : {-1, 24, 127})
        EvaluateSpot(MakeRecord(5, static_cast<int8_t>(hour), "EM87bd", "JO11em", -20, 37, 14), s,
                     grid, matched);
    EXPECT_EQ(matched, 0);
}

TEST(EvaluateSpotTest, MarginDoesNotOverflowForExtremeThresholds) {
    PathSettings s = StartupSettings('.');
    CommitThreshold(s, "-2147483648");
    PathGrid grid;
    int64_t matched = 0;
    EvaluateSpot(MakeRecord(5, 13, "EM87bd", "JO11em", 127, -128, 14), s, grid, matched);
    EXPECT_EQ(grid.at(13, 5).sum, 127 + 128 + 30 + 17 + 2147483648LL);
}

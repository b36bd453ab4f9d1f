/*
 * Checks the path matching from the bottom up: locator distances first, then band codes and
 * picture band lists, then whole spots put through EvaluateSpot. A spot reaches a cell when its
 * day is within the settings, its hour has a row and one end lies in each region, in either
 * direction; the cell then gains one count and the margin. Under the startup settings the expected
 * margins follow snr - power + 60. Worked distances are compared with EXPECT_EQ, so a change in
 * the last bit of the arithmetic fails here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/locator.h"
#include "path/block_scan.h"
#include "path/matcher.h"
#include "support/test_records.h"

namespace {

// The success flags of LocatorToLatLon are not looked at, so callers pass locators that have a
// position.
double distance(const char* a, const char* b) {
    double latA = 0, lonA = 0, latB = 0, lonB = 0;
    LocatorToLatLon(a, latA, lonA);
    LocatorToLatLon(b, latB, lonB);
    return ApproxDistanceKm(latA, lonA, latB, lonB);
}

} // namespace

TEST(DistanceTest, MatchesTheWorkedDistancesBitForBit) {
    // A degree of latitude counts as 111 km: EM89bt and EM87bd differ by 2 + 16/24 degrees, and
    // 2.6667 * 111 is 296, less the binary rounding.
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
        // Swapping the ends must give the same bits, so the order of the two locators can never
        // move a spot across a radius.
        EXPECT_EQ(distance(c.b, c.a), c.km) << c.b << "-" << c.a;
    }
}

// Neighbouring sub-squares either side of the 180th meridian are 8.66 km
// apart, not most of the way round the earth.
TEST(DistanceTest, WrapsTheLongitudeDifferenceAcrossTheDateLine) {
    // Once 360 is taken off, the centres are 1/12 degree of longitude apart, and 111 * cos(20.52)
    // / 12 gives 8.66.
    EXPECT_EQ(distance("AL00am", "RL90xm"), 8.663039293977951);
    EXPECT_EQ(distance("RL90xm", "AL00am"), 8.663039293977951);
}

TEST(DistanceTest, NoPositionStaysFarOutsideExceptNearAPole) {
    double lat = 0, lon = 0;
    ASSERT_TRUE(LocatorToLatLon("EM89bt", lat, lon));
    // NO_POSITION is 999 degrees, so the latitudes alone give (999 - 39.8125) * 111, about 106,470
    // km.
    EXPECT_GT(ApproxDistanceKm(lat, lon, NO_POSITION, lon), 100000.0);
    // The longitude difference is wrapped by 360 once, not until it is below 180: 999 + 83.875 -
    // 360 leaves 722.875 degrees, roughly 61,600 km at this latitude.
    EXPECT_GT(ApproxDistanceKm(lat, lon, lat, NO_POSITION), 10000.0);
    EXPECT_GT(ApproxDistanceKm(lat, -179.0, lat, NO_POSITION), 10000.0);
    // Equal coordinates give zero even when they are no real place, which lets a record without a
    // position match a station without one.
    EXPECT_EQ(ApproxDistanceKm(NO_POSITION, NO_POSITION, NO_POSITION, NO_POSITION), 0.0);
    // Station RR99xx, spot locator SR99xx (longitude NO_POSITION, wrapped once).
    EXPECT_EQ(
        ApproxDistanceKm(89.97916663333334, 179.95833336666666, 89.97916663333334, NO_POSITION),
        18.527290110606316);
}

TEST(BandTest, FindsTheNineBandsOnly) {
    // Index 0 means "not one of the nine", so the real indexes start at 1. Codes 5, 50 and -112
    // get 0 here although AnswerBandRow has rows for them.
    const int expected[][2] = {{1, 1},  {3, 2},  {7, 3}, {10, 4}, {14, 5}, {18, 6},  {21, 7},
                               {24, 8}, {28, 9}, {5, 0}, {50, 0}, {0, 0},  {-112, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(BandIndex(e[0]), e[1]) << e[0];
}

// Every code the archive uses has its row, as the record keeps its low
// byte (144 as -112); any other lands in "other". The per-record evaluation
// and the block evaluator put a spot in the same row.
TEST(BandTest, EveryCodeTheArchiveUsesLandsInItsRow) {
    const struct {
        int32_t code;
        int32_t metres; // 0: "other"
        const char* name;
    } cases[] = {
        {-1, 2200, "2200 m"}, {0, 630, "630 m"}, {1, 160, "160 m"}, {3, 80, "80 m"},
        {5, 60, "60 m"},      {7, 40, "40 m"},   {10, 30, "30 m"},  {14, 20, "20 m"},
        {18, 17, "17 m"},     {21, 15, "15 m"},  {24, 12, "12 m"},  {28, 10, "10 m"},
        {50, 6, "6 m"},       {70, 4, "4 m"},    {-112, 2, "2 m"},  {-80, 0, "other"}, // 432
        {16, 0, "other"},     {2, 0, "other"},   {127, 0, "other"}, {-128, 0, "other"},
    };
    const PathSettings s = StartupSettings('.');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const int row = AnswerBandRow(c.code);
        EXPECT_EQ(AnswerBandMetres(row), c.metres);
        EXPECT_EQ(AnswerBandName(row), c.name);
        EXPECT_EQ(row == kOtherBandRow, c.metres == 0);
        // The report's nine keep their band index as their row.
        if (BandIndex(c.code) != 0) {
            EXPECT_EQ(row, BandIndex(c.code));
        }
        // The margin is -20 - 37 + 60 = 3, the sum expected in both grids below.
        const SpotRecord r =
            MakeRecord(5, 13, "EM87bd", "JO11em", -20, 37, static_cast<int8_t>(c.code));
        PathGrid slow, fast;
        // One counter serves both evaluators, so it must end at 2, one match from each.
        int64_t matched = 0;
        EvaluateSpot(r, s, slow, matched);
        SpotEvaluator evaluator(s);
        StationTally stations;
        evaluator.evaluate(&r, 1, fast, matched, &stations);
        EXPECT_EQ(matched, 2);
        for (const PathGrid* grid : {&slow, &fast}) {
            EXPECT_EQ(grid->at(13, row).count, 1);
            EXPECT_EQ(grid->at(13, row).sum, 3);
            // spots() counts the nine report bands alone: a 60 m spot fills its cell and still
            // leaves this at 0.
            EXPECT_EQ(grid->spots(), BandIndex(c.code) != 0 ? 1 : 0);
        }
    }
}

// --bands: exactly the bands listed, drawn longest wavelength first.
TEST(BandTest, PictureBandLists) {
    // Joins the names in list order, so a wrong order or a repeated band shows in the text.
    const auto metres = [](const PictureBands& bands) {
        std::string out;
        for (const int row : bands)
            out += (out.empty() ? "" : ",") + AnswerBandName(row);
        return out;
    };
    EXPECT_EQ(metres(DefaultPictureBands()), "160 m,80 m,60 m,40 m,30 m,20 m,17 m,15 m,12 m,10 m");
    // Input order and repeats do not matter: "2,other,6,60,6" gives 60, 6, 2 and other, with 6
    // once. Entries are wavelengths spelt exactly, so the band code 5, the 0 that marks "other" in
    // the table above and "+60" are refused.
    const struct {
        const char* text;
        const char* shown; // null: refused
    } cases[] = {
        {"60,6,2", "60 m,6 m,2 m"},
        {"2,other,6,60,6", "60 m,6 m,2 m,other"},
        {"20", "20 m"},
        {"all",
         "2200 m,630 m,160 m,80 m,60 m,40 m,30 m,20 m,17 m,15 m,12 m,10 m,6 m,4 m,2 m,other"},
        {"", nullptr},
        {"60,", nullptr},
        {"5", nullptr},
        {"0", nullptr},
        {"60m", nullptr},
        {"ALL", nullptr},
        {"+60", nullptr},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<PictureBands> bands = ParsePictureBands(c.text, error);
        if (c.shown == nullptr) {
            EXPECT_FALSE(bands) << c.text;
            EXPECT_NE(error.find("is no band"), std::string::npos) << error;
        } else {
            // Ends the test on a refusal, because the next line dereferences the optional.
            ASSERT_TRUE(bands) << c.text << ": " << error;
            EXPECT_EQ(metres(*bands), c.shown);
        }
    }
}

TEST(EvaluateSpotTest, WorkedRecordsWithTheDefaultSettings) {
    const PathSettings s = StartupSettings('.');
    // EM87bc lies 300.6 km from its station and is outside the startup radius, while JO11 at 299.8
    // km is inside. Days 0, 32 and -100 fall outside the startup days. The JO11 record's margin is
    // -28 - 23 + 60 = 9.
    const struct {
        SpotRecord record;
        int band;       // index of the changed cell, 0 for none
        int64_t margin; // added to the cell's sum
        int64_t matched;
    } cases[] = {
        {MakeRecord(5, 13, "EM87bd", "JO11em", -20, 37, 14), 5, 3, 1},
        {MakeRecord(5, 13, "EM87bd", "JO11em", -20, 37, 5), AnswerBandRow(5), 3, 1},
        {MakeRecord(5, 13, "JO11em", "EM87bd", -20, 37, 14), 5, 3, 1},
        {MakeRecord(5, 13, "EM87bc", "JO11em", -20, 37, 14), 0, 0, 0},
        {MakeRecord(5, 13, "JO11", "EM87bd", -28, 23, 7), 3, 9, 1},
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
            for (int band = 1; band <= kAnswerBandCount; ++band) {
                // The loop starts at band 1, so a table entry of 0 equals no band and every cell
                // must then stay empty.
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
        // CommitRadius takes text, and its parsing must give back the very double the distance
        // comes to, or the first case fails.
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
        // A match needs one end in each region, so a single radius that falls short rules out both
        // directions.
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
    // Both regions now centre on EM89bt, so the spot fits in either direction and must still add
    // only one. Its margin is -5 - 30 + 60 = 25.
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
    // X lies beyond R, the last field letter, so neither coordinate can be worked out.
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
    // The grid has rows for hours 0 to 23 and the hour is a signed byte, so both ends need a
    // check. A skipped record does not count as matched either.
    for (int hour : {-1, 24, 127})
        EvaluateSpot(MakeRecord(5, static_cast<int8_t>(hour), "EM87bd", "JO11em", -20, 37, 14), s,
                     grid, matched);
    EXPECT_EQ(matched, 0);
}

TEST(EvaluateSpotTest, MarginDoesNotOverflowForExtremeThresholds) {
    PathSettings s = StartupSettings('.');
    // Negating the least 32-bit value overflows 32 bits, so the margin must be worked out in 64:
    // 302 + 2147483648.
    CommitThreshold(s, "-2147483648");
    PathGrid grid;
    int64_t matched = 0;
    EvaluateSpot(MakeRecord(5, 13, "EM87bd", "JO11em", 127, -128, 14), s, grid, matched);
    EXPECT_EQ(grid.at(13, 5).sum, 127 + 128 + 30 + 17 + 2147483648LL);
}

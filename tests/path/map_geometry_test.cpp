#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/locator.h"
#include "path/map_geometry.h"
#include "path/map_projection.h"
#include "path/matcher.h"
#include "support/test_records.h"

namespace {

// How far from the centre's longitude the drawn boundary's side `sign`
// (+1 east, -1 west) crosses latitude `lat`: read off the drawn lines as the
// picture draws them, straight between the samples.
std::optional<double> drawnOffsetAt(const RegionBoundary& boundary, GeoPoint centre, double lat,
                                    double sign) {
    for (const auto& edge : boundary.edges)
        for (std::size_t i = 1; i < edge.size(); ++i) {
            const GeoPoint& a = edge[i - 1];
            const GeoPoint& b = edge[i];
            if ((a.lon - centre.lon) * sign < 0 || (lat - a.lat) * (lat - b.lat) > 0 ||
                a.lat == b.lat)
                continue;
            const double lon = a.lon + (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat);
            return std::abs(lon - centre.lon);
        }
    return std::nullopt;
}

// Whether EvaluateSpot matches a spot heard at `rx` from region 2's centre,
// with region 1 of `km` around (centreLat, centreLon).
bool matched(const char* rx, double centreLat, double centreLon, double km) {
    PathSettings s = StartupSettings('.');
    s.stn1Lat = centreLat;
    s.stn1Lon = std::remainder(centreLon, 360.0);
    s.km1 = km;
    CommitLocator(s, Station::Two, "JJ55mm", '.');
    PathGrid grid;
    int64_t matches = 0;
    EvaluateSpot(MakeRecord(5, 12, rx, "JJ55mm", -10, 37, 14), s, grid, matches);
    return matches == 1;
}

} // namespace

// The region drawn is the region the matcher decides: a spot a hair inside
// the drawn boundary is matched, one a hair outside is not, on either side,
// near the poles, where the flat-earth degree of longitude is short, and
// where the boundary crosses the 180th meridian. The region is moved east
// or west so that the drawn boundary falls just beside the spot's locator.
TEST(RegionOutlineTest, TheDrawnBoundaryIsTheMatchersOwn) {
    const struct {
        const char* locator;
        double centreLat;
        double km;
    } cases[] = {
        {"JJ00aa", 0.0, 1000.0},   // the equator
        {"FN42ab", 45.0, 800.0},   // mid latitudes
        {"JR99xx", 80.0, 1500.0},  // 89.98 N, reaching more than 100 degrees of longitude
        {"JA00aa", -75.0, 1700.0}, // 89.98 S
        {"IQ50aa", 70.0, 1000.0},  // a wide radius at a high latitude
        {"AP00aa", 55.0, 1000.0},  // east of the centre: across the 180th meridian
        {"RP90xa", 55.0, 1000.0},  // west of the centre: across it the other way
        {"JJ00aa", 8.9, 1000.0},   // at the region's southern tip
    };
    // A thousandth of the half-width: a kilometre or less, far more than the
    // drawn lines' distance from the true boundary.
    constexpr double kHair = 1e-3;
    for (const auto& c : cases) {
        double lat = 0.0, lon = 0.0;
        ASSERT_TRUE(LocatorToLatLon(c.locator, lat, lon));
        for (const double sign : {1.0, -1.0}) {
            const GeoPoint centre{c.centreLat, 0.0};
            const auto offset = drawnOffsetAt(RegionOutline(centre, c.km), centre, lat, sign);
            ASSERT_TRUE(offset.has_value()) << c.locator << " " << sign;
            // The spot lies `offset` east (sign +1) of a centre at lon - offset.
            for (const double hair : {-kHair, kHair}) {
                const double centreLon = lon - sign * *offset * (1.0 + hair);
                EXPECT_EQ(matched(c.locator, c.centreLat, centreLon, c.km), hair < 0)
                    << c.locator << " centre " << c.centreLat << ", " << centreLon << " side "
                    << sign << " offset " << *offset;
            }
        }
    }
}

// Near a pole a wide region holds whole parallels. The outline then runs
// along the meridian opposite the centre, which the drawn lines leave out;
// a spot on such a parallel matches wherever the centre's longitude is.
TEST(RegionOutlineTest, AWholeParallelInsideHasNoDrawnBoundary) {
    const GeoPoint centre{86.0, 10.0};
    const RegionBoundary boundary = RegionOutline(centre, 1000.0);
    double lat = 0.0, lon = 0.0;
    ASSERT_TRUE(LocatorToLatLon("JR99xx", lat, lon));
    EXPECT_GE(RegionHalfWidth(centre.lat, 1000.0, lat), 180.0);
    EXPECT_FALSE(drawnOffsetAt(boundary, centre, lat, 1.0).has_value());
    for (const double centreLon : {-170.0, -30.0, 10.0, 100.0, 179.0})
        EXPECT_TRUE(matched("JR99xx", centre.lat, centreLon, 1000.0)) << centreLon;
    for (const auto& edge : boundary.edges)
        for (std::size_t i = 1; i < edge.size(); ++i)
            EXPECT_FALSE(std::abs(edge[i - 1].lon - centre.lon) >= 180.0 &&
                         std::abs(edge[i].lon - centre.lon) >= 180.0)
                << edge[i].lat;
}

// Length and bearings of the short path against published and exact values
// on a sphere of 6371 km.
TEST(ShortPathTest, LengthAndBearingsOfKnownPaths) {
    const struct {
        GeoPoint a, b;
        double km, bearing1, bearing2;
    } cases[] = {
        {{0, 0}, {0, 90}, 10007.543, 90.0, 270.0},   // a quarter of the equator
        {{0, 0}, {90, 0}, 10007.543, 0.0, 180.0},    // to the pole
        {{0, 179}, {0, -179}, 222.390, 90.0, 270.0}, // across the 180th meridian
        {{-30, 20}, {30, 20}, 6671.695, 0.0, 180.0}, // along a meridian
        // Los Angeles to New York (JFK), the aviation formulary's example:
        // 0.623585 rad, initial course 65.89 degrees.
        {{33.95, -118.4}, {40.0 + 38.0 / 60, -(73.0 + 47.0 / 60)}, 3972.858, 65.892, 273.858},
    };
    for (const auto& c : cases) {
        const ShortPath path = ShortPathBetween(c.a, c.b);
        EXPECT_NEAR(path.km, c.km, 0.001) << c.a.lat << "," << c.a.lon;
        EXPECT_NEAR(path.bearingFrom1, c.bearing1, 0.001) << c.a.lat << "," << c.a.lon;
        EXPECT_NEAR(path.bearingFrom2, c.bearing2, 0.001) << c.a.lat << "," << c.a.lon;
    }
    const ShortPath none = ShortPathBetween({50, 10}, {50, 10});
    EXPECT_EQ(none.km, 0.0);
}

// The line drawn runs from one end to the other, and across the 180th
// meridian stays one line: its longitudes never jump by a turn. Ends that
// are one point, or opposite each other, still give a line of points.
TEST(ShortPathTest, PointsRunEndToEndUnwrapped) {
    const auto points = ShortPathPoints({40, 170}, {45, -160}, 32);
    ASSERT_EQ(points.size(), 33u);
    EXPECT_NEAR(points.front().lat, 40.0, 1e-9);
    EXPECT_NEAR(points.back().lat, 45.0, 1e-9);
    EXPECT_NEAR(points.back().lon, 200.0, 1e-9);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(std::abs(points[i].lon - points[i - 1].lon), 5.0) << i;
    // Two points opposite each other, and one point twice.
    for (const auto& [a, b] : {std::pair{GeoPoint{0.5, 10}, GeoPoint{-0.5, -170}},
                               std::pair{GeoPoint{20, 30}, GeoPoint{20, 30}}})
        for (const GeoPoint& p : ShortPathPoints(a, b, 16)) {
            EXPECT_TRUE(std::isfinite(p.lat) && std::isfinite(p.lon)) << a.lat << "," << a.lon;
            EXPECT_LE(CentralAngle(p, b), CentralAngle(a, b) + 1e-9);
        }
}

// A click on the map finds the point drawn there, in both views.
TEST(MapProjectionTest, APixelLeadsBackToItsPoint) {
    PathSettings s = StartupSettings('.');
    for (const MapView view : {MapView::Path, MapView::World}) {
        const MapProjection map(s, view, 900, 600);
        for (const GeoPoint p : {GeoPoint{s.stn1Lat, s.stn1Lon}, GeoPoint{s.stn2Lat, s.stn2Lon},
                                 GeoPoint{60.0, -30.0}, GeoPoint{-20.0, 120.0}}) {
            double x = 0.0, y = 0.0;
            ASSERT_TRUE(map.toPixel(p, x, y));
            GeoPoint back;
            ASSERT_TRUE(map.toPoint(x, y, back));
            EXPECT_NEAR(back.lat, p.lat, 1e-9);
            EXPECT_NEAR(back.lon, p.lon, 1e-9);
        }
    }
    // The path view holds both regions.
    const MapProjection path(s, MapView::Path, 900, 600);
    for (const GeoPoint p : {GeoPoint{s.stn1Lat, s.stn1Lon}, GeoPoint{s.stn2Lat, s.stn2Lon}}) {
        double x = 0.0, y = 0.0;
        ASSERT_TRUE(path.toPixel(p, x, y));
        EXPECT_TRUE(x > 0 && x < 900 && y > 0 && y < 600) << x << "," << y;
    }
    GeoPoint off;
    EXPECT_FALSE(MapProjection(s, MapView::World, 900, 450).toPoint(-5, 10, off));
}

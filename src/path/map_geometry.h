#pragma once

#include <vector>

// The geometry a map of a path needs: the great circle between the two
// centres and the regions' boundaries exactly as the matcher decides them.
// Degrees throughout, north and east positive.

struct GeoPoint {
    double lat = 0.0;
    double lon = 0.0;
};

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double Radians(double degrees) {
    return degrees * kPi / 180.0;
}
inline constexpr double Degrees(double radians) {
    return radians * 180.0 / kPi;
}

// Whether a point is on the Earth: a locator that does not decode leaves
// NO_POSITION (999) in the settings, which no map can place.
inline bool OnEarth(GeoPoint p) {
    return p.lat >= -90.0 && p.lat <= 90.0 && p.lon >= -180.0 && p.lon <= 180.0;
}

// The mean Earth radius the map's distances are measured with.
inline constexpr double kEarthRadiusKm = 6371.0;

// The short path between two points: its length along the great circle and
// the initial bearing from each end to the other (0..360, clockwise from
// north). Two equal points give 0 km and bearings of 0.
struct ShortPath {
    double km = 0.0;
    double bearingFrom1 = 0.0;
    double bearingFrom2 = 0.0;
};
ShortPath ShortPathBetween(GeoPoint a, GeoPoint b);

// The angle in radians between two points seen from the Earth's centre.
double CentralAngle(GeoPoint a, GeoPoint b);
// The initial bearing from `a` to `b` in degrees, 0..360.
double InitialBearing(GeoPoint a, GeoPoint b);

// The point `angle` radians from `from` along the initial `bearing` (degrees),
// its longitude within -180..180.
GeoPoint Destination(GeoPoint from, double bearing, double angle);

// `segments` + 1 points along the short path from `a` to `b`, their
// longitudes unwrapped (each within 180 degrees of the one before), so that a
// path across the 180th meridian stays one line.
std::vector<GeoPoint> ShortPathPoints(GeoPoint a, GeoPoint b, int segments);

// How far east and west of the centre, in degrees of longitude, a region of
// `km` around a centre at `centreLat` reaches at latitude `lat`, by the
// matcher's flat-earth distance (ApproxDistanceKm): negative where the
// latitude is out of its reach, 180 or more where the whole parallel lies
// inside it.
double RegionHalfWidth(double centreLat, double km, double lat);

// A region's boundary. `ring` is the closed outline to fill: up the east
// side from the southernmost latitude, down the west side, longitudes
// unwrapped around the centre's (within 180 degrees of it, so across the
// 180th meridian they run past +-180). Where a whole parallel is inside, the
// ring runs along the meridian opposite the centre; `edges` is the ring
// without those runs and without the parallel at a pole, the lines to draw.
struct RegionBoundary {
    std::vector<GeoPoint> ring;
    std::vector<std::vector<GeoPoint>> edges;
};
// `samples` latitudes per side, spaced as on a circle's outline so that the
// steep ends in the north and south are sampled as finely as the sides.
RegionBoundary RegionOutline(GeoPoint centre, double km, int samples = 720);

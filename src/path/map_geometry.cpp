#include "path/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kKmPerDegree = 111.0; // the matcher's, for the regions

double compassBearing(double degreesAny) {
    double bearing = std::fmod(degreesAny, 360.0);
    if (bearing < 0.0)
        bearing += 360.0;
    return bearing;
}

} // namespace

double CentralAngle(GeoPoint a, GeoPoint b) {
    // Haversine: exact enough for points a metre apart as for antipodes.
    const double dLat = Radians(b.lat - a.lat);
    const double dLon = Radians(b.lon - a.lon);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(Radians(a.lat)) * std::cos(Radians(b.lat)) * std::sin(dLon / 2) *
                         std::sin(dLon / 2);
    return 2.0 * std::atan2(std::sqrt(h), std::sqrt(std::max(0.0, 1.0 - h)));
}

double InitialBearing(GeoPoint a, GeoPoint b) {
    const double latA = Radians(a.lat);
    const double latB = Radians(b.lat);
    const double dLon = Radians(b.lon - a.lon);
    const double y = std::sin(dLon) * std::cos(latB);
    const double x =
        std::cos(latA) * std::sin(latB) - std::sin(latA) * std::cos(latB) * std::cos(dLon);
    if (y == 0.0 && x == 0.0)
        return 0.0;
    return compassBearing(Degrees(std::atan2(y, x)));
}

ShortPath ShortPathBetween(GeoPoint a, GeoPoint b) {
    ShortPath path;
    path.km = CentralAngle(a, b) * kEarthRadiusKm;
    if (path.km == 0.0)
        return path;
    path.bearingFrom1 = InitialBearing(a, b);
    path.bearingFrom2 = InitialBearing(b, a);
    return path;
}

GeoPoint Destination(GeoPoint from, double bearing, double angle) {
    const double lat1 = Radians(from.lat);
    const double course = Radians(bearing);
    const double lat2 = std::asin(std::clamp(
        std::sin(lat1) * std::cos(angle) + std::cos(lat1) * std::sin(angle) * std::cos(course),
        -1.0, 1.0));
    const double dLon = std::atan2(std::sin(course) * std::sin(angle) * std::cos(lat1),
                                   std::cos(angle) - std::sin(lat1) * std::sin(lat2));
    return {Degrees(lat2), std::remainder(from.lon + Degrees(dLon), 360.0)};
}

std::vector<GeoPoint> ShortPathPoints(GeoPoint a, GeoPoint b, int segments) {
    // Along the initial bearing, which stays defined (north) where the two
    // points are one or opposite each other and every great circle is short.
    const double angle = CentralAngle(a, b);
    const double bearing = InitialBearing(a, b);
    std::vector<GeoPoint> points;
    for (int i = 0; i <= segments; ++i) {
        GeoPoint p = Destination(a, bearing, angle * i / segments);
        if (!points.empty())
            p.lon += 360.0 * std::round((points.back().lon - p.lon) / 360.0);
        points.push_back(p);
    }
    return points;
}

double RegionHalfWidth(double centreLat, double km, double lat) {
    const double northSouth = (centreLat - lat) * kKmPerDegree;
    const double eastWestSquared = km * km - northSouth * northSouth;
    if (eastWestSquared < 0.0)
        return -1.0;
    // The matcher's degree of longitude: 111 km times the cosine of the mean
    // latitude, which is 0 only with both points at a pole.
    const double perDegree = kKmPerDegree * std::cos(Radians(centreLat + lat) / 2.0);
    const double eastWest = std::sqrt(eastWestSquared);
    if (perDegree <= 0.0 || eastWest >= 180.0 * perDegree)
        return 180.0;
    return eastWest / perDegree;
}

RegionBoundary RegionOutline(GeoPoint centre, double km, int samples) {
    const double reach = km / kKmPerDegree;
    // The latitudes as the outline of a circle spaces them, cut at the poles.
    const double lowest = std::asin(std::max(-1.0, (-90.0 - centre.lat) / reach));
    const double highest = std::asin(std::min(1.0, (90.0 - centre.lat) / reach));
    struct Side {
        double lat, width;
    };
    std::vector<Side> sides;
    for (int i = 0; i <= samples; ++i) {
        const double phi = lowest + (highest - lowest) * i / samples;
        double lat = centre.lat + reach * std::sin(phi);
        if (i == 0)
            lat = std::max(-90.0, centre.lat - reach);
        if (i == samples)
            lat = std::min(90.0, centre.lat + reach);
        // Rounding may leave a sample a hair beyond the reach: it is its end.
        sides.push_back({lat, std::max(0.0, RegionHalfWidth(centre.lat, km, lat))});
    }

    RegionBoundary boundary;
    auto edgePoint = [&](const Side& side, double sign) {
        return GeoPoint{side.lat, centre.lon + sign * std::min(side.width, 180.0)};
    };
    for (const Side& side : sides)
        boundary.ring.push_back(edgePoint(side, 1.0));
    for (auto side = sides.rbegin(); side != sides.rend(); ++side)
        boundary.ring.push_back(edgePoint(*side, -1.0));

    // Each side's runs of segments, less those between two samples on the
    // opposite meridian: there the region holds the whole parallel.
    for (const double sign : {1.0, -1.0}) {
        std::vector<GeoPoint> run;
        for (std::size_t i = 1; i < sides.size(); ++i) {
            if (sides[i - 1].width >= 180.0 && sides[i].width >= 180.0) {
                if (!run.empty())
                    boundary.edges.push_back(std::move(run));
                run.clear();
                continue;
            }
            if (run.empty())
                run.push_back(edgePoint(sides[i - 1], sign));
            run.push_back(edgePoint(sides[i], sign));
        }
        if (!run.empty())
            boundary.edges.push_back(std::move(run));
    }
    return boundary;
}

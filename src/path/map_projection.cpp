/*
 * Fits a map to two regions and converts between degrees and pixels. The constructor settles
 * centre, scale and middle once; toPixel and toPoint then only read them and undo each other. In
 * the path view both go through a plane of kilometres around the centre, while the world view
 * scales degrees directly.
 */
#include "path/map_projection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Room around the path's extent, as a share of it on each side.
constexpr double kPadding = 0.08;

} // namespace

MapProjection::MapProjection(const PathSettings& s, MapView view, double width, double height)
    : view_(view), width_(width), height_(height) {
    const GeoPoint centre1{s.stn1Lat, s.stn1Lon};
    const GeoPoint centre2{s.stn2Lat, s.stn2Lon};
    centre_ = OnEarth(centre1) ? centre1 : OnEarth(centre2) ? centre2 : GeoPoint{};
    if (view_ == MapView::World) {
        scale_ = std::min(width_ / 360.0, height_ / 180.0);
        return;
    }
    // The box starts at the plane's origin, so the centre lies inside it even when no point is
    // included. toPlane measures from centre_, which must therefore be set first.
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;
    auto include = [&](GeoPoint p) {
        double x = 0.0, y = 0.0;
        toPlane(p, x, y);
        west = std::min(west, x);
        east = std::max(east, x);
        south = std::min(south, y);
        north = std::max(north, y);
    };
    if (OnEarth(centre1) && OnEarth(centre2))
        for (const GeoPoint& p : ShortPathPoints(centre1, centre2, 64))
            include(p);
    for (const auto& [centre, km] : {std::pair{centre1, s.km1}, std::pair{centre2, s.km2}})
        if (OnEarth(centre))
            for (const GeoPoint& p : RegionOutline(centre, km, 90).ring)
                include(p);
    // The minimum applies before the padding, so a tiny path still gets 1500 * 1.16 = 1740 km.
    const double spanEast = std::max(east - west, kMinimumSpanKm) * (1 + 2 * kPadding);
    const double spanNorth = std::max(north - south, kMinimumSpanKm) * (1 + 2 * kPadding);
    scale_ = std::min(width_ / spanEast, height_ / spanNorth);
    middleEast_ = (west + east) / 2;
    middleNorth_ = (south + north) / 2;
}

void MapProjection::toPlane(GeoPoint p, double& east, double& north) const {
    const double distance = CentralAngle(centre_, p) * kEarthRadiusKm;
    const double bearing = Radians(InitialBearing(centre_, p));
    east = distance * std::sin(bearing);
    north = distance * std::cos(bearing);
}

// The limit of 0.97 pi leaves out the last 5.4 degrees before the antipode; x and y are then not
// written.
bool MapProjection::toPixel(GeoPoint p, double& x, double& y) const {
    if (view_ == MapView::World) {
        x = width_ / 2 + p.lon * scale_;
        y = height_ / 2 - p.lat * scale_;
        return true;
    }
    // Near the antipode a step of a kilometre turns the direction round.
    if (CentralAngle(centre_, p) > kPi * 0.97)
        return false;
    double east = 0.0, north = 0.0;
    toPlane(p, east, north);
    x = width_ / 2 + (east - middleEast_) * scale_;
    y = height_ / 2 - (north - middleNorth_) * scale_;
    return true;
}

bool MapProjection::toPoint(double x, double y, GeoPoint& p) const {
    if (view_ == MapView::World) {
        p.lon = (x - width_ / 2) / scale_;
        p.lat = (height_ / 2 - y) / scale_;
        return std::abs(p.lon) <= 180.0 && std::abs(p.lat) <= 90.0;
    }
    const double east = (x - width_ / 2) / scale_ + middleEast_;
    const double north = (height_ / 2 - y) / scale_ + middleNorth_;
    // An angle beyond pi would lie past the antipode. Below, atan2 takes east first, so the
    // bearing runs clockwise from north: east 1, north 0 gives 90 degrees.
    const double angle = std::hypot(east, north) / kEarthRadiusKm;
    if (angle > kPi)
        return false;
    // The point at that distance and bearing from the centre.
    p = Destination(centre_, Degrees(std::atan2(east, north)), angle);
    return true;
}

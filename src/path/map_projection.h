#pragma once

#include "core/settings.h"
#include "path/map_geometry.h"

// The two views of a path's map: an azimuthal equidistant map centred on
// region 1 and zoomed to the path, where every straight line from the centre
// is a great circle and its distances true; or the whole world,
// equirectangular, longitude 0 in the middle.
enum class MapView { Path, World };

// Where points of the Earth fall on a map area of `width` by `height`
// pixels (y downwards), and back.
class MapProjection {
public:
    // The view of the settings' path: for MapView::Path both regions and the
    // short path between their centres, with room around them; at least
    // kMinimumSpanKm across. A centre that is not on the Earth (a locator
    // that does not decode) is left out; the view is then centred on the
    // other, or on 0 N 0 E.
    MapProjection(const PathSettings& s, MapView view, double width, double height);

    static constexpr double kMinimumSpanKm = 1500.0;

    MapView view() const { return view_; }
    double width() const { return width_; }
    double height() const { return height_; }

    // The pixel of a point; false where none is meaningful (the point
    // opposite region 1's centre, which the path view spreads into a circle).
    bool toPixel(GeoPoint p, double& x, double& y) const;
    // The point under a pixel; false off the Earth.
    bool toPoint(double x, double y, GeoPoint& p) const;
    // Pixels per degree of longitude in the world view, where the map's
    // lines are drawn again 360 degrees east and west for those that cross
    // its edge; 0 in the path view.
    double worldPixelsPerDegree() const { return view_ == MapView::World ? scale_ : 0.0; }

private:
    // The path view's plane: km east and north of the centre.
    void toPlane(GeoPoint p, double& east, double& north) const;

    MapView view_;
    double width_, height_;
    GeoPoint centre_;                             // of the path view
    double scale_ = 1.0;                          // pixels per km (path) or per degree (world)
    double middleEast_ = 0.0, middleNorth_ = 0.0; // the plane's point in the middle
};

#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include "core/settings.h"
#include "path/map_geometry.h"
#include "path/map_projection.h"
#include "path/stations.h"

class QPainter;

// The map of a path: coastlines, the Maidenhead fields, both regions as the
// matcher decides them, the short path between their centres with its
// length and bearings, and the answer's stations, a dot per locator sized by
// its spots (transmitters red triangles, receivers blue circles). The path
// view is an azimuthal equidistant map centred on region 1 and zoomed to the
// path; the world view shows the whole Earth. One drawing serves the screen,
// PNG and SVG.
class MapPicture {
public:
    // `title` heads the picture (the path, the period, the source, as the
    // caller names them).
    MapPicture(const PathSettings& settings, const Stations& stations, QString title,
               MapView view = MapView::Path);
    // The same on a projection of the caller's (the window keeps the map
    // still while a drag changes a radius); its size must be mapArea(view).
    MapPicture(const PathSettings& settings, const Stations& stations, QString title,
               const MapProjection& projection);
    static QSize size(MapView view);
    // The map's size within the picture of that view.
    static QSize mapArea(MapView view);
    const MapProjection& projection() const { return projection_; }

    // The world view is lower: the Earth is twice as wide as high.
    QSize size() const;
    // The map's area within the picture.
    QRect mapRect() const;

    // The point of the Earth under `pixel` of the picture; false off the
    // map or the Earth.
    bool pointAt(QPointF pixel, GeoPoint& point) const;
    // Where a point of the Earth is drawn in the picture; none where the
    // view has no place for it.
    std::optional<QPointF> pixelOf(GeoPoint point) const;

    QString title() const { return title_; }
    const Stations& stations() const { return stations_; }
    // The short path between the centres: "Short path 6,520 km, bearing 49° from
    // EM89bt, 292° from JN18eu".
    QString pathText() const;

    void paint(QPainter& painter) const;
    QImage image() const;
    QByteArray png() const;
    QByteArray svg() const;

private:
    void paintFields(QPainter& painter) const;
    void paintEarth(QPainter& painter) const;
    void paintRegion(QPainter& painter, GeoPoint centre, double km, const QColor& colour) const;
    void paintPath(QPainter& painter) const;
    void paintStations(QPainter& painter) const;
    void paintLegend(QPainter& painter) const;
    // A line through `points`, broken where a point has no pixel, drawn again
    // 360 degrees east and west in the world view.
    void paintLine(QPainter& painter, const std::vector<GeoPoint>& points,
                   bool closed = false) const;

    PathSettings settings_;
    Stations stations_;
    QString title_;
    MapProjection projection_;
};

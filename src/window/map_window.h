#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QWidget>

#include "core/settings.h"
#include "path/map_geometry.h"
#include "path/stations.h"
#include "picture/map_picture.h"
#include "window/window_services.h"

class QCheckBox;
class QLabel;
class QPushButton;

// What the map asks of the main window's fields: a locator or a radius as
// text, to be put into the field of `station` and committed by the field's
// own rule as if typed and left.
struct MapPicks {
    std::function<void(Station station, const std::string& locator)> locator;
    std::function<void(Station station, const std::string& km)> radius;
};

// The map itself: the path's MapPicture scaled to the widget. A click picks
// Loc1, a right click or a Shift-click Loc2; a drag from a point sets the
// radius of region 1 (with the right button or Shift, region 2) to the
// matcher's distance from its centre to the pointer, so that the drawn
// boundary follows the pointer; the wheel steps region 1's radius (Shift:
// region 2's) by 25 km a notch. Every value goes through the fields' rules.
class MapCanvas : public QWidget {
    Q_OBJECT

public:
    MapCanvas(const PathSettings& settings, MapPicks picks, QWidget* parent);

    void setView(MapView view);
    // The stations of a scan of the path `scanned` and the words that name
    // its period and source; drawn, its period named in the title, while
    // the fields keep that path and those days.
    void setStations(const Stations& stations, const PathSettings& scanned,
                     const std::string& scope);
    // The settings changed: draw again.
    void refresh();

    const MapPicture& picture() const { return *picture_; }
    // The point of the Earth under a point of the widget; none off the map.
    std::optional<GeoPoint> pointAt(QPointF widgetPoint) const;
    // Where a point of the Earth is drawn in the widget; none where it is
    // not on the map.
    std::optional<QPointF> widgetPointOf(GeoPoint point) const;

    static constexpr double kWheelStepKm = 25.0;

signals:
    // The pointer is over `point` of the map, or left it (none).
    void hovered(std::optional<GeoPoint> point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The picture's rectangle in the widget: scaled to fit, its shape kept.
    QRectF pictureArea() const;
    void pickRadius(Station station, double km);

    const PathSettings& settings_;
    MapPicks picks_;
    MapView view_ = MapView::Path;
    Stations stations_;
    PathSettings scanned_; // the path and days the stations are of
    std::string scope_;    // their period and source
    std::unique_ptr<MapPicture> picture_;
    // While a drag changes a radius the map stands still under the pointer,
    // which a zoom to the growing region would otherwise pull along.
    std::optional<MapProjection> still_;
    QImage drawn_; // the picture at the widget's size, drawn once per change
    // The press that may become a drag, and the region it is for.
    std::optional<QPointF> pressedAt_;
    Station pressedFor_ = Station::One;
    bool dragging_ = false;
};

// The map window: the main window's path on the map, regions picked by
// clicking, the whole world one tick away, the picture saved as PNG or SVG.
// One instance belongs to the main window; Escape or closing hides it.
class MapWindow : public QWidget {
    Q_OBJECT

public:
    MapWindow(WindowServices services, const PathSettings& settings, MapPicks picks,
              QWidget* mainForm);

    // Shows the window beside the main window (where the user left it, when
    // it is open already), in front.
    void showMap();
    // The main window's settings changed: the map follows them.
    void refresh();
    // The stations of the last scan's answer (see MapCanvas::setStations).
    void setStations(const Stations& stations, const PathSettings& scanned,
                     const std::string& scope);

    MapCanvas* canvas;
    QCheckBox* worldBox; // "Whole world"
    QLabel* status;      // what a click does, the point under the pointer
    QPushButton* saveButton;
    QPushButton* closeButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showHovered(std::optional<GeoPoint> point);

    WindowServices services_;
    const PathSettings& settings_;
};

/*
 * Draws the path's map scaled to its widget and turns pointer and wheel input into locator and
 * radius text. The canvas never writes the settings: a pick goes out through the MapPicks
 * callbacks, and the map catches up when refresh() reads the shared settings again. refresh()
 * builds a new picture and drops the cached image, which the next paint event renders at the
 * widget's size. Mouse positions pass through the same scaling backwards to become points of the
 * Earth. The window around the canvas adds the view switch, the status line and saving.
 */
#include "window/map_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/convert.h"
#include "core/locator.h"
#include "path/answer_scope.h"
#include "path/matcher.h"
#include "picture/picture_file.h"
#include "window/screen_fit.h"
#include "window/screen_placement.h"

namespace {

// The picture at two thirds of its size shows the fields' labels still; the
// window may shrink to that, and the map with it.
constexpr QSize kMapWanted(1000, 860);
constexpr QSize kMapLeast(560, 480);

Station stationOf(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    return button == Qt::RightButton || (modifiers & Qt::ShiftModifier) ? Station::Two
                                                                        : Station::One;
}

// The sign becomes a letter, so latitude -33.5 and longitude 151.25 end as "33.50°S 151.25°E";
// zero counts as N and E.
QString pointText(GeoPoint p) {
    return QStringLiteral("%1  %2\u00b0%3 %4\u00b0%5")
        .arg(QString::fromLatin1(PointToLocator(p.lat, p.lon)))
        .arg(std::abs(p.lat), 0, 'f', 2)
        .arg(p.lat < 0 ? QLatin1Char('S') : QLatin1Char('N'))
        .arg(std::abs(p.lon), 0, 'f', 2)
        .arg(p.lon < 0 ? QLatin1Char('W') : QLatin1Char('E'));
}

const QString kHowTo =
    QStringLiteral("Click: Loc1, right or Shift-click: Loc2; drag or wheel: radius (Shift: 2)");

} // namespace

// `settings` is kept by reference and must outlive the canvas. The closing refresh() creates
// picture_, which the size and point methods dereference without a check.
MapCanvas::MapCanvas(const PathSettings& settings, MapPicks picks, QWidget* parent)
    : QWidget(parent), settings_(settings), picks_(std::move(picks)) {
    setObjectName(QStringLiteral("mapCanvas"));
    // Without tracking, move events come only while a button is held, and hovered() would miss
    // plain pointer movement.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setMinimumSize(MapPicture::size(MapView::Path) / 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    refresh();
}

// During a drag the frozen projection takes precedence in refresh(), so a view chosen then appears
// once the button is released.
void MapCanvas::setView(MapView view) {
    view_ = view;
    refresh();
}

void MapCanvas::setStations(const Stations& stations, const PathSettings& scanned,
                            const std::string& scope) {
    stations_ = stations;
    scanned_ = scanned;
    scope_ = scope;
    refresh();
}

namespace {

// Whether the stations of a scan of `scanned` belong to the path and days of
// `now`: a locator or radius since changed makes them another path's.
bool samePath(const PathSettings& now, const PathSettings& scanned) {
    return now.stn1Lat == scanned.stn1Lat && now.stn1Lon == scanned.stn1Lon &&
           now.km1 == scanned.km1 && now.stn2Lat == scanned.stn2Lat &&
           now.stn2Lon == scanned.stn2Lon && now.km2 == scanned.km2 && now.daylo == scanned.daylo &&
           now.dayhi == scanned.dayhi;
}

} // namespace

void MapCanvas::refresh() {
    // An empty scope means that no scan has been handed over. The stations are kept when the path
    // differs, so they show again if the fields return to the scanned path and days.
    const bool scanned = !scope_.empty() && samePath(settings_, scanned_);
    const Stations shown = scanned ? stations_ : Stations{};
    const QString title =
        QString::fromLatin1(PathText(settings_) + (scanned ? ", " + scope_ : std::string()));
    picture_ = still_ ? std::make_unique<MapPicture>(settings_, shown, title, *still_)
                      : std::make_unique<MapPicture>(settings_, shown, title, view_);
    // paintEvent() redraws only when the size differs, so a new picture of the same size would
    // stay unseen if the old image were kept.
    drawn_ = QImage();
    update();
}

// The smaller of the two ratios fits the whole picture, and the spare room is split evenly. A
// picture of 800 x 600 in a widget of 1000 x 600 has scale 1 and a margin of 100 at the left and
// right.
QRectF MapCanvas::pictureArea() const {
    const QSizeF whole = picture_->size();
    const double scale = std::min(width() / whole.width(), height() / whole.height());
    const QSizeF shown = whole * scale;
    return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

// The inverse of widgetPointOf(): the margin is taken off before dividing by the scale. Both must
// use the same pictureArea(), or picks would miss what is drawn.
std::optional<GeoPoint> MapCanvas::pointAt(QPointF widgetPoint) const {
    const QRectF area = pictureArea();
    const double scale = area.width() / picture_->size().width();
    GeoPoint point;
    if (!picture_->pointAt((widgetPoint - area.topLeft()) / scale, point))
        return std::nullopt;
    return point;
}

std::optional<QPointF> MapCanvas::widgetPointOf(GeoPoint point) const {
    const QRectF area = pictureArea();
    const double scale = area.width() / picture_->size().width();
    const std::optional<QPointF> pixel = picture_->pixelOf(point);
    if (!pixel)
        return std::nullopt;
    return area.topLeft() + *pixel * scale;
}

void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRectF area = pictureArea();
    const qreal ratio = devicePixelRatioF();
    // Counted in device pixels to stay sharp on dense screens: an area of 800 x 600 at ratio 1.5
    // needs 1200 x 900. A move to a screen of another ratio changes this size and so redraws as
    // well.
    const QSize pixels = (area.size() * ratio).toSize();
    if (drawn_.size() != pixels) {
        drawn_ = QImage(pixels, QImage::Format_RGB32);
        drawn_.setDevicePixelRatio(ratio);
        QPainter onImage(&drawn_);
        // The image's device pixel ratio is already set, so the painter works in widget units and
        // this scale only has to bring the picture's units to those.
        onImage.scale(area.width() / picture_->size().width(),
                      area.height() / picture_->size().height());
        picture_->paint(onImage);
    }
    painter.drawImage(area.topLeft(), drawn_);
}

void MapCanvas::resizeEvent(QResizeEvent* event) {
    drawn_ = QImage();
    QWidget::resizeEvent(event);
}

void MapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return QWidget::mousePressEvent(event);
    pressedAt_ = event->position();
    pressedFor_ = stationOf(event->button(), event->modifiers());
    dragging_ = false;
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<GeoPoint> point = pointAt(event->position());
    emit hovered(point);
    if (!pressedAt_ || !point)
        return;
    // Small movements still count as a click. Once a drag has begun the test is skipped, so the
    // pointer may come back near the press and keep setting the radius.
    if (!dragging_ &&
        (event->position() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Frozen before the first radius is sent, since the refresh that follows from it would
    // otherwise zoom the map already.
    if (!dragging_)
        still_ = picture_->projection();
    dragging_ = true;
    // The matcher's own distance, so that the boundary passes the pointer.
    const bool one = pressedFor_ == Station::One;
    // Measured from the region's centre in the settings, not from where the button went down, so a
    // drag may start anywhere on the map.
    pickRadius(pressedFor_, ApproxDistanceKm(one ? settings_.stn1Lat : settings_.stn2Lat,
                                             one ? settings_.stn1Lon : settings_.stn2Lon,
                                             point->lat, point->lon));
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedAt_)
        return QWidget::mouseReleaseEvent(event);
    const bool click = !dragging_;
    const Station station = pressedFor_;
    pressedAt_.reset();
    dragging_ = false;
    if (!click) {
        // Must come before refresh(), which would otherwise draw with the frozen projection again.
        still_.reset();
        refresh(); // zoomed to the path again
        return;
    }
    // The click counts where the button is released; off the map it picks nothing.
    if (const std::optional<GeoPoint> point = pointAt(event->position()))
        picks_.locator(station, PointToLocator(point->lat, point->lon));
}

void MapCanvas::wheelEvent(QWheelEvent* event) {
    // With Shift held some desktops turn the wheel sideways.
    const QPoint delta = event->angleDelta();
    // A wheel notch is 120 units. Integer division gives 2 for 240, -1 for -120 and 0 for 60; a
    // zero is left to the base class.
    const int notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (notches == 0)
        return QWidget::wheelEvent(event);
    const Station station = event->modifiers() & Qt::ShiftModifier ? Station::Two : Station::One;
    const double km = station == Station::One ? settings_.km1 : settings_.km2;
    // May go below zero: 10 km and one notch back give -15, which pickRadius() raises to 0.
    pickRadius(station, km + notches * kWheelStepKm);
    event->accept();
}

void MapCanvas::leaveEvent(QEvent* event) {
    emit hovered(std::nullopt);
    QWidget::leaveEvent(event);
}

// Whole kilometres, as a user would type them; the field's rule clamps.
void MapCanvas::pickRadius(Station station, double km) {
    const char sep = UserDecimalSeparator();
    picks_.radius(station, RealToText(std::round(std::max(km, 0.0)), sep));
}

// A window of its own that belongs to the main window: it never keeps the
// program running once the main window is closed.
MapWindow::MapWindow(WindowServices services, const PathSettings& settings, MapPicks picks,
                     QWidget* mainForm)
    : QWidget(mainForm, Qt::Window), services_(std::move(services)), settings_(settings) {
    setWindowTitle(QStringLiteral("spotlane map"));
    setAttribute(Qt::WA_QuitOnClose, false);
    KeepOnScreen(this);

    canvas = new MapCanvas(settings, std::move(picks), this);
    worldBox = new QCheckBox(QStringLiteral("Whole world"), this);
    worldBox->setObjectName(QStringLiteral("worldBox"));
    worldBox->setToolTip(QStringLiteral("The whole world instead of the path (W)"));
    worldBox->setShortcut(QKeySequence(Qt::Key_W));
    status = new QLabel(kHowTo, this);
    status->setObjectName(QStringLiteral("mapStatus"));
    // A long line must not widen the window beyond a small screen.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    saveButton = new QPushButton(QStringLiteral("Save picture..."), this);
    saveButton->setObjectName(QStringLiteral("saveMapButton"));
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeMapButton"));

    auto* row = new QHBoxLayout;
    row->addWidget(worldBox);
    row->addWidget(status, 1);
    row->addWidget(saveButton);
    row->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(canvas, 1);
    layout->addLayout(row);

    connect(worldBox, &QCheckBox::toggled, this,
            [this](bool world) { canvas->setView(world ? MapView::World : MapView::Path); });
    connect(canvas, &MapCanvas::hovered, this, &MapWindow::showHovered);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The picture is fetched when the callback runs, since each refresh replaces the object and a
    // reference taken here would dangle.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        SavePictureAs(services_, this,
                      [this](const std::string& path) { SavePicture(canvas->picture(), path); });
    });
}

void MapWindow::showMap() {
    if (!isVisible()) {
        QWidget* mainForm = parentWidget();
        // Before the first showing the frame is not known yet: the main
        // window's is the best guess.
        const QSize frameExtra = mainForm->frameGeometry().size() - mainForm->size();
        // Placement reckons with whole frames, while resize() takes the size without the frame and
        // move() the frame's corner. Hence the extra is added here and taken off again below.
        const QRect frame =
            PlaceBeside(mainForm->frameGeometry(), kMapWanted + frameExtra, kMapLeast + frameExtra,
                        mainForm->screen()->availableGeometry());
        resize(frame.size() - frameExtra);
        move(frame.topLeft());
        canvas->refresh();
    }
    show();
    raise();
    activateWindow();
}

void MapWindow::refresh() {
    canvas->refresh();
}

void MapWindow::setStations(const Stations& stations, const PathSettings& scanned,
                            const std::string& scope) {
    canvas->setStations(stations, scanned, scope);
}

void MapWindow::showHovered(std::optional<GeoPoint> point) {
    status->setText(point ? pointText(*point) + QStringLiteral("    ") + kHowTo : kHowTo);
}

void MapWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

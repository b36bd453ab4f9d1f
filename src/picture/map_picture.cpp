/*
 * Draws the two regions of a path, the stations heard between them and the short path on a map,
 * with a title above and a legend below. The projection turns places into pixels counted from the
 * map's own corner; paint moves the painter there and clips to the map while the earth, regions,
 * stations and path are drawn, then goes back to picture coordinates for the frame and the legend.
 * A place can have no pixel, so each step that projects one checks the result. In the world view,
 * lines that run off one side are drawn again a full turn away.
 */
#include "picture/map_picture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QLocale>
#include <QPainter>
#include <QPolygonF>

#include "core/locator.h"
#include "picture/coastline_data.h"
#include "picture/drawing.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kMargin = 12;
constexpr int kTitleHeight = 44;
constexpr int kLegendHeight = 40;

constexpr QRgb kBackground = 0xffffff;
constexpr QRgb kInk = 0x202020;
constexpr QRgb kSea = 0xd4e4f2;
constexpr QRgb kLand = 0xeee7d0;
constexpr QRgb kCoast = 0x4a5a48;
constexpr QRgb kField = 0xa8b4c0;
constexpr QRgb kRegion1 = 0xe08a00;
constexpr QRgb kRegion2 = 0x7a3fb0;
constexpr QRgb kPath = 0xb01818;
constexpr QRgb kTx = 0xd02a1a;
constexpr QRgb kRx = 0x1a5ad0;

// The shores' points closer than this (in pixels, across plus down) to the
// last one kept are left out: of their 100000 points most lie closer
// together than that on a map of the world.
constexpr double kCoastStep = 0.8;

// A station's dot radius: by the square root of its share of the busiest
// count, so that its area grows with its spots.
constexpr double kSmallestDot = 2.5;
constexpr double kLargestDot = 10.0;

// QColor ignores the alpha byte of a QRgb, so opacity is set apart: 0 is clear and 255 solid.
QColor translucent(QRgb rgb, int alpha) {
    QColor colour(rgb);
    colour.setAlpha(alpha);
    return colour;
}

// Whether a ring, its inside on its left as the table keeps it, still has
// it there: in pixels (y downwards) it then runs clockwise.
bool keepsItsInside(const QPolygonF& ring) {
    // Sums twice the signed area. For (0, 0), (0, 10), (10, 0) the terms are 0, -100 and 0, so the
    // ring passes. An empty ring or one without area gives 0 and fails.
    double area = 0.0;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        const QPointF& a = ring[i];
        // The remainder joins the last point back to the first, which closes the ring.
        const QPointF& b = ring[(i + 1) % ring.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area < 0.0;
}

QString locatorText(const std::string& locator) {
    // Characters that XML forbids, as a damaged record may hold, are left out.
    QString text = Latin1Text(locator);
    // This also takes out tabs and line breaks, which XML allows, so the text stays on one line.
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

} // namespace

// The projection has to match the map area of the chosen view. mapArea is static, so it can be
// asked before the object exists.
MapPicture::MapPicture(const PathSettings& settings, const Stations& stations, QString title,
                       MapView view)
    : MapPicture(settings, stations, std::move(title),
                 MapProjection(settings, view, mapArea(view).width(), mapArea(view).height())) {}

// The projection's width and height are expected to be those of mapArea for its view: paint clips
// to that rectangle, while labels and shores are tested against the projection's own size.
MapPicture::MapPicture(const PathSettings& settings, const Stations& stations, QString title,
                       const MapProjection& projection)
    : settings_(settings), stations_(stations), title_(std::move(title)), projection_(projection) {
    // Characters that XML forbids (a locator's control bytes) are left out.
    title_.removeIf([](QChar c) { return c.unicode() < 0x20; });
}

QSize MapPicture::mapArea(MapView view) {
    // For the path view this gives 976 by 692 pixels: 1000 less 24 across, and 800 less 24, 44 and
    // 40 down.
    return size(view) - QSize(2 * kMargin, 2 * kMargin + kTitleHeight + kLegendHeight);
}

QSize MapPicture::size(MapView view) {
    // The world map is twice as wide as high: 976 across gives 488 down, and the margins, title
    // and legend bring the picture to 596.
    if (view == MapView::World)
        return {kWidth, (kWidth - 2 * kMargin) / 2 + 2 * kMargin + kTitleHeight + kLegendHeight};
    return {kWidth, kHeight};
}

QSize MapPicture::size() const {
    return size(projection_.view());
}

QRect MapPicture::mapRect() const {
    return {QPoint(kMargin, kMargin + kTitleHeight), mapArea(projection_.view())};
}

bool MapPicture::pointAt(QPointF pixel, GeoPoint& point) const {
    // The projection counts from the map's corner, so the corner is taken off the pixel. Outside
    // the map the caller's point is left as it was.
    const QRectF map(mapRect());
    if (!map.contains(pixel))
        return false;
    return projection_.toPoint(pixel.x() - map.left(), pixel.y() - map.top(), point);
}

std::optional<QPointF> MapPicture::pixelOf(GeoPoint point) const {
    double x = 0.0, y = 0.0;
    if (!projection_.toPixel(point, x, y))
        return std::nullopt;
    // The reverse of pointAt: the corner is added back. The pixel is not checked against mapRect,
    // so a caller that needs it within the map must test that.
    return QPointF(x, y) + QRectF(mapRect()).topLeft();
}

QString MapPicture::pathText() const {
    const GeoPoint one{settings_.stn1Lat, settings_.stn1Lon};
    const GeoPoint two{settings_.stn2Lat, settings_.stn2Lon};
    // The locator named is that of region 1 if it has no place, also when both lack one, else that
    // of region 2.
    if (!OnEarth(one) || !OnEarth(two))
        return QStringLiteral("No short path: %1 does not decode")
            .arg(locatorText(OnEarth(one) ? settings_.stn2ML : settings_.stn1ML));
    const ShortPath path = ShortPathBetween(one, two);
    // A fixed locale groups the digits in the same way whatever the user's own settings are.
    const QLocale english(QLocale::English);
    return QStringLiteral("Short path %1 km, bearing %2\u00b0 from %3, %4\u00b0 from %5")
        .arg(english.toString(std::llround(path.km)))
        .arg(std::lround(path.bearingFrom1) % 360)
        .arg(locatorText(settings_.stn1ML))
        .arg(std::lround(path.bearingFrom2) % 360)
        .arg(locatorText(settings_.stn2ML));
}

void MapPicture::paintLine(QPainter& painter, const std::vector<GeoPoint>& points,
                           bool closed) const {
    // A point without a pixel ends the current piece. Once the line is split it is no longer
    // closed, as closing a piece would draw a straight chord over the gap; it then also loses its
    // fill, because a polyline has none.
    std::vector<QPolygonF> pieces(1);
    for (const GeoPoint& p : points) {
        double x = 0.0, y = 0.0;
        if (projection_.toPixel(p, x, y)) {
            pieces.back() << QPointF(x, y);
        } else if (!pieces.back().isEmpty()) {
            pieces.emplace_back();
            closed = false;
        }
    }
    // A full turn of longitude in pixels, or 0 where the view does not repeat. In the world view
    // each piece is drawn three times, a turn apart, and the clip set in paint hides what falls
    // outside.
    const double turn = 360.0 * projection_.worldPixelsPerDegree();
    for (const double shift : turn > 0.0 ? std::vector{-turn, 0.0, turn} : std::vector{0.0})
        for (const QPolygonF& piece : pieces) {
            if (piece.size() < 2)
                continue;
            const QPolygonF shifted = piece.translated(shift, 0.0);
            if (closed)
                painter.drawPolygon(shifted);
            else
                painter.drawPolyline(shifted);
        }
}

void MapPicture::paint(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(kBackground));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(13, true));
    const int width = kWidth - 2 * kMargin;
    painter.drawText(QRect(kMargin, kMargin, width, 18), Qt::AlignLeft | Qt::AlignVCenter, title_);
    // The path view's centre: region 1's, else region 2's (MapProjection).
    const std::string& centreName =
        OnEarth({settings_.stn1Lat, settings_.stn1Lon}) ? settings_.stn1ML : settings_.stn2ML;
    painter.setFont(PictureFont(12));
    painter.drawText(QRect(kMargin, kMargin + 18, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     pathText() + (projection_.view() == MapView::World
                                       ? QStringLiteral("  (the whole world)")
                                       : QStringLiteral("  (azimuthal equidistant from %1)")
                                             .arg(locatorText(centreName))));

    const QRect map = mapRect();
    // The clip is given in picture coordinates, so it comes before the translation. The calls up
    // to restore draw in map coordinates and rely on both.
    painter.save();
    painter.setClipRect(map);
    painter.translate(map.topLeft());
    painter.fillRect(QRect(QPoint(0, 0), map.size()), QColor(kSea));
    // Later layers cover earlier ones: the stations lie over the tinted regions, and the path with
    // its end labels lies on top.
    paintEarth(painter);
    paintRegion(painter, {settings_.stn1Lat, settings_.stn1Lon}, settings_.km1, QColor(kRegion1));
    paintRegion(painter, {settings_.stn2Lat, settings_.stn2Lon}, settings_.km2, QColor(kRegion2));
    paintStations(painter);
    paintPath(painter);
    painter.restore();
    painter.setPen(QColor(kInk));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel outwards puts the frame round the map instead of over its outermost pixels.
    painter.drawRect(QRectF(map).adjusted(-0.5, -0.5, 0.5, 0.5));
    paintLegend(painter);
}

// The 18 x 18 fields of 20 by 10 degrees, each labelled at its middle.
void MapPicture::paintFields(QPainter& painter) const {
    painter.setPen(QPen(QColor(kField), 0.8));
    std::vector<GeoPoint> line;
    // Meridians stop at 160, since 180 is the same line as -180. A point at each degree lets the
    // line bend as the projection needs.
    for (int lon = -180; lon < 180; lon += 20) {
        line.clear();
        for (int lat = -90; lat <= 90; ++lat)
            line.push_back({static_cast<double>(lat), static_cast<double>(lon)});
        paintLine(painter, line);
    }
    // The poles are left out: there a parallel shrinks to a point.
    for (int lat = -80; lat <= 80; lat += 10) {
        line.clear();
        for (int lon = -180; lon <= 180; ++lon)
            line.push_back({static_cast<double>(lat), static_cast<double>(lon)});
        paintLine(painter, line);
    }
    const bool world = projection_.view() == MapView::World;
    painter.setFont(PictureFont(world ? 9 : 12, !world));
    painter.setPen(QColor(world ? 0x98a8b8 : 0x7890a8));
    const QRectF area(QPointF(0, 0), QSizeF(projection_.width(), projection_.height()));
    for (int col = 0; col < 18; ++col)
        for (int row = 0; row < 18; ++row) {
            double x = 0.0, y = 0.0;
            // The middle of a field is 10 degrees of longitude and 5 of latitude from its
            // south-west corner. Column 9 and row 13 give 10 east and 45 north, labelled JN. A
            // field whose middle is off the map gets no label.
            if (!projection_.toPixel({-85.0 + 10 * row, -170.0 + 20 * col}, x, y) ||
                !area.contains(x, y))
                continue;
            const QString name = QString(QChar('A' + col)) + QChar('A' + row);
            painter.drawText(QRectF(x - 20, y - 8, 40, 16), Qt::AlignCenter, name);
        }
}

// Land filled, the lakes in it filled as water, the fields over them, then
// every shore drawn. A ring the path view turns inside out (land round the
// point opposite the centre, which that view spreads over its rim) is drawn,
// not filled.
void MapPicture::paintEarth(QPainter& painter) const {
    const CoastlineTable table = Coastlines();
    struct Shore {
        CoastlineKind kind;
        std::vector<QPolygonF> pieces; // one where every point has its pixel
        bool roundAPole = false;       // its last two points close it along the pole
    };
    std::vector<Shore> shores;
    shores.reserve(table.lines);
    for (std::size_t line = 0; line < table.lines; ++line) {
        Shore shore{static_cast<CoastlineKind>(table.kinds[line]), {QPolygonF()}};
        // The points of a line run from starts[line] up to but not including starts[line + 1], so
        // starts holds one entry more than there are lines.
        const uint32_t end = table.starts[line + 1];
        // Latitudes are in hundredths of a degree, so 9000 is a pole. The two indices are the
        // latitudes of the last point and the one before it; the length test keeps both within
        // this line.
        shore.roundAPole = shore.kind != CoastlineKind::Open && end - table.starts[line] > 2 &&
                           std::abs(table.points[2 * end - 1]) == 9000 &&
                           std::abs(table.points[2 * end - 3]) == 9000;
        for (uint32_t i = table.starts[line]; i < end; ++i) {
            // The table stores longitude first and then latitude, while GeoPoint takes latitude
            // first.
            const GeoPoint p{table.points[2 * i + 1] / 100.0, table.points[2 * i] / 100.0};
            double x = 0.0, y = 0.0;
            if (!projection_.toPixel(p, x, y)) {
                if (!shore.pieces.back().isEmpty())
                    shore.pieces.emplace_back();
                continue;
            }
            // The distance is measured from the last point kept, not the last one read, so small
            // steps add up: at 0.3 pixels each, two are dropped and the third, at 0.9, is kept.
            // The last three points of a shore are exempt.
            QPolygonF& piece = shore.pieces.back();
            // Never the ends of the shore along a pole, nor the pole's points.
            if (!piece.isEmpty() && i + 3 < end &&
                std::abs(x - piece.back().x()) + std::abs(y - piece.back().y()) < kCoastStep)
                continue;
            piece << QPointF(x, y);
        }
        shores.push_back(std::move(shore));
    }

    const QRectF area(0, 0, projection_.width(), projection_.height());
    const double turn = 360.0 * projection_.worldPixelsPerDegree();
    // The world view draws a line again a turn east or west where it runs
    // off the map's side.
    auto eachPlace = [&](const QPolygonF& piece, const auto& draw) {
        // Both tests may hold for a wide piece, which is then drawn three times. In the path view
        // turn is 0 and one drawing is enough.
        const QRectF bounds = piece.boundingRect();
        draw(piece);
        if (turn > 0.0 && bounds.right() > area.right())
            draw(piece.translated(-turn, 0.0));
        if (turn > 0.0 && bounds.left() < area.left())
            draw(piece.translated(turn, 0.0));
    };
    painter.setPen(Qt::NoPen);
    // Land goes first, because the lakes are painted over it in the sea's colour.
    for (const CoastlineKind kind : {CoastlineKind::Land, CoastlineKind::Lake}) {
        painter.setBrush(QColor(kind == CoastlineKind::Land ? kLand : kSea));
        for (const Shore& shore : shores) {
            // A ring in several pieces is not filled, since filling would join the ends of a piece
            // across the gap.
            if (shore.kind != kind || shore.pieces.size() != 1 || shore.pieces[0].size() < 3 ||
                !keepsItsInside(shore.pieces[0]))
                continue;
            eachPlace(shore.pieces[0], [&](const QPolygonF& ring) { painter.drawPolygon(ring); });
        }
    }
    paintFields(painter);
    // Set after paintFields, which leaves its own pen on the painter.
    painter.setPen(QPen(QColor(kCoast), 0.9));
    painter.setBrush(Qt::NoBrush);
    for (const Shore& shore : shores)
        for (const QPolygonF& piece : shore.pieces) {
            // In the path view a piece beside the map is skipped. In the world view it is kept, as
            // its copy a turn away may fall on the map.
            if (piece.size() < 2 || (turn == 0.0 && !piece.boundingRect().intersects(area)))
                continue;
            const bool ring = shore.kind != CoastlineKind::Open && shore.pieces.size() == 1;
            eachPlace(piece, [&](const QPolygonF& line) {
                // The closing points along a pole belong to the fill but are no shore, so the last
                // two are dropped and the line is left open. This counts on the thinning above
                // having kept them.
                if (ring && !shore.roundAPole)
                    painter.drawPolygon(line);
                else if (ring)
                    painter.drawPolyline(line.first(line.size() - 2));
                else
                    painter.drawPolyline(line);
            });
        }
}

void MapPicture::paintRegion(QPainter& painter, GeoPoint centre, double km,
                             const QColor& colour) const {
    if (!OnEarth(centre))
        return;
    // The ring serves for the tint alone and is drawn without a pen; the outline comes from the
    // separate edges.
    const RegionBoundary boundary = RegionOutline(centre, km);
    painter.setPen(Qt::NoPen);
    painter.setBrush(translucent(colour.rgb(), 60));
    paintLine(painter, boundary.ring, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 2.0));
    for (const std::vector<GeoPoint>& edge : boundary.edges)
        paintLine(painter, edge);
}

void MapPicture::paintPath(QPainter& painter) const {
    const GeoPoint one{settings_.stn1Lat, settings_.stn1Lon};
    const GeoPoint two{settings_.stn2Lat, settings_.stn2Lon};
    painter.setPen(QPen(QColor(kPath), 2.2));
    painter.setBrush(Qt::NoBrush);
    // The line needs both ends, but the labels below test each end by itself, so one good locator
    // is still marked when the other has no place.
    if (OnEarth(one) && OnEarth(two))
        paintLine(painter, ShortPathPoints(one, two, 256));
    // The label's width is measured with the painter's font, so the font has to be set before the
    // loop.
    painter.setFont(PictureFont(12, true));
    const std::pair<GeoPoint, QString> ends[] = {
        {one, QStringLiteral("1 ") + locatorText(settings_.stn1ML)},
        {two, QStringLiteral("2 ") + locatorText(settings_.stn2ML)}};
    for (const auto& [point, name] : ends) {
        double x = 0.0, y = 0.0;
        if (!OnEarth(point) || !projection_.toPixel(point, x, y))
            continue;
        painter.setPen(QPen(QColor(kInk), 1.5));
        painter.setBrush(QColor(kBackground));
        painter.drawEllipse(QPointF(x, y), 4.0, 4.0);
        // On a light patch, so that the name reads over lines and shores.
        const QRectF label(x + 7, y - 20, painter.fontMetrics().horizontalAdvance(name) + 4, 16);
        painter.fillRect(label.adjusted(-2, 0, 0, 0), translucent(kBackground, 200));
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, name);
    }
}

void MapPicture::paintStations(QPainter& painter) const {
    // Starting at 1 keeps the division below from dividing by 0 when there are no spots. Both
    // sides share the maximum, so transmitter and receiver sizes can be compared.
    int64_t busiest = 1;
    for (const auto* side : {&stations_.tx, &stations_.rx})
        for (const StationCount& station : *side)
            busiest = std::max(busiest, station.spots);
    // With 400 spots as the busiest count, a station of 100 has a share of 0.5 and a radius of 2.5
    // + 7.5 * 0.5 = 6.25 pixels; the busiest gets 10.
    auto radius = [&](int64_t spots) {
        const double share = std::sqrt(static_cast<double>(spots) / static_cast<double>(busiest));
        return kSmallestDot + (kLargestDot - kSmallestDot) * share;
    };
    // The quietest first, so that a busy station is never hidden under them.
    for (const bool tx : {false, true}) {
        const std::vector<StationCount>& side = tx ? stations_.tx : stations_.rx;
        painter.setPen(QPen(QColor(0xffffff), 0.8));
        painter.setBrush(translucent(tx ? kTx : kRx, 200));
        // Reading from back to front gives the quietest first provided the lists run from the
        // busiest down. Receivers are drawn before transmitters, which therefore lie over them.
        for (auto station = side.rbegin(); station != side.rend(); ++station) {
            double lat = 0.0, lon = 0.0, x = 0.0, y = 0.0;
            // A station without a place or a pixel is passed over here, though it still counts in
            // the legend's totals and in the busiest count.
            if (!LocatorToLatLon(station->locator, lat, lon) ||
                !projection_.toPixel({lat, lon}, x, y))
                continue;
            const double r = radius(station->spots);
            if (tx) {
                // One corner lies 1.2 r above and two lie 0.6 r below, which cancel out, so the
                // triangle's centre of gravity is at the station.
                const QPointF corners[] = {
                    {x, y - r * 1.2}, {x - r * 1.05, y + r * 0.6}, {x + r * 1.05, y + r * 0.6}};
                painter.drawPolygon(corners, 3);
            } else {
                painter.drawEllipse(QPointF(x, y), r, r);
            }
        }
    }
}

void MapPicture::paintLegend(QPainter& painter) const {
    const int top = size().height() - kMargin - kLegendHeight + 10;
    painter.setFont(PictureFont(11));
    int x = kMargin;
    // The helpers share x, and each moves it past what it drew, so the order of the calls is the
    // order on the picture. Widths are measured in the font set above.
    auto entry = [&](const QString& text) {
        painter.setPen(QColor(kInk));
        const int advance = painter.fontMetrics().horizontalAdvance(text);
        painter.drawText(QRect(x, top, advance + 4, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += advance + 22;
    };
    auto swatch = [&](QRgb colour) {
        painter.setPen(QPen(QColor(colour), 2.0));
        painter.setBrush(translucent(colour, 60));
        painter.drawRect(QRectF(x, top + 4, 18, 12));
        // The box is 18 pixels wide, which leaves 6 before its text.
        x += 24;
    };
    swatch(kRegion1);
    entry(QStringLiteral("region 1, %1 km").arg(settings_.km1));
    swatch(kRegion2);
    entry(QStringLiteral("region 2, %1 km").arg(settings_.km2));
    painter.setPen(QPen(QColor(kPath), 2.2));
    painter.drawLine(QPointF(x, top + 10), QPointF(x + 22, top + 10));
    x += 28;
    entry(QStringLiteral("short path"));
    painter.setPen(QPen(QColor(0xffffff), 0.8));
    painter.setBrush(translucent(kTx, 200));
    const double left = x;
    const QPointF corners[] = {
        {left + 7.0, top + 2.0}, {left, top + 16.0}, {left + 14.0, top + 16.0}};
    painter.drawPolygon(corners, 3);
    x += 20;
    entry(QStringLiteral("transmitters (%1)").arg(stations_.tx.size()));
    painter.setBrush(translucent(kRx, 200));
    painter.drawEllipse(QPointF(x + 7, top + 10), 7, 7);
    x += 20;
    entry(QStringLiteral("receivers (%1)").arg(stations_.rx.size()));
    painter.setPen(QColor(kInk));
    // The note is aligned right in whatever width is left between the last entry and the margin.
    painter.drawText(QRect(x, top, kWidth - kMargin - x, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("dot area by spots; shorelines GSHHG"));
}

QImage MapPicture::image() const {
    return DrawImage(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray MapPicture::png() const {
    return DrawPng(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray MapPicture::svg() const {
    return DrawSvg(size(), QStringLiteral("spotlane: ") + title_, pathText(),
                   [this](QPainter& painter) { paint(painter); });
}

#include "picture/heat_map_picture.h"

#include <algorithm>

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include "path/report.h"
#include "picture/colour_maps.h"
#include "picture/drawing.h"

namespace {

// The layout in pixels. A cell is wide enough for "-13", "999" or "1.2k".
constexpr int kMargin = 12;
constexpr int kTitleHeight = 56;
constexpr int kLabelWidth = 50; // "2200 m"
constexpr int kCellWidth = 25;
constexpr int kCellHeight = 18;
constexpr int kCaptionHeight = 18;
constexpr int kHourRowHeight = 14;
constexpr int kLegendHeight = 40;
constexpr int kMapGap = 10;
constexpr int kGridLeft = kMargin + kLabelWidth;
constexpr int kGridWidth = kHourCount * kCellWidth;

constexpr QRgb kBackground = 0xffffff;
constexpr QRgb kInk = 0x202020;
constexpr QRgb kNoData = 0xd0d0d0;
constexpr QRgb kNoDataInk = 0x606060;
constexpr QRgb kNoSpots = 0xf2f2f2;

// XML 1.0 allows no control character but tab, line feed and carriage
// return; a title has no use for those either. Latin-1 holds no other
// character that XML forbids.
QString withoutControls(QString text) {
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

QString region(const std::string& locator, double lat, double lon, double km) {
    return QStringLiteral("%1 (%2, %3) within %4 km")
        .arg(withoutControls(Latin1Text(locator)), Latin1Text(FormatReal(lat, 1, 4)),
             Latin1Text(FormatReal(lon, 1, 4)), Latin1Text(FormatReal(km, 1, 0)));
}

} // namespace

HeatMapPicture::HeatMapPicture(const ScanAnswer& answer, MarginScale margins, PictureBands bands)
    : answer_(answer), margins_(margins), bands_(std::move(bands)) {}

int HeatMapPicture::gridHeightFor(const PictureBands& bands) {
    return static_cast<int>(bands.size()) * kCellHeight;
}

int HeatMapPicture::mapHeightFor(const PictureBands& bands) {
    return kCaptionHeight + kHourRowHeight + gridHeightFor(bands) + kLegendHeight;
}

int HeatMapPicture::mapTop(HeatMapKind kind) const {
    return kMargin + kTitleHeight +
           (kind == HeatMapKind::Count ? mapHeightFor(bands_) + kMapGap : 0);
}

int HeatMapPicture::gridTop(HeatMapKind kind) const {
    return mapTop(kind) + kCaptionHeight + kHourRowHeight;
}

QSize HeatMapPicture::sizeFor(const PictureBands& bands) {
    return {kGridLeft + kGridWidth + kMargin,
            kMargin + kTitleHeight + 2 * mapHeightFor(bands) + kMapGap + kMargin};
}

QSize HeatMapPicture::size() const {
    return sizeFor(bands_);
}

QRect HeatMapPicture::cellRect(HeatMapKind kind, int hour, int band) const {
    const auto shown = std::find(bands_.begin(), bands_.end(), band);
    if (shown == bands_.end())
        return {};
    const auto line = static_cast<int>(shown - bands_.begin());
    return {kGridLeft + hour * kCellWidth, gridTop(kind) + line * kCellHeight, kCellWidth,
            kCellHeight};
}

QColor HeatMapPicture::noDataColour() {
    return QColor(kNoData);
}

QColor HeatMapPicture::noSpotsColour() {
    return QColor(kNoSpots);
}

PictureTip HeatMapPicture::tipAt(QPoint point) const {
    for (const HeatMapKind kind : {HeatMapKind::Margin, HeatMapKind::Count}) {
        const QRect grid(kGridLeft, gridTop(kind), kGridWidth, gridHeight());
        if (!grid.contains(point))
            continue;
        const int hour = (point.x() - grid.left()) / kCellWidth;
        const int band = bands_[static_cast<std::size_t>((point.y() - grid.top()) / kCellHeight)];
        return {CellSummary(hour, band, answer_.grid.at(hour, band)), cellRect(kind, hour, band)};
    }
    return {title() + QLatin1Char('\n') + scope() + QLatin1Char('\n') + subtitle(),
            QRect(QPoint(0, 0), size())};
}

QString HeatMapPicture::title() const {
    const PathSettings& s = answer_.settings;
    return region(s.stn1ML, s.stn1Lat, s.stn1Lon, s.km1) + QStringLiteral("  \u2194  ") +
           region(s.stn2ML, s.stn2Lat, s.stn2Lon, s.km2);
}

QString HeatMapPicture::scope() const {
    return withoutControls(Latin1Text(ScopeText(answer_.settings, answer_.scope)));
}

QString HeatMapPicture::subtitle() const {
    const PathSettings& s = answer_.settings;
    const int64_t found = answer_.totals.matchCount;
    // The matches on the bands not shown.
    int64_t elsewhere = found;
    for (const int band : bands_)
        for (int hour = 0; hour < kHourCount; ++hour)
            elsewhere -= answer_.grid.at(hour, band).count;
    const QString others =
        elsewhere > 0 ? QStringLiteral(" (%1 on other bands)").arg(elsewhere) : QString();
    return QStringLiteral("Power %1 W, S/N threshold %2 dB in 2500 Hz: "
                          "%3 spots found%4 of %5k read")
        .arg(Latin1Text(FormatReal(s.power, 1, 0)))
        .arg(s.thresh)
        .arg(found)
        .arg(others)
        .arg(answer_.totals.thousands);
}

QString HeatMapPicture::caption(HeatMapKind kind) const {
    if (kind == HeatMapKind::Margin)
        return QStringLiteral("Average margin above the %1 dB threshold, dB")
            .arg(answer_.settings.thresh);
    return QStringLiteral("Number of spots");
}

void HeatMapPicture::paint(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(kBackground));
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintTitle(painter);
    paintMap(painter, HeatMapKind::Margin);
    paintMap(painter, HeatMapKind::Count);
}

void HeatMapPicture::paintTitle(QPainter& painter) const {
    const int width = size().width() - 2 * kMargin;
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(13, true));
    painter.drawText(QRect(kMargin, kMargin, width, 18), Qt::AlignLeft | Qt::AlignVCenter, title());
    painter.setFont(PictureFont(12));
    painter.drawText(QRect(kMargin, kMargin + 18, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     scope());
    painter.drawText(QRect(kMargin, kMargin + 34, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     subtitle());
}

// Caption, hour labels, band labels, the cells with their values, legend.
void HeatMapPicture::paintMap(QPainter& painter, HeatMapKind kind) const {
    const HeatMapScale scale(kind, answer_.grid, margins_);
    const QColor empty(kind == HeatMapKind::Margin ? kNoData : kNoSpots);
    const int top = mapTop(kind);
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(12, true));
    painter.drawText(QRect(kMargin, top, kLabelWidth + kGridWidth, kCaptionHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, caption(kind));
    painter.setFont(PictureFont(10));
    const int hourTop = top + kCaptionHeight;
    painter.drawText(QRect(kMargin, hourTop, kLabelWidth - 4, kHourRowHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("UTC"));
    for (int hour = 0; hour < kHourCount; ++hour)
        painter.drawText(QRect(kGridLeft + hour * kCellWidth, hourTop, kCellWidth, kHourRowHeight),
                         Qt::AlignCenter, QString::number(hour));
    for (const int band : bands_) {
        const QRect row = cellRect(kind, 0, band);
        painter.setPen(QColor(kInk));
        painter.drawText(QRect(kMargin, row.top(), kLabelWidth - 6, kCellHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(AnswerBandName(band)));
        for (int hour = 0; hour < kHourCount; ++hour) {
            const PathCell& cell = answer_.grid.at(hour, band);
            const std::optional<QColor> colour = scale.colour(cell);
            const QRect rect = cellRect(kind, hour, band);
            // One pixel of background right and below separates the cells.
            painter.fillRect(rect.adjusted(0, 0, -1, -1), colour ? *colour : empty);
            painter.setPen(colour ? ReadableTextColour(*colour) : QColor(kNoDataInk));
            painter.drawText(rect.adjusted(0, 0, -1, -1), Qt::AlignCenter, scale.text(cell));
        }
    }
    paintLegend(painter, kind, scale);
}

// A colour bar with ticks and the unit, then a sample of the empty cell.
void HeatMapPicture::paintLegend(QPainter& painter, HeatMapKind kind,
                                 const HeatMapScale& scale) const {
    const int barTop = gridTop(kind) + gridHeight() + 8;
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(10));
    scale.paintBar(painter, QPoint(kGridLeft, barTop));
    const int unitLeft = kGridLeft + HeatMapScale::kBarWidth + 24;
    painter.drawText(QRect(unitLeft, barTop - 2, 140, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     scale.unit());
    const bool margins = kind == HeatMapKind::Margin;
    const QRect sample(unitLeft + 150, barTop - 3, kCellWidth - 1, kCellHeight - 1);
    painter.fillRect(sample, QColor(margins ? kNoData : kNoSpots));
    painter.setPen(QColor(kNoDataInk));
    if (margins)
        painter.drawText(sample, Qt::AlignCenter, QStringLiteral("-"));
    painter.setPen(QColor(kInk));
    painter.drawText(
        QRect(sample.right() + 6, barTop - 3, 150, kCellHeight), Qt::AlignLeft | Qt::AlignVCenter,
        margins ? QStringLiteral("no data (fewer than 4 spots)") : QStringLiteral("no spots"));
}

QImage HeatMapPicture::image() const {
    QImage picture(size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    paint(painter);
    return picture;
}

QByteArray HeatMapPicture::png() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image().save(&buffer, "PNG");
    return bytes;
}

QByteArray HeatMapPicture::svg() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size());
    generator.setViewBox(QRect(QPoint(0, 0), size()));
    // The generator writes both as they are, inside XML elements.
    generator.setTitle(
        (QStringLiteral("spotlane: ") + title() + QStringLiteral(", ") + scope()).toHtmlEscaped());
    generator.setDescription(subtitle().toHtmlEscaped());
    QPainter painter(&generator);
    paint(painter);
    painter.end();
    return bytes;
}

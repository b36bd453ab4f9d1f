#include "picture/compare_picture.h"

#include <cmath>

#include <QPainter>

#include "path/report.h"
#include "picture/colour_maps.h"
#include "picture/drawing.h"

namespace {

// The layout in pixels, the heat maps' own where the two have the same part.
constexpr int kMargin = 12;
constexpr int kTitleLineHeight = 16;
constexpr int kTitleLines = 5; // A's two, B's two, and the margins' note
constexpr int kTitleHeight = kTitleLines * kTitleLineHeight + 8;
constexpr int kLabelWidth = 46;
constexpr int kCellWidth = 25;
constexpr int kCellHeight = 18;
constexpr int kCaptionHeight = 18;
constexpr int kHourRowHeight = 14;
constexpr int kLegendHeight = 40;
constexpr int kMapGap = 10;
constexpr int kGridLeft = kMargin + kLabelWidth;
constexpr int kGridWidth = kHourCount * kCellWidth;
constexpr int kGridHeight = kBandCount * kCellHeight;
constexpr int kMapHeight = kCaptionHeight + kHourRowHeight + kGridHeight;

constexpr QRgb kBackground = 0xffffff;
constexpr QRgb kInk = 0x202020;
constexpr QRgb kNoData = 0xd0d0d0;
constexpr QRgb kNoDataInk = 0x606060;
constexpr QRgb kHatch = 0x808080;

// A's map has no legend of its own: B's, on the same scale, serves both.
int mapTop(ComparePicture::Map map) {
    const int first = kMargin + kTitleHeight;
    switch (map) {
    case ComparePicture::Map::A:
        return first;
    case ComparePicture::Map::B:
        return first + kMapHeight + kMapGap;
    case ComparePicture::Map::Difference:
        break;
    }
    return first + 2 * kMapHeight + kLegendHeight + 2 * kMapGap;
}

int gridTop(ComparePicture::Map map) {
    return mapTop(map) + kCaptionHeight + kHourRowHeight;
}

QString withoutControls(QString text) {
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

// Two lines: the side's path; its period, source, settings and spots.
QString sideTitle(const char* name, const ComparedSide& side) {
    const PathSettings& s = side.settings;
    const QString path = withoutControls(Latin1Text(std::string(name) + ": " + PathText(s)));
    const QString rest = withoutControls(Latin1Text(
        "     " + ScopeText(s, side.scope) + "; " + FormatReal(s.power, 1, 0) + " W, threshold " +
        std::to_string(s.thresh) + " dB, " + std::to_string(side.totals.matchCount) + " spots"));
    return path + QLatin1Char('\n') + rest;
}

QString signedText(int64_t db) {
    return db > 0 ? QStringLiteral("+%1").arg(db) : QString::number(db);
}

// The colour of a difference within chance: halfway to white.
QColor paled(const QColor& colour) {
    return QColor((colour.red() + 255) / 2, (colour.green() + 255) / 2, (colour.blue() + 255) / 2);
}

} // namespace

ComparePicture::ComparePicture(const Comparison& comparison, MarginScale margins)
    : comparison_(comparison), margins_(margins) {}

QSize ComparePicture::size() {
    return {kGridLeft + kGridWidth + kMargin,
            mapTop(Map::Difference) + kMapHeight + kLegendHeight + kMargin};
}

QRect ComparePicture::cellRect(Map map, int hour, int bandIndex) {
    return {kGridLeft + hour * kCellWidth, gridTop(map) + (bandIndex - 1) * kCellHeight, kCellWidth,
            kCellHeight};
}

QColor ComparePicture::differenceColour(double db) {
    return DivergingColour(db / kDifferenceRange);
}

QString ComparePicture::title() const {
    QString text =
        sideTitle("A", comparison_.a) + QLatin1Char('\n') + sideTitle("B", comparison_.b);
    if (const int64_t offset = comparison_.marginOffset(); offset != 0)
        text += QStringLiteral("\nB's own power and threshold put its margins %1 dB %2 A's")
                    .arg(std::llabs(offset))
                    .arg(offset > 0 ? QStringLiteral("above") : QStringLiteral("below"));
    return text;
}

PictureTip ComparePicture::tipAt(QPoint point) const {
    for (const Map map : {Map::A, Map::B, Map::Difference}) {
        const QRect grid(kGridLeft, gridTop(map), kGridWidth, kGridHeight);
        if (!grid.contains(point))
            continue;
        const int hour = (point.x() - grid.left()) / kCellWidth;
        const int band = (point.y() - grid.top()) / kCellHeight + 1;
        const QRect cell = cellRect(map, hour, band);
        if (map != Map::Difference) {
            const ComparedSide& side = map == Map::A ? comparison_.a : comparison_.b;
            return {QLatin1String(map == Map::A ? "A, " : "B, ") +
                        CellSummary(hour, band, side.grid.at(hour, band)),
                    cell};
        }
        const std::optional<CellDifference> d = comparison_.at(hour, band);
        const QString place = QStringLiteral("%1 UTC, %2 m: ")
                                  .arg(hour)
                                  .arg(BandMetres[static_cast<std::size_t>(band - 1)]);
        if (!d)
            return {place + QStringLiteral("no difference (a side has fewer than 4 spots)"), cell};
        return {place + QStringLiteral("B - A %1 dB, standard error %2 dB, %3")
                            .arg(signedText(d->rounded()))
                            .arg(d->se, 0, 'f', 1)
                            .arg(d->significant ? QStringLiteral("beyond chance")
                                                : QStringLiteral("within chance")),
                cell};
    }
    return {title(), QRect(QPoint(0, 0), size())};
}

void ComparePicture::paint(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(kBackground));
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintTitle(painter);
    const int thresholdA = comparison_.a.settings.thresh;
    const int thresholdB = comparison_.b.settings.thresh;
    paintGrid(painter, Map::A,
              QStringLiteral("A: mean margin above its %1 dB threshold, dB").arg(thresholdA));
    paintGrid(painter, Map::B,
              QStringLiteral("B: mean margin above its %1 dB threshold, dB").arg(thresholdB));
    paintMarginLegend(painter);
    paintGrid(painter, Map::Difference,
              QStringLiteral("B - A, dB: hatched where within chance (under twice its standard "
                             "error)"));
    paintDifferenceLegend(painter);
}

void ComparePicture::paintTitle(QPainter& painter) const {
    const int width = size().width() - 2 * kMargin;
    const QStringList lines = title().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Each side's path is its heading; its period and settings follow.
        painter.setFont(PictureFont(12, i % 2 == 0 && i < 4));
        painter.setPen(QColor(kInk));
        painter.drawText(QRect(kMargin, kMargin + i * kTitleLineHeight, width, kTitleLineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
}

// Caption, hour labels, band labels and the cells.
void ComparePicture::paintGrid(QPainter& painter, Map map, const QString& caption) const {
    const int top = mapTop(map);
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(12, true));
    painter.drawText(QRect(kMargin, top, kLabelWidth + kGridWidth, kCaptionHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.setFont(PictureFont(10));
    const int hourTop = top + kCaptionHeight;
    painter.drawText(QRect(kMargin, hourTop, kLabelWidth - 4, kHourRowHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("UTC"));
    for (int hour = 0; hour < kHourCount; ++hour)
        painter.drawText(QRect(kGridLeft + hour * kCellWidth, hourTop, kCellWidth, kHourRowHeight),
                         Qt::AlignCenter, QString::number(hour));
    for (int band = 1; band <= kBandCount; ++band) {
        painter.setPen(QColor(kInk));
        painter.setFont(PictureFont(10));
        painter.drawText(
            QRect(kMargin, cellRect(map, 0, band).top(), kLabelWidth - 6, kCellHeight),
            Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("%1 m").arg(BandMetres[static_cast<std::size_t>(band - 1)]));
        for (int hour = 0; hour < kHourCount; ++hour)
            paintCell(painter, map, hour, band);
    }
}

void ComparePicture::paintCell(QPainter& painter, Map map, int hour, int bandIndex) const {
    // One pixel of background right and below separates the cells.
    const QRect rect = cellRect(map, hour, bandIndex).adjusted(0, 0, -1, -1);
    painter.setFont(PictureFont(10));
    if (map != Map::Difference) {
        const ComparedSide& side = map == Map::A ? comparison_.a : comparison_.b;
        const PathCell& cell = side.grid.at(hour, bandIndex);
        const HeatMapScale scale(margins_);
        const std::optional<QColor> colour = scale.colour(cell);
        painter.fillRect(rect, colour ? *colour : QColor(kNoData));
        painter.setPen(colour ? ReadableTextColour(*colour) : QColor(kNoDataInk));
        painter.drawText(rect, Qt::AlignCenter, scale.text(cell));
        return;
    }
    const std::optional<CellDifference> d = comparison_.at(hour, bandIndex);
    if (!d) {
        painter.fillRect(rect, QColor(kNoData));
        painter.setPen(QColor(kNoDataInk));
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("-"));
        return;
    }
    const QColor full = differenceColour(d->db);
    const QColor fill = d->significant ? full : paled(full);
    painter.fillRect(rect, fill);
    if (!d->significant)
        painter.fillRect(rect, QBrush(QColor(kHatch), Qt::BDiagPattern));
    painter.setPen(ReadableTextColour(fill));
    painter.setFont(PictureFont(10, d->significant));
    painter.drawText(rect, Qt::AlignCenter, signedText(d->rounded()));
}

// The margin scale under B's map, for both A's and B's.
void ComparePicture::paintMarginLegend(QPainter& painter) const {
    const int barTop = gridTop(Map::B) + kGridHeight + 8;
    const HeatMapScale scale(margins_);
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(10));
    scale.paintBar(painter, QPoint(kGridLeft, barTop));
    const int unitLeft = kGridLeft + HeatMapScale::kBarWidth + 24;
    painter.drawText(QRect(unitLeft, barTop - 2, 140, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     scale.unit());
    const QRect sample(unitLeft + 150, barTop - 3, kCellWidth - 1, kCellHeight - 1);
    painter.fillRect(sample, QColor(kNoData));
    painter.setPen(QColor(kNoDataInk));
    painter.drawText(sample, Qt::AlignCenter, QStringLiteral("-"));
    painter.setPen(QColor(kInk));
    painter.drawText(QRect(sample.right() + 6, barTop - 3, 150, kCellHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("no data (fewer than 4 spots)"));
}

// The difference's bar, over -kDifferenceRange..+kDifferenceRange, and the
// look of a difference within chance.
void ComparePicture::paintDifferenceLegend(QPainter& painter) const {
    const int barTop = gridTop(Map::Difference) + kGridHeight + 8;
    const HeatMapScale scale(MarginScale{-kDifferenceRange, kDifferenceRange});
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(10));
    scale.paintBar(painter, QPoint(kGridLeft, barTop));
    const int unitLeft = kGridLeft + HeatMapScale::kBarWidth + 24;
    painter.drawText(QRect(unitLeft, barTop - 2, 140, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("dB, B less A"));
    const QRect sample(unitLeft + 100, barTop - 3, kCellWidth - 1, kCellHeight - 1);
    const QColor pale = paled(differenceColour(3));
    painter.fillRect(sample, pale);
    painter.fillRect(sample, QBrush(QColor(kHatch), Qt::BDiagPattern));
    painter.setPen(QColor(kInk));
    painter.drawText(QRect(sample.right() + 6, barTop - 3, 200, kCellHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("within chance"));
    const QRect noData = sample.translated(0, kCellHeight + 2);
    painter.fillRect(noData, QColor(kNoData));
    painter.setPen(QColor(kNoDataInk));
    painter.drawText(noData, Qt::AlignCenter, QStringLiteral("-"));
    painter.setPen(QColor(kInk));
    painter.drawText(QRect(noData.right() + 6, noData.top(), 200, kCellHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("a side has fewer than 4 spots"));
}

QImage ComparePicture::image() const {
    return DrawImage(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray ComparePicture::png() const {
    return DrawPng(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray ComparePicture::svg() const {
    QString heading = title();
    heading.replace(QLatin1Char('\n'), QStringLiteral("; "));
    return DrawSvg(size(), QStringLiteral("spotlane: ") + heading, QString(),
                   [this](QPainter& painter) { paint(painter); });
}

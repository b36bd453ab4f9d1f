/*
 * Lays out two answers, A and B, and their difference as three stacked maps under one title, and
 * paints them. gridOf settles where each map starts; painting, cell rectangles, tooltips and the
 * picture's size go through it, so a change there moves them together. paint clears the
 * background, then draws the title, the maps and the two legends, and the image, PNG and SVG
 * outputs are made by handing paint to a drawing helper. A and B share one margin scale, while the
 * difference has its own fixed one.
 */
#include "picture/compare_picture.h"

#include <cmath>

#include <QPainter>

#include "path/report.h"
#include "picture/band_grid.h"
#include "picture/colour_maps.h"
#include "picture/drawing.h"

using namespace band_grid;

namespace {

constexpr int kTitleLineHeight = 16;
constexpr int kTitleLines = 5; // A's two, B's two, and the margins' note
// Room for five lines, 5 * 16 + 8 = 88 pixels, is kept even when the note is absent, so the layout
// depends on the bands and not on the comparison.
constexpr int kTitleHeight = kTitleLines * kTitleLineHeight + 8;
constexpr QRgb kHatch = 0x808080;

// Two lines: the side's path; its period, source, settings and spots.
QString sideTitle(const char* name, const ComparedSide& side) {
    const PathSettings& s = side.settings;
    const QString path = WithoutControls(Latin1Text(std::string(name) + ": " + PathText(s)));
    const QString rest = WithoutControls(Latin1Text(
        "     " + ScopeText(s, side.scope) + "; " + FormatReal(s.power, 1, 0) + " W, threshold " +
        std::to_string(s.thresh) + " dB, " + std::to_string(side.totals.matchCount) + " spots"));
    // The line break is added after both parts have been through WithoutControls. paintTitle tells
    // headings from details by counting two lines a side, so the number of lines here must stay
    // fixed.
    return path + QLatin1Char('\n') + rest;
}

QString signedText(int64_t db) {
    // QString::number writes a minus but no plus, so the plus is added here: 3 gives +3, while 0
    // and -3 stay as they are.
    return db > 0 ? QStringLiteral("+%1").arg(db) : QString::number(db);
}

// The colour of a difference within chance: halfway to white.
QColor paled(const QColor& colour) {
    // Each channel moves halfway to 255 in whole numbers: 100 becomes (100 + 255) / 2 = 177, and
    // 255 stays 255.
    return QColor((colour.red() + 255) / 2, (colour.green() + 255) / 2, (colour.blue() + 255) / 2);
}

} // namespace

ComparePicture::ComparePicture(const Comparison& comparison, MarginScale margins,
                               PictureBands bands)
    : comparison_(comparison), margins_(margins), bands_(std::move(bands)) {}

namespace {

// A's map has no legend of its own: B's, on the same scale, serves both.
BandGrid gridOf(ComparePicture::Map map, const PictureBands& bands) {
    const int first = kMargin + kTitleHeight;
    // The maps draw the same bands, so one grid measured at top 0 gives the height of each.
    const int height = BandGrid(0, bands).height();
    switch (map) {
    case ComparePicture::Map::A:
        return {first, bands};
    case ComparePicture::Map::B:
        return {first + height + kMapGap, bands};
    case ComparePicture::Map::Difference:
        break;
    }
    // Below both maps, B's legend and two gaps, one after A's map and one after that legend.
    return {first + 2 * height + kLegendHeight + 2 * kMapGap, bands};
}

} // namespace

BandGrid ComparePicture::grid(Map map) const {
    return gridOf(map, bands_);
}

QSize ComparePicture::sizeFor(const PictureBands& bands) {
    // The difference's map is the lowest, so its cells, its legend and the bottom margin end the
    // picture.
    const BandGrid last = gridOf(Map::Difference, bands);
    return {kPictureWidth, last.cellsTop() + last.cellsHeight() + kLegendHeight + kMargin};
}

QSize ComparePicture::size() const {
    return sizeFor(bands_);
}

QRect ComparePicture::cellRect(Map map, int hour, int band) const {
    return grid(map).cell(hour, band);
}

QColor ComparePicture::differenceColour(double db) {
    // DivergingColour takes a fraction with 0 dB at 0: 5 dB gives 0.5 and -10 dB gives -1. Larger
    // differences give fractions beyond 1 and are passed on as they are.
    return DivergingColour(db / kDifferenceRange);
}

QString ComparePicture::title() const {
    QString text =
        sideTitle("A", comparison_.a) + QLatin1Char('\n') + sideTitle("B", comparison_.b);
    // An offset of 0 adds no line. The words carry the sign, so the number is printed without it:
    // -3 reads as 3 dB below A's.
    if (const int64_t offset = comparison_.marginOffset(); offset != 0)
        text += QStringLiteral("\nB's own power and threshold put its margins %1 dB %2 A's")
                    .arg(std::llabs(offset))
                    .arg(offset > 0 ? QStringLiteral("above") : QStringLiteral("below"));
    return text;
}

PictureTip ComparePicture::tipAt(QPoint point) const {
    // A point outside the cells of one map may still be in the next; after the last, the title
    // serves as the tip.
    for (const Map map : {Map::A, Map::B, Map::Difference}) {
        const std::optional<std::pair<int, int>> at = grid(map).cellAt(point);
        if (!at)
            continue;
        const auto [hour, band] = *at;
        const QRect cell = cellRect(map, hour, band);
        if (map != Map::Difference) {
            const ComparedSide& side = map == Map::A ? comparison_.a : comparison_.b;
            return {QLatin1String(map == Map::A ? "A, " : "B, ") +
                        CellSummary(hour, band, side.grid.at(hour, band)),
                    cell};
        }
        const std::optional<CellDifference> d = comparison_.at(hour, band);
        const QString place = QStringLiteral("%1 UTC, %2: ")
                                  .arg(hour)
                                  .arg(QString::fromStdString(AnswerBandName(band)));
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
    grid(map).paintLabels(painter, caption);
    for (const int band : bands_)
        for (int hour = 0; hour < kHourCount; ++hour)
            paintCell(painter, map, hour, band);
}

void ComparePicture::paintCell(QPainter& painter, Map map, int hour, int band) const {
    // One pixel of background right and below separates the cells.
    const QRect rect = cellRect(map, hour, band).adjusted(0, 0, -1, -1);
    painter.setFont(PictureFont(10));
    if (map != Map::Difference) {
        const ComparedSide& side = map == Map::A ? comparison_.a : comparison_.b;
        const PathCell& cell = side.grid.at(hour, band);
        // Both sides use the same margins_, so equal margins get equal colours, though each counts
        // from its own side's threshold.
        const HeatMapScale scale(margins_);
        const std::optional<QColor> colour = scale.colour(cell);
        // The colour and the text both come from CellMargin, so a cell filled grey also gets the
        // hyphen.
        painter.fillRect(rect, colour ? *colour : QColor(kNoData));
        painter.setPen(colour ? ReadableTextColour(*colour) : QColor(kNoDataInk));
        painter.drawText(rect, Qt::AlignCenter, scale.text(cell));
        return;
    }
    const std::optional<CellDifference> d = comparison_.at(hour, band);
    if (!d) {
        painter.fillRect(rect, QColor(kNoData));
        painter.setPen(QColor(kNoDataInk));
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("-"));
        return;
    }
    // The colour follows db itself and the text its rounded() value, so two cells showing the same
    // number can differ a little in shade.
    const QColor full = differenceColour(d->db);
    const QColor fill = d->significant ? full : paled(full);
    painter.fillRect(rect, fill);
    // The pattern paints just its lines, so the pale fill, which has to be laid first, shows
    // between them.
    if (!d->significant)
        painter.fillRect(rect, QBrush(QColor(kHatch), Qt::BDiagPattern));
    // Chosen against the fill as painted: a paled colour can need darker ink than the full one.
    painter.setPen(ReadableTextColour(fill));
    painter.setFont(PictureFont(10, d->significant));
    painter.drawText(rect, Qt::AlignCenter, signedText(d->rounded()));
}

// The margin scale under B's map, for both A's and B's.
void ComparePicture::paintMarginLegend(QPainter& painter) const {
    const BandGrid b = grid(Map::B);
    const HeatMapScale scale(margins_);
    const int unitLeft = b.paintScaleBar(painter, scale, scale.unit());
    const QRect sample = b.sampleCell(unitLeft + 150, 0);
    painter.fillRect(sample, QColor(kNoData));
    BandGrid::paintSampleLabels(painter, sample, QStringLiteral("-"), kNoDataInk,
                                QStringLiteral("no data (fewer than 4 spots)"), 150);
}

// The difference's bar, over -kDifferenceRange..+kDifferenceRange, and the
// look of a difference within chance.
void ComparePicture::paintDifferenceLegend(QPainter& painter) const {
    const BandGrid d = grid(Map::Difference);
    // A scale of -10 to 10 dB divides by 10 on either side of 0, as differenceColour does, so the
    // bar shows the cells' colours before paling.
    const HeatMapScale scale(MarginScale{-kDifferenceRange, kDifferenceRange});
    const int unitLeft = d.paintScaleBar(painter, scale, QStringLiteral("dB, B less A"));
    const QRect sample = d.sampleCell(unitLeft + 100, 0);
    // A difference of 3 dB serves as the example, paled and then hatched in the same order as in
    // paintCell.
    painter.fillRect(sample, paled(differenceColour(3)));
    painter.fillRect(sample, QBrush(QColor(kHatch), Qt::BDiagPattern));
    BandGrid::paintSampleLabels(painter, sample, QString(), kInk, QStringLiteral("within chance"),
                                200);
    const QRect noData = d.sampleCell(unitLeft + 100, 1);
    painter.fillRect(noData, QColor(kNoData));
    BandGrid::paintSampleLabels(painter, noData, QStringLiteral("-"), kNoDataInk,
                                QStringLiteral("a side has fewer than 4 spots"), 200);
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

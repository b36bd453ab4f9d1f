/*
 * Draws one scan's answer as two maps of the same cells, mean margins above and spot counts below,
 * under three title lines. grid gives the top of each map, and both painting and the tooltip
 * lookup use it, so what is drawn and what is found under a point agree. paint clears the
 * background, draws the title, then runs paintMap once per kind, which builds a scale, fills the
 * cells and passes that same scale on to the legend.
 */
#include "picture/heat_map_picture.h"

#include <algorithm>

#include <QPainter>

#include "path/report.h"
#include "picture/band_grid.h"
#include "picture/colour_maps.h"
#include "picture/drawing.h"

using namespace band_grid;

namespace {

// The title lines are 18, 16 and 16 pixels high, 50 together, which leaves 6 before the first map.
constexpr int kTitleHeight = 56;
constexpr QRgb kNoSpots = 0xf2f2f2;

QString region(const std::string& locator, double lat, double lon, double km) {
    // The four texts go in with a single arg call, which replaces the markers in one pass, so a
    // percent sign and digit within a locator are not taken for a marker.
    return QStringLiteral("%1 (%2, %3) within %4 km")
        .arg(WithoutControls(Latin1Text(locator)), Latin1Text(FormatReal(lat, 1, 4)),
             Latin1Text(FormatReal(lon, 1, 4)), Latin1Text(FormatReal(km, 1, 0)));
}

} // namespace

HeatMapPicture::HeatMapPicture(const ScanAnswer& answer, MarginScale margins, PictureBands bands)
    : answer_(answer), margins_(margins), bands_(std::move(bands)) {}

int HeatMapPicture::mapHeightFor(const PictureBands& bands) {
    // Height does not depend on where the grid starts, so a grid at top 0 serves to measure it.
    // The legend is counted in, as each map has its own.
    return BandGrid(0, bands).height() + kLegendHeight;
}

BandGrid HeatMapPicture::grid(HeatMapKind kind) const {
    // The count map starts one map, its legend and a gap below the margin map.
    return {kMargin + kTitleHeight +
                (kind == HeatMapKind::Count ? mapHeightFor(bands_) + kMapGap : 0),
            bands_};
}

QSize HeatMapPicture::sizeFor(const PictureBands& bands) {
    return {kPictureWidth, kMargin + kTitleHeight + 2 * mapHeightFor(bands) + kMapGap + kMargin};
}

QSize HeatMapPicture::size() const {
    return sizeFor(bands_);
}

QRect HeatMapPicture::cellRect(HeatMapKind kind, int hour, int band) const {
    return grid(kind).cell(hour, band);
}

QColor HeatMapPicture::noDataColour() {
    return QColor(kNoData);
}

QColor HeatMapPicture::noSpotsColour() {
    return QColor(kNoSpots);
}

PictureTip HeatMapPicture::tipAt(QPoint point) const {
    for (const HeatMapKind kind : {HeatMapKind::Margin, HeatMapKind::Count}) {
        const std::optional<std::pair<int, int>> at = grid(kind).cellAt(point);
        if (!at)
            continue;
        const auto [hour, band] = *at;
        // The summary gives both the margin and the count, so the two maps have the same text for
        // a cell; just the area differs.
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
    return WithoutControls(Latin1Text(ScopeText(answer_.settings, answer_.scope)));
}

QString HeatMapPicture::subtitle() const {
    const PathSettings& s = answer_.settings;
    const int64_t found = answer_.totals.matchCount;
    // The matches on the bands not shown.
    int64_t elsewhere = found;
    // Takes the spots of each drawn cell off the total: with 120 found and 100 in the drawn bands,
    // 20 remain. A band must stand in bands_ once, or its spots would be taken off twice.
    for (const int band : bands_)
        for (int hour = 0; hour < kHourCount; ++hour)
            elsewhere -= answer_.grid.at(hour, band).count;
    // With nothing left over the phrase is empty and the sentence closes up around it.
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
    // Built once for the map, not per cell, since for counts the constructor searches the whole
    // grid for the busiest cell.
    const HeatMapScale scale(kind, answer_.grid, margins_);
    const QColor empty(kind == HeatMapKind::Margin ? kNoData : kNoSpots);
    grid(kind).paintLabels(painter, caption(kind));
    painter.setFont(PictureFont(10));
    for (const int band : bands_)
        for (int hour = 0; hour < kHourCount; ++hour) {
            const PathCell& cell = answer_.grid.at(hour, band);
            // There is no colour for a margin cell without a mean, which shows a hyphen, nor for a
            // count cell with no spots, which shows nothing.
            const std::optional<QColor> colour = scale.colour(cell);
            // One pixel of background right and below separates the cells.
            const QRect rect = cellRect(kind, hour, band).adjusted(0, 0, -1, -1);
            painter.fillRect(rect, colour ? *colour : empty);
            painter.setPen(colour ? ReadableTextColour(*colour) : QColor(kNoDataInk));
            painter.drawText(rect, Qt::AlignCenter, scale.text(cell));
        }
    paintLegend(painter, kind, scale);
}

// A colour bar with ticks and the unit, then a sample of the empty cell.
void HeatMapPicture::paintLegend(QPainter& painter, HeatMapKind kind,
                                 const HeatMapScale& scale) const {
    const BandGrid map = grid(kind);
    const int unitLeft = map.paintScaleBar(painter, scale, scale.unit());
    const bool margins = kind == HeatMapKind::Margin;
    const QRect sample = map.sampleCell(unitLeft + 150, 0);
    painter.fillRect(sample, QColor(margins ? kNoData : kNoSpots));
    // The sample carries the same text as a real empty cell of its map: a hyphen for margins,
    // nothing for counts.
    BandGrid::paintSampleLabels(
        painter, sample, margins ? QStringLiteral("-") : QString(), kNoDataInk,
        margins ? QStringLiteral("no data (fewer than 4 spots)") : QStringLiteral("no spots"), 150);
}

QImage HeatMapPicture::image() const {
    return DrawImage(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray HeatMapPicture::png() const {
    return DrawPng(size(), [this](QPainter& painter) { paint(painter); });
}

QByteArray HeatMapPicture::svg() const {
    // The path and the period go into the SVG's title, and the settings and totals into its
    // description.
    return DrawSvg(size(), QStringLiteral("spotlane: ") + title() + QStringLiteral(", ") + scope(),
                   subtitle(), [this](QPainter& painter) { paint(painter); });
}

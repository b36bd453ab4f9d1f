/*
 * Places and paints one map of bands by hours, with every position derived from top_ and the
 * number of bands. Heights add up downwards: caption, hour row, cells, then the legend, which
 * hangs on legendTop(). cell() and cellAt() use the same origin and cell size, so painting and
 * pointing agree. The band list is held by reference and must outlive the grid.
 */
#include "picture/band_grid.h"

#include <algorithm>

#include <QColor>
#include <QPainter>

#include "picture/drawing.h"

using namespace band_grid;

int BandGrid::height() const {
    return kCaptionHeight + kHourRowHeight + cellsHeight();
}

int BandGrid::cellsTop() const {
    return top_ + kCaptionHeight + kHourRowHeight;
}

int BandGrid::cellsHeight() const {
    return static_cast<int>(bands_.size()) * kCellHeight;
}

// The row is the band's place in the list, not its number. With top_ 12, hour 13 of the second
// band starts at x = 62 + 13 * 25 = 387, y = 44 + 18 = 62.
QRect BandGrid::cell(int hour, int band) const {
    const auto shown = std::find(bands_.begin(), bands_.end(), band);
    if (shown == bands_.end())
        return {};
    const auto line = static_cast<int>(shown - bands_.begin());
    return {kGridLeft + hour * kCellWidth, cellsTop() + line * kCellHeight, kCellWidth,
            kCellHeight};
}

std::optional<std::pair<int, int>> BandGrid::cellAt(QPoint point) const {
    // This test must precede the divisions: they truncate toward zero, so a point one pixel left
    // of the grid would count as hour 0, and one below it would index past the last band.
    if (!QRect(kGridLeft, cellsTop(), kGridWidth, cellsHeight()).contains(point))
        return std::nullopt;
    const int hour = (point.x() - kGridLeft) / kCellWidth;
    const int band = bands_[static_cast<std::size_t>((point.y() - cellsTop()) / kCellHeight)];
    return std::pair{hour, band};
}

void BandGrid::paintLabels(QPainter& painter, const QString& caption) const {
    // QColor takes a QRgb as opaque whatever its alpha byte, so these constants can leave it out.
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(12, true));
    painter.drawText(QRect(kMargin, top_, kLabelWidth + kGridWidth, kCaptionHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.setFont(PictureFont(10));
    const int hourTop = top_ + kCaptionHeight;
    painter.drawText(QRect(kMargin, hourTop, kLabelWidth - 4, kHourRowHeight),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("UTC"));
    for (int hour = 0; hour < kHourCount; ++hour)
        painter.drawText(QRect(kGridLeft + hour * kCellWidth, hourTop, kCellWidth, kHourRowHeight),
                         Qt::AlignCenter, QString::number(hour));
    for (const int band : bands_)
        painter.drawText(QRect(kMargin, cell(0, band).top(), kLabelWidth - 6, kCellHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(AnswerBandName(band)));
}

int BandGrid::legendTop() const {
    return cellsTop() + cellsHeight() + 8;
}

int BandGrid::paintScaleBar(QPainter& painter, const HeatMapScale& scale,
                            const QString& unit) const {
    const int barTop = legendTop();
    painter.setPen(QColor(kInk));
    painter.setFont(PictureFont(10));
    scale.paintBar(painter, QPoint(kGridLeft, barTop));
    const int unitLeft = kGridLeft + HeatMapScale::kBarWidth + 24;
    painter.drawText(QRect(unitLeft, barTop - 2, 140, 14), Qt::AlignLeft | Qt::AlignVCenter, unit);
    return unitLeft;
}

QRect BandGrid::sampleCell(int left, int line) const {
    return {left, legendTop() - 3 + line * (kCellHeight + 2), kCellWidth - 1, kCellHeight - 1};
}

// Sets no font, so both texts use the painter's current one. The pen is left at kInk, whatever
// `ink` was.
void BandGrid::paintSampleLabels(QPainter& painter, QRect cell, const QString& text, QRgb ink,
                                 const QString& label, int labelWidth) {
    painter.setPen(QColor(ink));
    painter.drawText(cell, Qt::AlignCenter, text);
    painter.setPen(QColor(kInk));
    painter.drawText(QRect(cell.right() + 6, cell.top(), labelWidth, kCellHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
}

QString WithoutControls(QString text) {
    // Works on the by-value copy; a space, 0x20, is the first character kept.
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

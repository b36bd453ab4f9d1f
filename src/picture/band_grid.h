#pragma once

#include <optional>

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>

#include "path/answer_bands.h"
#include "path/matcher.h"
#include "picture/heat_map_scale.h"

class QPainter;

// The measures and colours that every picture of bands by UTC hours shares
// (the heat maps, a comparison), in pixels. A cell is wide enough for "-13",
// "999" or "1.2k".
namespace band_grid {
inline constexpr int kMargin = 12;
inline constexpr int kLabelWidth = 50; // "2200 m"
inline constexpr int kCellWidth = 25;
inline constexpr int kCellHeight = 18;
inline constexpr int kCaptionHeight = 18;
inline constexpr int kHourRowHeight = 14;
inline constexpr int kLegendHeight = 40;
inline constexpr int kMapGap = 10;
inline constexpr int kGridLeft = kMargin + kLabelWidth;
inline constexpr int kGridWidth = kHourCount * kCellWidth;
inline constexpr int kPictureWidth = kGridLeft + kGridWidth + kMargin;

inline constexpr QRgb kBackground = 0xffffff;
inline constexpr QRgb kInk = 0x202020;
inline constexpr QRgb kNoData = 0xd0d0d0;
inline constexpr QRgb kNoDataInk = 0x606060;
} // namespace band_grid

// One map of such a picture: its caption at `top`, the hours under it, then
// a row of cells for each of `bands`, in their order.
class BandGrid {
public:
    BandGrid(int top, const PictureBands& bands) : top_(top), bands_(bands) {}

    // The caption, the hours and the cells, legend below left out.
    int height() const;
    int cellsTop() const;
    int cellsHeight() const;
    int legendTop() const;
    // A cell; empty where `band` is not one of the rows.
    QRect cell(int hour, int band) const;
    // The hour and band of the cell at `point`, if any.
    std::optional<std::pair<int, int>> cellAt(QPoint point) const;
    // The caption, the hour labels and each row's band name.
    void paintLabels(QPainter& painter, const QString& caption) const;
    // The legend under the cells: `scale`'s colour bar and `unit` beside
    // it. Returns the left edge of the unit, which the samples keep to.
    int paintScaleBar(QPainter& painter, const HeatMapScale& scale, const QString& unit) const;
    // The `line`th sample cell of the legend (0 beside the bar, 1 below it),
    // `left` pixels in; its fill is the caller's.
    QRect sampleCell(int left, int line) const;
    // A sample's text in it, in `ink`, and its label beside it.
    static void paintSampleLabels(QPainter& painter, QRect cell, const QString& text, QRgb ink,
                                  const QString& label, int labelWidth);

private:
    int top_;
    const PictureBands& bands_;
};

// XML 1.0 allows no control character but tab, line feed and carriage
// return; a title has no use for those either. Latin-1 holds no other
// character that XML forbids.
QString WithoutControls(QString text);

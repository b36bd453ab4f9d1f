#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include "path/matcher.h"
#include "picture/margin_scale.h"

class QPainter;

enum class HeatMapKind { Margin, Count };

// How a picture turns a cell into a colour and a text. Margins use the
// diverging map over a fixed MarginScale, centred on 0 dB and clipped at its
// ends; a cell with fewer than 4 spots has no average and no colour: "no
// data", as the report's hyphen. Counts use viridis over log10 of the count
// from 1 spot to the busiest cell of any band, shown or not (at least 10),
// so that a cell's colour does not change with the bands shown; every count of 1 or more
// has a colour, and a cell without spots is left empty. The margin heat map
// and the seasonal picture share the margin scale, legend and all.
class HeatMapScale {
public:
    HeatMapScale(HeatMapKind kind, const PathGrid& grid, MarginScale margins = {});
    // The margin scale, which needs no grid.
    explicit HeatMapScale(MarginScale margins);

    // The cell's colour; none for "no data" (margins) or no spots (counts).
    std::optional<QColor> colour(const PathCell& cell) const;
    // The value written in the cell: the report's whole dB for margins, "-"
    // for "no data"; the count (1.2k, 35k, 1.4M when large) for counts,
    // nothing for 0.
    QString text(const PathCell& cell) const;

    // The legend: the colour at a fraction 0..1 of the bar, its labelled
    // ticks, and the unit.
    QColor colourAt(double fraction) const;
    struct Tick {
        double fraction;
        QString label;
    };
    std::vector<Tick> ticks() const;
    QString unit() const;
    // A value of the bar (dB, or log10 of spots) as a colour.
    QColor colourOf(double value) const;

    // The legend's bar: kBarWidth x kBarHeight pixels from `topLeft`, its
    // ticks and their labels below it, in the painter's pen and font.
    static constexpr int kBarWidth = 240;
    static constexpr int kBarHeight = 10;
    void paintBar(QPainter& painter, QPoint topLeft) const;

private:
    double fractionOf(double value) const;

    HeatMapKind kind_;
    double low_; // dB, or log10 of spots
    double high_;
};

// A count in at most four characters: 999, 1.2k, 35k, 999k, 1.4M, 12M.
QString ShortCount(int64_t count);

// What a cell holds, in words, for the pictures' tooltips: "14 UTC, 20 m:
// mean margin 5 dB, 37 spots", the margin as the report prints it; a cell
// of fewer than 4 spots has no mean margin.
QString CellSummary(int hour, int bandRow, const PathCell& cell);

// A picture's tooltip at a point: its text, and the area of the picture it
// holds for (a cell, or the rest of the picture).
struct PictureTip {
    QString text;
    QRect area;
};

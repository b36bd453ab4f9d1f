#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QString>

#include "path/matcher.h"

enum class HeatMapKind { Margin, Count };

// How one heat map turns a cell into a colour and a text. Margins use the
// diverging map centred on 0 dB, symmetric to a range of whole tens of dB
// that holds every margin shown; counts use viridis over log10 of the count
// from 4 spots to the busiest cell. Cells with fewer than 4 spots have no
// colour: they are "no data", as the report's hyphen.
class HeatMapScale {
public:
    HeatMapScale(HeatMapKind kind, const PathGrid& grid);

    // The cell's colour; none for "no data".
    std::optional<QColor> colour(const PathCell& cell) const;
    // The value written in the cell: the report's whole dB for margins, the
    // count (1.2k, 35k, 1.4M when large) for counts; "-" for "no data".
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

private:
    double fractionOf(double value) const;

    HeatMapKind kind_;
    double low_; // dB, or log10 of spots
    double high_;
};

// A count in at most four characters: 999, 1.2k, 35k, 999k, 1.4M, 12M.
QString ShortCount(int64_t count);

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "core/settings.h"
#include "path/answer_bands.h"
#include "path/range_answer.h"
#include "picture/heat_map_scale.h"
#include "picture/margin_scale.h"

class QPainter;

// The seasonal picture of a range of months: one panel per band shown (the
// longest wavelength first, three to a row; by default the nine HF bands
// and 60 m), each with the range's months as rows (oldest at
// the top) and the 24 UTC hours as columns, a cell coloured by its mean
// margin as the report prints it. Every panel shares the margin heat map's
// fixed scale and legend (HeatMapScale), so that colours compare across
// bands, ranges, paths and the two kinds of picture. Cells with fewer than
// 4 spots are grey ("no data"), as in the heat maps; a month the source
// does not hold is a grey row marked "missing".
class SeasonMapPicture {
public:
    SeasonMapPicture(const PathSettings& settings, const RangeAnswer& answer,
                     MarginScale margins = {}, PictureBands bands = DefaultPictureBands());

    QSize size() const;
    // The cell of the month in row `row` (0: `from`), `hour` and band row
    // `band`; an empty rectangle for a band not shown.
    QRect cellRect(int row, int hour, int band) const;
    static QColor noDataColour();
    static QColor missingColour();
    // A margin's colour on the scale `margins`.
    static QColor marginColour(int64_t margin, MarginScale margins = {});

    // The tooltip at `point` of the picture: the month of the cell there and
    // what it holds, or that the month is missing; else the title.
    PictureTip tipAt(QPoint point) const;

    // The two title lines: what the panels show and the range; the path,
    // power, period and source.
    QString title() const;
    QString scope() const;
    void paint(QPainter& painter) const;
    QImage image() const;
    QByteArray png() const;
    QByteArray svg() const;

private:
    void paintPanel(QPainter& painter, int band) const;
    void paintLegend(QPainter& painter) const;
    int rows() const;
    int panelOf(int band) const; // -1: not shown
    QPoint panelOrigin(int band) const;

    PathSettings settings_;
    RangeAnswer answer_;
    HeatMapScale scale_;
    PictureBands bands_;
};

#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "path/answer_bands.h"
#include "path/comparison.h"
#include "picture/band_grid.h"
#include "picture/heat_map_scale.h"
#include "picture/margin_scale.h"

class QPainter;

// The picture of a comparison: a title naming each side's path, period,
// source and settings, then three maps of bands by 24 UTC hours: A's mean
// margin, B's (both on the heat maps' margin scale, one legend), and B - A
// on a diverging scale centred on 0 dB, fixed at +-kDifferenceRange. A
// difference within chance (under twice its standard error) is hatched and
// pale; one beyond it is solid, its value bold. A cell where either side
// has fewer than 4 spots is grey, "no data".
class ComparePicture {
public:
    static constexpr int kDifferenceRange = 10; // dB

    enum class Map { A, B, Difference };

    // `bands`: the rows drawn, as the heat maps draw them.
    explicit ComparePicture(const Comparison& comparison, MarginScale margins = {},
                            PictureBands bands = DefaultPictureBands());

    static QSize sizeFor(const PictureBands& bands);
    QSize size() const;
    // The cell of `hour` (0..23) and band row `band` in map `map`; empty
    // where the band is not drawn.
    QRect cellRect(Map map, int hour, int band) const;
    // A difference's colour, before a difference within chance is paled.
    static QColor differenceColour(double db);

    // The title lines: each side's path, then its period, source, power and
    // threshold. Characters that XML forbids are left out.
    QString title() const;
    // What a cell holds, in words, for the window's tooltip; else the title.
    PictureTip tipAt(QPoint point) const;

    void paint(QPainter& painter) const;
    QImage image() const;
    QByteArray png() const;
    QByteArray svg() const;

private:
    void paintTitle(QPainter& painter) const;
    void paintGrid(QPainter& painter, Map map, const QString& caption) const;
    void paintCell(QPainter& painter, Map map, int hour, int band) const;
    BandGrid grid(Map map) const;
    void paintMarginLegend(QPainter& painter) const;
    void paintDifferenceLegend(QPainter& painter) const;

    Comparison comparison_;
    MarginScale margins_;
    PictureBands bands_;
};

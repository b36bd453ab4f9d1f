#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "path/comparison.h"
#include "picture/heat_map_scale.h"
#include "picture/margin_scale.h"

class QPainter;

// The picture of a comparison: a title naming each side's path, period,
// source and settings, then three maps of 9 bands by 24 UTC hours: A's mean
// margin, B's (both on the heat maps' margin scale, one legend), and B - A
// on a diverging scale centred on 0 dB, fixed at +-kDifferenceRange. A
// difference within chance (under twice its standard error) is hatched and
// pale; one beyond it is solid, its value bold. A cell where either side
// has fewer than 4 spots is grey, "no data".
class ComparePicture {
public:
    static constexpr int kDifferenceRange = 10; // dB

    enum class Map { A, B, Difference };

    explicit ComparePicture(const Comparison& comparison, MarginScale margins = {});

    static QSize size();
    // The cell of `hour` (0..23) and `bandIndex` (1..9) in map `map`.
    static QRect cellRect(Map map, int hour, int bandIndex);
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
    void paintCell(QPainter& painter, Map map, int hour, int bandIndex) const;
    void paintMarginLegend(QPainter& painter) const;
    void paintDifferenceLegend(QPainter& painter) const;

    Comparison comparison_;
    MarginScale margins_;
};

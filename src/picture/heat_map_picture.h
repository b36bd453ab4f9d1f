#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "core/settings.h"
#include "path/answer_bands.h"
#include "path/answer_scope.h"
#include "path/matcher.h"
#include "path/scan.h"
#include "picture/band_grid.h"
#include "picture/heat_map_scale.h"

class QPainter;

// What one scan answered: the settings it evaluated, its totals, its grid
// and where its spots came from.
struct ScanAnswer {
    PathSettings settings;
    ScanTotals totals;
    PathGrid grid;
    AnswerScope scope;
};

// The picture of a scan's answer: a title with both regions, the period
// (month or range, and days) and source, power, threshold and the spot
// totals, then two heat maps of the bands shown (the longest wavelength at
// the top; by default the nine HF bands and 60 m) by 24 UTC hours, the
// average margin and the spot count, each with its legend. One drawing
// serves the screen, PNG and SVG. The layout is fixed for the bands shown,
// so a cell's place depends only on its hour and band.
class HeatMapPicture {
public:
    explicit HeatMapPicture(const ScanAnswer& answer, MarginScale margins = {},
                            PictureBands bands = DefaultPictureBands());

    QSize size() const;
    // The size of a picture of `bands`, before there is an answer.
    static QSize sizeFor(const PictureBands& bands);
    // The cell of `hour` (0..23) and band row `band` in map `kind`; an empty
    // rectangle for a band not shown.
    QRect cellRect(HeatMapKind kind, int hour, int band) const;
    // How margin cells without an average ("no data"), and count cells
    // without spots, are filled.
    static QColor noDataColour();
    static QColor noSpotsColour();

    // The tooltip at `point` of the picture: what the cell there holds (in
    // either map), else the two title lines.
    PictureTip tipAt(QPoint point) const;

    // The three title lines: the path, the period and source, the settings
    // and totals. Characters that XML forbids (control bytes of a locator)
    // are left out, so that the SVG stays well-formed.
    QString title() const;
    QString scope() const;
    QString subtitle() const;

    void paint(QPainter& painter) const;
    QImage image() const;
    QByteArray png() const;
    QByteArray svg() const;

private:
    void paintTitle(QPainter& painter) const;
    void paintMap(QPainter& painter, HeatMapKind kind) const;
    void paintLegend(QPainter& painter, HeatMapKind kind, const HeatMapScale& scale) const;
    QString caption(HeatMapKind kind) const;

    static int mapHeightFor(const PictureBands& bands);
    BandGrid grid(HeatMapKind kind) const;

    ScanAnswer answer_;
    MarginScale margins_;
    PictureBands bands_;
};

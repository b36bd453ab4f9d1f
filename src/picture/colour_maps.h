#pragma once

#include <QColor>

// Colour scales that colour-blind readers can tell apart, and text on them.

// Viridis, the perceptually uniform sequential map: t from 0 (dark violet) to
// 1 (yellow); values outside are clamped.
QColor ViridisColour(double t);

// ColorBrewer's red-blue diverging map: t from -1 (dark red) through 0 (near
// white) to +1 (dark blue); values outside are clamped.
QColor DivergingColour(double t);

// Black or white, whichever contrasts more with `background` (WCAG
// relative luminance), so a value written on a cell stays readable.
QColor ReadableTextColour(const QColor& background);

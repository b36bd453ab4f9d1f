#pragma once

#include <QIcon>
#include <QImage>

class QPainter;

// The program's icon: a small spectrum waterfall, short coloured signal traces
// on a dark blue ground, drawn at 48, 32 and 16 pixels.
QIcon WaterfallIcon();

// Paints the waterfall on `painter` over the square (0, 0, size, size), in
// whole pixels: the same drawing for the window's icon, the installed PNG
// sizes and the scalable SVG.
void PaintWaterfall(QPainter& painter, int size);

// The waterfall as an image of size x size pixels.
QImage WaterfallImage(int size);

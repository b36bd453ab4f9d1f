#include "window/waterfall_icon.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// One signal trace on a 48-unit square: a column, the rows it spans, a colour.
struct Trace {
    int x;
    int top;
    int bottom;
    QRgb colour;
};

constexpr Trace kTraces[] = {
    {6, 4, 20, qRgb(255, 230, 60)},  {13, 26, 44, qRgb(80, 230, 120)},
    {20, 8, 30, qRgb(255, 80, 60)},  {27, 30, 42, qRgb(90, 200, 255)},
    {33, 2, 14, qRgb(255, 150, 40)}, {38, 18, 38, qRgb(255, 230, 60)},
    {43, 6, 16, qRgb(80, 230, 120)},
};

constexpr QRgb kGround = qRgb(8, 16, 80);
constexpr QRgb kNoise = qRgb(30, 50, 150);

// Faint receiver noise: a fixed pseudo-random speckle, the same on every
// start. One path of single-pixel squares, so that the SVG holds one element
// for it; a pixel hit twice is added once.
QPainterPath noisePath(int size) {
    std::set<std::pair<int, int>> pixels;
    uint32_t state = 12345;
    for (int i = 0; i < size * size / 6; ++i) {
        state = state * 1103515245u + 12345u;
        const int x = static_cast<int>((state >> 8) % static_cast<uint32_t>(size));
        state = state * 1103515245u + 12345u;
        const int y = static_cast<int>((state >> 8) % static_cast<uint32_t>(size));
        pixels.emplace(x, y);
    }
    QPainterPath path;
    for (const auto& [x, y] : pixels)
        path.addRect(x, y, 1, 1);
    return path;
}

} // namespace

void PaintWaterfall(QPainter& painter, int size) {
    painter.fillRect(0, 0, size, size, QColor::fromRgb(kGround));
    painter.fillPath(noisePath(size), QColor::fromRgb(kNoise));
    const double scale = size / 48.0;
    // Traces two pixels wide from 32 pixels up, wider in proportion beyond
    // 48, so that the large installed sizes keep the small icon's look.
    const int width = size >= 32 ? std::max(2, size / 24) : 1;
    for (const Trace& t : kTraces) {
        const int x = static_cast<int>(t.x * scale);
        const int top = static_cast<int>(t.top * scale);
        const int height = static_cast<int>((t.bottom - t.top) * scale) + 1;
        painter.fillRect(x, top, width, height, QColor::fromRgb(t.colour));
    }
}

QImage WaterfallImage(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintWaterfall(painter, size);
    return image;
}

QIcon WaterfallIcon() {
    QIcon icon;
    for (int size : {48, 32, 16})
        icon.addPixmap(QPixmap::fromImage(WaterfallImage(size)));
    return icon;
}

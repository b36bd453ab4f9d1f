#include "window/waterfall_icon.h"

#include <cstdint>

#include <QImage>
#include <QPainter>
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

// Faint receiver noise: a fixed pseudo-random speckle, the same on every start.
void drawNoise(QImage& image) {
    uint32_t state = 12345;
    const int size = image.width();
    for (int i = 0; i < size * size / 6; ++i) {
        state = state * 1103515245u + 12345u;
        const int x = static_cast<int>((state >> 8) % static_cast<uint32_t>(size));
        state = state * 1103515245u + 12345u;
        const int y = static_cast<int>((state >> 8) % static_cast<uint32_t>(size));
        image.setPixel(x, y, qRgb(30, 50, 150));
    }
}

QPixmap drawWaterfall(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(qRgb(8, 16, 80));
    drawNoise(image);
    QPainter painter(&image);
    const double scale = size / 48.0;
    const int width = size >= 32 ? 2 : 1;
    for (const Trace& t : kTraces) {
        const int x = static_cast<int>(t.x * scale);
        const int top = static_cast<int>(t.top * scale);
        const int height = static_cast<int>((t.bottom - t.top) * scale) + 1;
        painter.fillRect(x, top, width, height, QColor::fromRgb(t.colour));
    }
    return QPixmap::fromImage(image);
}

} // namespace

QIcon WaterfallIcon() {
    QIcon icon;
    for (int size : {48, 32, 16})
        icon.addPixmap(drawWaterfall(size));
    return icon;
}

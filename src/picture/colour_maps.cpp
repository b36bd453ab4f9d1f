/*
 * Turns a position on a scale into a colour and picks a legible text colour for it. Both maps
 * blend linearly in RGB between neighbours of an eleven-entry table; the diverging one first
 * shifts -1..1 onto the table's 0..1.
 */
#include "picture/colour_maps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// matplotlib's viridis at t = 0, 0.1, ..., 1.
constexpr std::array<QRgb, 11> kViridis{0x440154, 0x482475, 0x414487, 0x355f8d, 0x2a788e, 0x21918c,
                                        0x22a884, 0x44bf70, 0x7ad151, 0xbddf26, 0xfde725};

// ColorBrewer RdBu, 11 classes, from the most negative to the most positive.
constexpr std::array<QRgb, 11> kRedBlue{0x67001f, 0xb2182b, 0xd6604d, 0xf4a582, 0xfddbc7, 0xf7f7f7,
                                        0xd1e5f0, 0x92c5de, 0x4393c3, 0x2166ac, 0x053061};

int mix(int a, int b, double f) {
    return static_cast<int>(std::lround(a + (b - a) * f));
}

// Linear interpolation between the table's neighbours at t in 0..1.
QColor interpolate(const std::array<QRgb, 11>& table, double t) {
    // Eleven entries make ten intervals: t = 0.25 gives position 2.5, halfway between entries 2
    // and 3. At t = 1 the position is 10, so the upper index must be held at 10.
    const double position = std::clamp(t, 0.0, 1.0) * static_cast<double>(table.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(position));
    const std::size_t high = std::min(low + 1, table.size() - 1);
    const double f = position - static_cast<double>(low);
    const QColor a(table[low]);
    const QColor b(table[high]);
    return QColor(mix(a.red(), b.red(), f), mix(a.green(), b.green(), f),
                  mix(a.blue(), b.blue(), f));
}

// Undoes the sRGB encoding of a 0..255 channel, since luminance is a weighted sum of linear light.
double linearChannel(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QColor ViridisColour(double t) {
    return interpolate(kViridis, t);
}

QColor DivergingColour(double t) {
    // Maps 0 to 0.5, the table's middle entry.
    return interpolate(kRedBlue, (std::clamp(t, -1.0, 1.0) + 1.0) / 2.0);
}

QColor ReadableTextColour(const QColor& background) {
    const double luminance = 0.2126 * linearChannel(background.red()) +
                             0.7152 * linearChannel(background.green()) +
                             0.0722 * linearChannel(background.blue());
    // The two ratios meet near luminance 0.179; a tie goes to black.
    const double againstWhite = 1.05 / (luminance + 0.05);
    const double againstBlack = (luminance + 0.05) / 0.05;
    return againstWhite > againstBlack ? QColor(Qt::white) : QColor(Qt::black);
}

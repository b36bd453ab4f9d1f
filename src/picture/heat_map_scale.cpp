#include "picture/heat_map_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "path/report.h"
#include "picture/colour_maps.h"

namespace {

constexpr int64_t kSmallestMarginRange = 10; // dB either side of 0

int64_t marginRange(const PathGrid& grid) {
    int64_t largest = 0;
    for (int hour = 0; hour < kHourCount; ++hour)
        for (int band = 1; band <= kBandCount; ++band)
            if (const auto margin = CellMargin(grid.at(hour, band)))
                largest = std::max(largest, std::abs(*margin));
    const int64_t tens = (largest + 9) / 10 * 10;
    return std::max(kSmallestMarginRange, tens);
}

int64_t busiestCount(const PathGrid& grid) {
    int64_t most = 0;
    for (int hour = 0; hour < kHourCount; ++hour)
        for (int band = 1; band <= kBandCount; ++band)
            most = std::max(most, grid.at(hour, band).count);
    return most;
}

} // namespace

HeatMapScale::HeatMapScale(HeatMapKind kind, const PathGrid& grid) : kind_(kind) {
    if (kind == HeatMapKind::Margin) {
        high_ = static_cast<double>(marginRange(grid));
        low_ = -high_;
    } else {
        // A scale of at least 4 to 10 spots, so that a map of few spots
        // still spreads its colours.
        low_ = std::log10(static_cast<double>(kFewestReportedSpots));
        high_ = std::log10(static_cast<double>(std::max<int64_t>(busiestCount(grid), 10)));
    }
}

double HeatMapScale::fractionOf(double value) const {
    return (value - low_) / (high_ - low_);
}

QColor HeatMapScale::colourAt(double fraction) const {
    if (kind_ == HeatMapKind::Margin)
        return DivergingColour(fraction * 2.0 - 1.0);
    return ViridisColour(fraction);
}

std::optional<QColor> HeatMapScale::colour(const PathCell& cell) const {
    if (kind_ == HeatMapKind::Margin) {
        const std::optional<int64_t> margin = CellMargin(cell);
        if (!margin)
            return std::nullopt;
        return colourAt(fractionOf(static_cast<double>(*margin)));
    }
    if (cell.count < kFewestReportedSpots)
        return std::nullopt;
    return colourAt(fractionOf(std::log10(static_cast<double>(cell.count))));
}

QString HeatMapScale::text(const PathCell& cell) const {
    if (kind_ == HeatMapKind::Margin) {
        const std::optional<int64_t> margin = CellMargin(cell);
        return margin ? QString::number(*margin) : QStringLiteral("-");
    }
    return cell.count < kFewestReportedSpots ? QStringLiteral("-") : ShortCount(cell.count);
}

std::vector<HeatMapScale::Tick> HeatMapScale::ticks() const {
    std::vector<Tick> ticks;
    if (kind_ == HeatMapKind::Margin) {
        for (int step = 0; step <= 4; ++step) {
            const double value = low_ + (high_ - low_) * step / 4.0;
            ticks.push_back({step / 4.0, QString::number(std::lround(value))});
        }
        return ticks;
    }
    ticks.push_back({0.0, QString::number(kFewestReportedSpots)});
    for (double power = 1.0; power <= high_; power += 1.0)
        ticks.push_back({fractionOf(power), ShortCount(std::llround(std::pow(10.0, power)))});
    // The busiest cell's count closes the bar when it is no power of ten
    // and leaves room for its label.
    if (1.0 - ticks.back().fraction > 0.15)
        ticks.push_back({1.0, ShortCount(std::llround(std::pow(10.0, high_)))});
    return ticks;
}

QString HeatMapScale::unit() const {
    return kind_ == HeatMapKind::Margin ? QStringLiteral("dB above the threshold")
                                        : QStringLiteral("spots (log scale)");
}

QString ShortCount(int64_t count) {
    if (count < 1000)
        return QString::number(count);
    const auto scaled = [](int64_t value, double unit, const char* suffix) {
        const double shown = static_cast<double>(value) / unit;
        const int decimals = shown < 9.95 ? 1 : 0;
        return QString::number(shown, 'f', decimals) + QLatin1String(suffix);
    };
    if (count < 999500)
        return scaled(count, 1e3, "k");
    return scaled(count, 1e6, "M");
}

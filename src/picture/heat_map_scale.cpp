#include "picture/heat_map_scale.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>

#include "path/open_hours.h"
#include "path/report.h"
#include "picture/colour_maps.h"

namespace {

// A count scale spans at least 1 to 10 spots, so that a map of few spots
// still spreads its colours (and one whose busiest cell has a single spot
// has a scale at all).
constexpr int64_t kSmallestBusiestCount = 10;

int64_t busiestCount(const PathGrid& grid) {
    int64_t most = 0;
    for (int hour = 0; hour < kHourCount; ++hour)
        for (int band = 1; band <= kAnswerBandCount; ++band)
            most = std::max(most, grid.at(hour, band).count);
    return most;
}

QString signedDb(int value) {
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

} // namespace

HeatMapScale::HeatMapScale(HeatMapKind kind, const PathGrid& grid, MarginScale margins)
    : kind_(kind) {
    if (kind == HeatMapKind::Margin) {
        low_ = margins.low;
        high_ = margins.high;
    } else {
        low_ = 0.0; // log10 of 1 spot
        high_ =
            std::log10(static_cast<double>(std::max(busiestCount(grid), kSmallestBusiestCount)));
    }
}

HeatMapScale::HeatMapScale(MarginScale margins)
    : kind_(HeatMapKind::Margin), low_(margins.low), high_(margins.high) {}

double HeatMapScale::fractionOf(double value) const {
    return (value - low_) / (high_ - low_);
}

// Margins: each side of 0 dB has the whole half of the diverging map, so
// that 0 dB stays white on an asymmetric scale; beyond the ends, clipped.
QColor HeatMapScale::colourOf(double value) const {
    if (kind_ == HeatMapKind::Margin)
        return DivergingColour(value >= 0.0 ? value / high_ : value / -low_);
    return ViridisColour(fractionOf(value));
}

QColor HeatMapScale::colourAt(double fraction) const {
    return colourOf(low_ + fraction * (high_ - low_));
}

std::optional<QColor> HeatMapScale::colour(const PathCell& cell) const {
    if (kind_ == HeatMapKind::Margin) {
        const std::optional<int64_t> margin = CellMargin(cell);
        if (!margin)
            return std::nullopt;
        return colourOf(static_cast<double>(*margin));
    }
    if (cell.count < 1)
        return std::nullopt;
    return colourOf(std::log10(static_cast<double>(cell.count)));
}

QString HeatMapScale::text(const PathCell& cell) const {
    if (kind_ == HeatMapKind::Margin) {
        const std::optional<int64_t> margin = CellMargin(cell);
        return margin ? QString::number(*margin) : QStringLiteral("-");
    }
    return cell.count < 1 ? QString() : ShortCount(cell.count);
}

// Margins: both ends, marked as taking everything beyond them, and 0 dB.
// Counts: 1, each power of ten, and the busiest cell where it has room.
std::vector<HeatMapScale::Tick> HeatMapScale::ticks() const {
    std::vector<Tick> ticks;
    if (kind_ == HeatMapKind::Margin) {
        const int low = static_cast<int>(low_);
        const int high = static_cast<int>(high_);
        // A label is about a sixth of the bar wide: 0 dB only where it
        // clears both ends' labels.
        constexpr double kLabelRoom = 0.17;
        const double zero = fractionOf(0.0);
        ticks.push_back({0.0, QStringLiteral("\u2264") + signedDb(low)});
        if (zero >= kLabelRoom && zero <= 1.0 - kLabelRoom)
            ticks.push_back({zero, QStringLiteral("0")});
        ticks.push_back({1.0, QStringLiteral("\u2265") + signedDb(high)});
        return ticks;
    }
    ticks.push_back({0.0, QStringLiteral("1")});
    for (double power = 1.0; power <= high_; power += 1.0)
        ticks.push_back({fractionOf(power), ShortCount(std::llround(std::pow(10.0, power)))});
    if (1.0 - ticks.back().fraction > 0.15)
        ticks.push_back({1.0, ShortCount(std::llround(std::pow(10.0, high_)))});
    return ticks;
}

QString HeatMapScale::unit() const {
    return kind_ == HeatMapKind::Margin ? QStringLiteral("dB above the threshold")
                                        : QStringLiteral("spots (log scale)");
}

void HeatMapScale::paintBar(QPainter& painter, QPoint topLeft) const {
    // A gradient, not a strip per pixel, keeps the SVG small.
    constexpr int kStops = 40;
    const int left = topLeft.x();
    const int bottom = topLeft.y() + kBarHeight;
    QLinearGradient bar(left, 0, left + kBarWidth, 0);
    for (int stop = 0; stop <= kStops; ++stop)
        bar.setColorAt(stop / double(kStops), colourAt(stop / double(kStops)));
    painter.fillRect(QRect(topLeft, QSize(kBarWidth, kBarHeight)), bar);
    for (const Tick& tick : ticks()) {
        const int x = left + static_cast<int>(tick.fraction * (kBarWidth - 1));
        painter.drawLine(x, bottom, x, bottom + 3);
        painter.drawText(QRect(x - 20, bottom + 4, 40, 12), Qt::AlignCenter, tick.label);
    }
}

QString ShortCount(int64_t count) {
    return QString::fromStdString(ShortCountText(count));
}

QString CellSummary(int hour, int bandRow, const PathCell& cell) {
    const QString place = QStringLiteral("%1 UTC, %2: ")
                              .arg(hour)
                              .arg(QString::fromStdString(AnswerBandName(bandRow)));
    const std::optional<int64_t> margin = CellMargin(cell);
    const QString spots =
        cell.count == 1 ? QStringLiteral("1 spot") : QStringLiteral("%1 spots").arg(cell.count);
    if (!margin)
        return place + QStringLiteral("no mean margin (fewer than 4 spots), ") + spots;
    return place + QStringLiteral("mean margin %1 dB, ").arg(*margin) + spots;
}

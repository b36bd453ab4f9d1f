/*
 * Turns the grid's nine report bands into a short text on when the path was open. Each band is
 * reduced to the run of open hours around its best cell, or put on the closed list; the runs are
 * then ranked by that cell and written out. Nothing is kept between calls, and the grid is only
 * read.
 */
#include "path/open_hours.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "path/cell_spread.h"
#include "path/report.h"

namespace {

// The openings named with their hours; further open bands are only listed.
constexpr std::size_t kNamedOpenings = 3;

bool isOpen(const PathCell& cell) {
    // The sum has the sign of the mean, so no division is needed; an empty cell has sum 0 and is
    // closed.
    return cell.count >= kFewestReportedSpots && cell.sum > 0;
}

// A band's named opening: its hours and what they hold.
struct Opening {
    int bandIndex = 0;
    int first = 0; // UTC hours, first and last included; first > last across midnight
    int last = 0;
    bool allDay = false;
    double rank = 0; // the lower bound of its best cell
    int64_t spots = 0;
    int64_t sum = 0;
};

// Without a standard error the bound is the mean itself. With one, a mean of 5 dB and an error of
// 3 gives -1, which ranks below a mean of 3 dB with an error of 0.5, giving 2. The cell must have
// spots, as the mean divides by their count.
double lowerBound(const PathCell& cell, const PathSettings& s) {
    const double mean = static_cast<double>(cell.sum) / static_cast<double>(cell.count);
    return mean - 2 * CellSe(cell, s).value_or(0);
}

// The opening of `bandIndex` that holds its best-ranked open hour; none
// without an open hour.
std::optional<Opening> bandOpening(const PathGrid& grid, const PathSettings& s, int bandIndex) {
    std::optional<int> best;
    double bestRank = 0;
    for (int hour = 0; hour < kHourCount; ++hour) {
        const PathCell& cell = grid.at(hour, bandIndex);
        // The strict comparison keeps the earliest hour when bounds are equal.
        if (isOpen(cell) && (!best || lowerBound(cell, s) > bestRank)) {
            best = hour;
            bestRank = lowerBound(cell, s);
        }
    }
    if (!best)
        return std::nullopt;
    const auto open = [&](int hour) {
        return isOpen(grid.at((hour + kHourCount) % kHourCount, bandIndex));
    };
    Opening o;
    o.bandIndex = bandIndex;
    o.rank = bestRank;
    int first = *best;
    int last = *best;
    // first may fall below 0 and last may pass 23 so that last - first + 1 stays the run's length;
    // the hours are wrapped only on reading a cell and at the end. From a best hour of 1 in a run
    // 22-05, first goes to -2 and last to 5, eight hours. The length test ends the walk when all
    // 24 hours are open, and keeps any hour from being summed twice below.
    while (last - first + 1 < kHourCount && open(first - 1))
        --first;
    while (last - first + 1 < kHourCount && open(last + 1))
        ++last;
    o.allDay = last - first + 1 == kHourCount;
    for (int hour = first; hour <= last; ++hour) {
        const PathCell& cell = grid.at((hour + kHourCount) % kHourCount, bandIndex);
        o.spots += cell.count;
        o.sum += cell.sum;
    }
    o.first = (first + kHourCount) % kHourCount;
    o.last = (last + kHourCount) % kHourCount;
    return o;
}

std::string hourText(int hour) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", hour);
    return text;
}

std::string bandText(int bandIndex) {
    return std::to_string(BandMetres[static_cast<std::size_t>(bandIndex - 1)]) + " m";
}

std::string openingText(const Opening& o) {
    std::string hours = o.allDay            ? "all day"
                        : o.first == o.last ? hourText(o.first) + " UTC"
                                            : hourText(o.first) + "-" + hourText(o.last) + " UTC";
    return bandText(o.bandIndex) + " " + hours;
}

// Separates a grid with too little data from one whose bands have enough spots but no open hour.
bool anyReported(const PathGrid& grid) {
    for (int band = 1; band <= kBandCount; ++band)
        for (int hour = 0; hour < kHourCount; ++hour)
            if (grid.at(hour, band).count >= kFewestReportedSpots)
                return true;
    return false;
}

} // namespace

std::string ShortCountText(int64_t count) {
    if (count < 1000)
        return std::to_string(count);
    const auto scaled = [](int64_t value, double unit, const char* suffix) {
        const double shown = static_cast<double>(value) / unit;
        char text[16];
        // From 9.95 one decimal would round up to 10.0, so the decimal is dropped there: 9949
        // gives 9.9k, 9950 gives 10k.
        std::snprintf(text, sizeof text, shown < 9.95 ? "%.1f%s" : "%.0f%s", shown, suffix);
        return std::string(text);
    };
    // From 999500 on, rounding to thousands would print 1000k; the count goes to millions instead,
    // as 1.0M.
    if (count < 999500)
        return scaled(count, 1e3, "k");
    return scaled(count, 1e6, "M");
}

std::string OpenHoursText(const PathGrid& grid, const PathSettings& settings) {
    if (!anyReported(grid))
        return "Too few spots to tell when the path was open.";
    std::vector<Opening> open;
    std::vector<int> closed;
    // Going down from index 9 puts 10 m first in the closed list, and the stable sort keeps that
    // order among open bands of equal rank.
    for (int band = kBandCount; band >= 1; --band) {
        if (const std::optional<Opening> o = bandOpening(grid, settings, band))
            open.push_back(*o);
        else
            closed.push_back(band);
    }
    if (open.empty())
        return "Closed on every band.";
    std::stable_sort(open.begin(), open.end(),
                     [](const Opening& x, const Opening& y) { return x.rank > y.rank; });
    const Opening& best = open.front();
    // The divisor is not zero, as an opening holds at least one open hour. The mean covers the
    // whole run, not just the best cell, and may truncate to 0, which is printed without a sign.
    const int64_t mean = best.sum / best.spots;
    std::string text = "Best: " + openingText(best) + " (" + (mean > 0 ? "+" : "") +
                       std::to_string(mean) + " dB over " + ShortCountText(best.spots) + " spots)";
    const std::size_t named = std::min(open.size(), kNamedOpenings);
    for (std::size_t i = 1; i < named; ++i)
        text += "; " + openingText(open[i]);
    text += ".";
    if (named < open.size()) {
        // Only the bands past the named ones are put back in band order; the named ones keep their
        // rank order.
        std::sort(open.begin() + static_cast<std::ptrdiff_t>(named), open.end(),
                  [](const Opening& x, const Opening& y) { return x.bandIndex > y.bandIndex; });
        text += " Also open: ";
        for (std::size_t i = named; i < open.size(); ++i)
            text += (i == named ? "" : ", ") + bandText(open[i].bandIndex);
        text += ".";
    }
    if (!closed.empty()) {
        text += " Closed: ";
        for (std::size_t i = 0; i < closed.size(); ++i)
            text += (i == 0 ? "" : ", ") + bandText(closed[i]);
        text += ".";
    }
    return text;
}

/*
 * Compares two scans cell by cell as B less A, with a standard error and a verdict on
 * significance.
 */
#include "path/comparison.h"

#include <cmath>

#include "path/cell_spread.h"
#include "path/report.h"

int64_t CellDifference::rounded() const {
    return std::llround(db);
}

std::optional<CellDifference> CompareCells(const PathCell& a, const PathSettings& settingsA,
                                           const PathCell& b, const PathSettings& settingsB) {
    // Also guards the divisions and the dereferenced standard errors below, which need nonempty
    // cells.
    if (a.count < kFewestReportedSpots || b.count < kFewestReportedSpots)
        return std::nullopt;
    // The sums already hold each side's own margin offset, so nothing is corrected here.
    const double meanA = static_cast<double>(a.sum) / static_cast<double>(a.count);
    const double meanB = static_cast<double>(b.sum) / static_cast<double>(b.count);
    // Four spots or more: both standard errors exist.
    const double seA = *CellSe(a, settingsA);
    const double seB = *CellSe(b, settingsB);
    CellDifference d;
    d.db = meanB - meanA;
    d.se = std::sqrt(seA * seA + seB * seB);
    // Two cells of identical margins can both have an error of 0; without the first test, equal
    // means would then pass as 0 >= 0.
    d.significant = d.db != 0 && std::fabs(d.db) >= 2 * d.se;
    return d;
}

std::optional<CellDifference> Comparison::at(int hour, int bandIndex) const {
    return CompareCells(a.grid.at(hour, bandIndex), a.settings, b.grid.at(hour, bandIndex),
                        b.settings);
}

int64_t Comparison::marginOffset() const {
    // Positive when B's settings are the more generous: at equal power, a threshold 3 dB lower in
    // B gives 3.
    return MarginOffset(b.settings) - MarginOffset(a.settings);
}

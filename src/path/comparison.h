#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/settings.h"
#include "core/year_month.h"
#include "path/answer_scope.h"
#include "path/matcher.h"
#include "path/scan.h"

// One side of a comparison: what its scan answered and where it came from.
struct ComparedSide {
    PathSettings settings;
    ScanTotals totals;
    PathGrid grid;
    AnswerScope scope;
    std::vector<YearMonth> missing; // the months of its range that its source lacks
};

// B's mean margin in a cell less A's, with its standard error: the two
// means are independent, so it is sqrt(seA^2 + seB^2).
struct CellDifference {
    double db = 0; // unrounded
    double se = 0;
    // At least twice its standard error, so unlikely to be chance alone; a
    // difference of exactly 0 never is.
    bool significant = false;
    // Whole dB, halves away from zero.
    int64_t rounded() const;
};

// The difference of two cells, each under the settings it was scanned
// with; none where either has fewer than kFewestReportedSpots spots, the
// report's own rule for a mean worth printing.
std::optional<CellDifference> CompareCells(const PathCell& a, const PathSettings& settingsA,
                                           const PathCell& b, const PathSettings& settingsB);

// Two scans, A and B, cell by cell: B - A.
struct Comparison {
    ComparedSide a;
    ComparedSide b;

    // hour 0..23, band row 1..kAnswerBandCount.
    std::optional<CellDifference> at(int hour, int bandIndex) const;
    // The dB by which B's own power and threshold raise each of its margins
    // over what A's would make of the same spot (0 where they agree): each
    // side is compared as its own margins say, so every difference holds it.
    int64_t marginOffset() const;
};

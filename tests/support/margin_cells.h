#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "path/matcher.h"

// The cell that a scan under `s` makes of spots with these margins: their
// count, sum and the squares of their S/N less power, as AccumulateSpot
// sums them.
inline PathCell CellOfMargins(const std::vector<int64_t>& margins, const PathSettings& s) {
    PathCell cell;
    for (const int64_t m : margins) {
        const int64_t snrLessPower = m - MarginOffset(s);
        ++cell.count;
        cell.sum += m;
        cell.snrSquares += snrLessPower * snrLessPower;
    }
    return cell;
}

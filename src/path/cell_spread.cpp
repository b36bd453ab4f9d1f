#include "path/cell_spread.h"

#include <cmath>

std::optional<double> CellSd(const PathCell& cell, const PathSettings& settings) {
    if (cell.count < 2)
        return std::nullopt;
    // The margins less the settings' offset are the cell's snr - txDbm
    // values; n * sum(x^2) - sum(x)^2 of those is exact in 128 bits and
    // never negative, so identical margins give exactly 0 however large the
    // cell and whatever the threshold.
    const __int128 n = cell.count;
    const __int128 sum = __int128{cell.sum} - n * MarginOffset(settings);
    const __int128 spread = n * cell.snrSquares - sum * sum;
    const long double variance =
        static_cast<long double>(spread) / static_cast<long double>(n * (n - 1));
    return static_cast<double>(std::sqrt(variance));
}

std::optional<double> CellSe(const PathCell& cell, const PathSettings& settings) {
    const std::optional<double> sd = CellSd(cell, settings);
    if (!sd)
        return std::nullopt;
    return static_cast<double>(*sd / std::sqrt(static_cast<long double>(cell.count)));
}

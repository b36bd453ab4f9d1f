#pragma once

#include <optional>

#include "core/settings.h"
#include "path/matcher.h"

// The spread of a cell's margins under the settings it was scanned with:
// the sample standard deviation (n - 1 in the denominator) and the standard
// error of the mean (that deviation over the square root of n). Neither
// exists below two spots.
std::optional<double> CellSd(const PathCell& cell, const PathSettings& settings);
std::optional<double> CellSe(const PathCell& cell, const PathSettings& settings);

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "path/matcher.h"

inline constexpr const char* kReportFileName = "spotlane.txt";

// Field formats of the report, independent of any locale. Each pads with
// spaces in front up to `width` and never cuts a longer text.
std::string FormatInt(int64_t value, int width);
// Fixed point, `decimals` places, halves away from zero judged on the exact
// value of the double; a negative value keeps its "-" even when it rounds to 0.
std::string FormatReal(double value, int width, int decimals);
std::string FormatText(std::string_view text, int width);
std::string FormatChar(char c, int width);

// A cell with fewer spots shows a hyphen ("no data") in both grids.
inline constexpr int64_t kFewestReportedSpots = 4;

// The report's average margin of a cell in whole dB: sum / count truncated
// toward zero; none when the cell has fewer than kFewestReportedSpots spots.
std::optional<int64_t> CellMargin(const PathCell& cell);

// Lines 1 to 6: the settings the scan evaluates with. Every line ends CR LF.
std::string ReportOpening(const PathSettings& s);

// Lines 7 to 37: totals, the margin grid, the count grid and the closing note.
std::string ReportClosing(const PathSettings& s, int64_t thousands, int64_t matchCount,
                          const PathGrid& grid);

#pragma once

#include <string>
#include <vector>

#include "core/year_month.h"
#include "path/matcher.h"
#include "path/scan.h"

// The line spotlane-cli prints on standard error after a scan that
// succeeded, as the import prints one: "120 spots found between the regions
// (3 on other bands) of 2000000 read", the spots on other bands being those
// of the regions that no band of the grid holds; for a range, the months the
// source lacks follow, runs of months written as one ("; the range lacks
// 2023-02, 2023-05 to 2023-07"), the first five of them and then how many
// months more (the report's first line names them all). A `glance` (the
// open hours, OpenHoursText) comes first.
std::string ScanSummaryText(const ScanTotals& totals, const PathGrid& grid,
                            const std::vector<YearMonth>& missing = {},
                            const std::string& glance = {});

// Writes the summary line on standard error.
void PrintScanSummary(const ScanTotals& totals, const PathGrid& grid,
                      const std::vector<YearMonth>& missing = {}, const std::string& glance = {});

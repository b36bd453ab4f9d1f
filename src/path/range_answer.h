#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/year_month.h"
#include "path/matcher.h"
#include "path/scan.h"
#include "path/station_tally.h"

// The answer of one month: what a scan of that month alone finds.
struct MonthGrid {
    YearMonth month;
    int64_t recordsRead = 0; // records of the month read (all of them)
    int64_t matchCount = 0;  // records that travelled between the regions
    PathGrid grid;           // counts and margin sums of the matched records
    StationTally stations;   // the matched records' locators
};

// The answer of a range of months. Every scan answer is additive (counts and
// integer margin sums per cell, and totals), so the range's answer is the
// cell-wise sum of its months', and every output is drawn from this one
// value whatever produced it: the library of months or a database.
struct RangeAnswer {
    YearMonth from; // the range asked for, both ends included
    YearMonth to;
    // Where the spots came from, as the report names it after "spots were
    // read from" (e.g. "the library of months").
    std::string source;
    // The months of the range the source holds, oldest first, each once;
    // a held month without a spot on the path is here with an empty grid.
    std::vector<MonthGrid> months;
    // The months of the range the source does not hold, oldest first.
    std::vector<YearMonth> missing;

    // Sums over `months`: the grid cell by cell, the records read and the
    // matches.
    PathGrid grid() const;
    StationTally stations() const;
    int64_t recordsRead() const;
    int64_t matchCount() const;
    // The totals as a one-month scan gives them (thousands of records read).
    ScanTotals totals() const;
};

// Puts `months` in order and fills `missing` with the months from `from` to
// `to` that `months` lacks. A source calls it once its months are in.
void CompleteRange(RangeAnswer& answer);

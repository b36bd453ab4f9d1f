#pragma once

#include <string>

#include "path/comparison.h"

// What `spotlane-cli compare` writes of a comparison. Lines end in LF.

// The text report: each side's path, period, source, power and threshold
// and its totals; a sentence where B's margins stand on a power or
// threshold of its own; then per band (160 m first) and UTC hour the
// difference B - A in whole dB where both sides have at least 4 spots ("-"
// elsewhere), marked "*" where it is at least twice its standard error, and
// how many cells are so marked either way.
std::string ComparisonReport(const Comparison& comparison);

// One row per band and hour, the header "band_m,hour_utc,a_spots,
// a_margin_db_mean,b_spots,b_margin_db_mean,diff_db,diff_db_se", then each
// side's scope columns ("a_path", ..., "b_source"). Means and the
// difference unrounded, as GridCsv writes a mean; a mean is empty where its
// side has no spot, the difference and its error where either side has
// fewer than 4.
std::string ComparisonCsv(const Comparison& comparison);

// {"a": GridJson's document of A, "b": B's, "margin_offset_db": n,
// "difference": 216 cells {band_m, hour_utc, diff_db, diff_db_se,
// diff_db_report, significant}, null where a side has fewer than 4 spots}.
std::string ComparisonJson(const Comparison& comparison);

/*
 * Checks a cell's standard deviation and standard error against a two-pass computation over the
 * same margins. Each case's spots go into one grid through EvaluateSpot, one at a time, and into
 * another through SpotEvaluator in one batch. Both grids must then give the same spread, or none
 * for a single spot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/settings.h"
#include "path/block_scan.h"
#include "path/cell_spread.h"
#include "path/matcher.h"
#include "support/test_records.h"

namespace {

// The spread computed directly from the margins, as a statistics text does.
double DirectSd(const std::vector<double>& margins) {
    double mean = 0;
    for (double m : margins)
        mean += m;
    mean /= static_cast<double>(margins.size());
    // Near 2^31 the mean is rounded by up to about 2e-7, but that error enters the sum only
    // squared, which keeps the 1e-12 tolerance within reach.
    double squares = 0;
    for (double m : margins)
        squares += (m - mean) * (m - mean);
    return std::sqrt(squares / static_cast<double>(margins.size() - 1));
}

} // namespace

TEST(CellSpreadTest, MatchesADirectComputationOverTheMatchedSpots) {
    const struct {
        const char* threshold;
        std::vector<int8_t> snrs; // one spot each, all at 37 dBm on 20 m
    } cases[] = {
        {"-13", {-20}},                      // one spot: no spread
        {"-13", {-20, -20, -20, -20}},       // identical margins: exactly 0
        {"-13", {-20, -10}},                 //
        {"-13", {-30, -21, -7, 5, 12, -28}}, //
        {"-2147483648", {-30, -21, -7}},     // margins near 2^31 keep their spread
        {"2147483647", {127, -128}},         //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        PathSettings s = StartupSettings('.');
        CommitThreshold(s, c.threshold);
        PathGrid slow, fast;
        int64_t matched = 0;
        std::vector<SpotRecord> records;
        std::vector<double> margins;
        for (int8_t snr : c.snrs) {
            records.push_back(MakeRecord(5, 13, "EM87bd", "JO11em", snr, 37, 14));
            EvaluateSpot(records.back(), s, slow, matched);
            // Starting from int64_t keeps the sum in 64 bits; subtracting a threshold of
            // -2147483648 would overflow an int.
            margins.push_back(static_cast<double>(int64_t{snr} - 37 + 30 + s.dbw - s.thresh));
        }
        SpotEvaluator evaluator(s, true);
        StationTally stations;
        evaluator.evaluate(records.data(), records.size(), fast, matched, &stations);
        for (const PathGrid* grid : {&slow, &fast}) {
            const PathCell& cell = grid->at(13, 5);
            // Hour 13, row 5 (20 m). The count must hold before the optionals below are
            // dereferenced.
            ASSERT_EQ(cell.count, static_cast<int64_t>(c.snrs.size()));
            if (c.snrs.size() < 2) {
                EXPECT_FALSE(CellSd(cell, s));
                EXPECT_FALSE(CellSe(cell, s));
                continue;
            }
            const double sd = DirectSd(margins);
            EXPECT_NEAR(*CellSd(cell, s), sd, 1e-12);
            EXPECT_NEAR(*CellSe(cell, s), sd / std::sqrt(static_cast<double>(c.snrs.size())),
                        1e-12);
        }
    }
}

/*
 * Feeds hand-made grids to OpenHoursText and compares the whole sentence. Each Opening is a run of
 * hours on one band; gridOf turns the runs into cells, and cellOf builds a cell of known mean and
 * spread. The expected texts pin the rule: an hour is open with at least 4 spots and a mean above
 * 0 dB, the best three bands get their hours, and the top one also its mean and spot total.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path/open_hours.h"

namespace {

constexpr int k160m = 1;
constexpr int k40m = 3;
constexpr int k20m = 5;
constexpr int k12m = 8;
constexpr int k10m = 9;

// A cell of `n` spots whose margins are `mean` - `spread` and `mean` +
// `spread` in turn (n even), under `s`.
PathCell cellOf(int64_t n, int64_t mean, int64_t spread, const PathSettings& s) {
    PathCell cell;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t margin = mean + (i % 2 == 0 ? -spread : spread);
        // The squares are of the margin less MarginOffset(s) while the sum is of the margin
        // itself, so a cell must be read back under the settings it was made with.
        const int64_t x = margin - MarginOffset(s);
        ++cell.count;
        cell.sum += margin;
        cell.snrSquares += x * x;
    }
    return cell;
}

struct Opening {
    int band;
    int first, last; // hours, across midnight when first > last
    int64_t spots;   // per hour
    int64_t mean;
    int64_t spread = 1;
};

PathGrid gridOf(const std::vector<Opening>& openings, const PathSettings& s) {
    PathGrid grid;
    for (const Opening& o : openings)
        for (int hour = o.first;; hour = (hour + 1) % 24) {
            grid.at(hour, o.band) = cellOf(o.spots, o.mean, o.spread, s);
            // Tested after the write, so first == last fills one hour, and 22 to 5 fills eight.
            // The last hour must lie in 0 to 23 or the loop never ends.
            if (hour == o.last)
                break;
        }
    return grid;
}

} // namespace

TEST(OpenHoursTest, TheRuleOnHandMadeGrids) {
    const PathSettings s = StartupSettings('.');
    // The example's 1.4k is 5 hours of 280 spots. In the ranking case 12 m has margins of -10 and
    // 70 on 4 spots and stands behind 20 m. Three spots an hour make 72 a day and are still too
    // few, as each cell is judged by itself.
    const struct {
        const char* name;
        std::vector<Opening> openings;
        std::string text;
    } cases[] = {
        {"the example",
         {{k20m, 13, 17, 280, 11}, {k40m, 22, 5, 40, 6}, {k160m, 2, 3, 10, 4}},
         "Best: 20 m 13-17 UTC (+11 dB over 1.4k spots); 40 m 22-05 UTC; 160 m 02-03 UTC. "
         "Closed: 10 m, 12 m, 15 m, 17 m, 30 m, 80 m."},
        {"a margin of 0 dB is closed, and so is a cell of 3 spots",
         {{k20m, 10, 10, 6, 5}, {k20m, 11, 11, 6, 0}, {k20m, 12, 12, 3, 9}},
         "Best: 20 m 10 UTC (+5 dB over 6 spots). Closed: 10 m, 12 m, 15 m, 17 m, 30 m, 40 m, "
         "80 m, 160 m."},
        {"all day",
         {{k10m, 0, 23, 4, 2}},
         "Best: 10 m all day (+2 dB over 96 spots). Closed: 12 m, 15 m, 17 m, 20 m, 30 m, "
         "40 m, 80 m, 160 m."},
        // A few lucky spots have the higher mean, many good ones the higher
        // lower bound.
        {"ranked by the lower bound",
         {{k12m, 8, 8, 4, 30, 40}, {k20m, 14, 14, 2000, 12}},
         "Best: 20 m 14 UTC (+12 dB over 2.0k spots); 12 m 08 UTC. Closed: 10 m, 15 m, 17 m, "
         "30 m, 40 m, 80 m, 160 m."},
        {"more than three open bands",
         {{1, 0, 0, 8, 9},
          {2, 0, 0, 8, 8},
          {3, 0, 0, 8, 7},
          {4, 0, 0, 8, 6},
          {5, 0, 0, 8, 5},
          {6, 0, 0, 8, 4},
          {7, 0, 0, 8, 3},
          {8, 0, 0, 8, 2},
          {9, 0, 0, 8, 1}},
         "Best: 160 m 00 UTC (+9 dB over 8 spots); 80 m 00 UTC; 40 m 00 UTC. Also open: 10 m, "
         "12 m, 15 m, 17 m, 20 m, 30 m."},
        {"nothing open", {{k20m, 0, 23, 10, -3}}, "Closed on every band."},
        {"too few spots", {{k20m, 0, 23, 3, 10}}, "Too few spots to tell when the path was open."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenHoursText(gridOf(c.openings, s), s), c.text) << c.name;
}

TEST(OpenHoursTest, ShortCounts) {
    // From 10 thousand on the decimal goes. 999500 would round to 1000k, so it moves up to 1.0M.
    for (const auto& [count, text] : {std::pair<int64_t, const char*>{999, "999"},
                                      {1000, "1.0k"},
                                      {1449, "1.4k"},
                                      {9949, "9.9k"},
                                      {35000, "35k"},
                                      {999499, "999k"},
                                      {999500, "1.0M"},
                                      {12000000, "12M"}})
        EXPECT_EQ(ShortCountText(count), text) << count;
}

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "path/comparison.h"
#include "path/comparison_export.h"
#include "support/margin_cells.h"

namespace {

// The standard error of a mean, straight from the margins (two passes).
double directSe(const std::vector<int64_t>& margins) {
    double mean = 0;
    for (const int64_t m : margins)
        mean += static_cast<double>(m);
    mean /= static_cast<double>(margins.size());
    double squares = 0;
    for (const int64_t m : margins)
        squares += (static_cast<double>(m) - mean) * (static_cast<double>(m) - mean);
    const double n = static_cast<double>(margins.size());
    return std::sqrt(squares / (n - 1)) / std::sqrt(n);
}

double directMean(const std::vector<int64_t>& margins) {
    double sum = 0;
    for (const int64_t m : margins)
        sum += static_cast<double>(m);
    return sum / static_cast<double>(margins.size());
}

PathSettings withThreshold(int thresh) {
    PathSettings s = StartupSettings('.');
    s.thresh = thresh;
    return s;
}

} // namespace

// B's mean less A's, its error from both sides' spreads, and the mark at
// twice that error, each against the margins themselves; no difference
// where a side has fewer than 4 spots.
TEST(CompareCellsTest, DifferenceAndErrorAsTheMarginsGiveThem) {
    const struct {
        const char* name;
        std::vector<int64_t> a, b;
        bool compared;
        bool significant;
    } cases[] = {
        {"clearly higher", {1, 2, 3, 2, 1, 2}, {10, 11, 12, 11, 10, 11}, true, true},
        {"within chance", {0, 10, -10, 5, -5}, {2, 12, -8, 7, -3}, true, false},
        {"just over twice the error", {0, 0, 2, 2}, {2, 2, 4, 4}, true, true},
        {"between one and two errors", {0, 2, 0, 2}, {1, 3, 1, 3}, true, false},
        {"lower", {10, 11, 12, 11}, {-5, -6, -4, -5}, true, true},
        {"identical margins, a difference: certain", {3, 3, 3, 3}, {5, 5, 5, 5}, true, true},
        {"identical margins, none", {3, 3, 3, 3}, {3, 3, 3, 3}, true, false},
        {"A has 3 spots", {1, 2, 3}, {10, 11, 12, 13}, false, false},
        {"B has none", {1, 2, 3, 4}, {}, false, false},
    };
    const PathSettings sa = withThreshold(-20);
    const PathSettings sb = withThreshold(-20);
    for (const auto& c : cases) {
        const std::optional<CellDifference> d =
            CompareCells(CellOfMargins(c.a, sa), sa, CellOfMargins(c.b, sb), sb);
        ASSERT_EQ(d.has_value(), c.compared) << c.name;
        if (!d)
            continue;
        const double se = std::hypot(directSe(c.a), directSe(c.b));
        EXPECT_DOUBLE_EQ(d->db, directMean(c.b) - directMean(c.a)) << c.name;
        EXPECT_NEAR(d->se, se, 1e-12) << c.name;
        EXPECT_EQ(d->significant, c.significant) << c.name;
    }
}

// Each side's spread under its own threshold: B's threshold moves its
// margins, never its spread, and the offset says by how much.
TEST(CompareCellsTest, ASideWithAThresholdOfItsOwnKeepsItsOwnMargins) {
    Comparison c;
    c.a.settings = withThreshold(-20);
    c.b.settings = withThreshold(-26);
    c.a.grid.at(14, 5) = CellOfMargins({1, 2, 3, 4}, c.a.settings);
    c.b.grid.at(14, 5) = CellOfMargins({7, 8, 9, 10}, c.b.settings);
    const std::optional<CellDifference> d = c.at(14, 5);
    ASSERT_TRUE(d);
    EXPECT_DOUBLE_EQ(d->db, 6.0);
    EXPECT_NEAR(d->se, std::hypot(directSe({1, 2, 3, 4}), directSe({7, 8, 9, 10})), 1e-12);
    EXPECT_EQ(c.marginOffset(), 6);
    EXPECT_NE(ComparisonReport(c).find("B's power and threshold are its own, and so are its "
                                       "margins: each is 6 dB above what A's settings make"),
              std::string::npos);
}

TEST(CompareCellsTest, WholeDbRoundHalvesAwayFromZero) {
    for (const auto& [db, whole] : {std::pair{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.4, 0}})
        EXPECT_EQ((CellDifference{db, 1, false}.rounded()), whole) << db;
}

// The report's grid: "-" without a difference, the sign, the mark; the
// count of marked cells either way.
TEST(ComparisonReportTest, TheGridShowsDifferencesAndMarks) {
    Comparison c;
    c.a.settings = c.b.settings = withThreshold(-20);
    c.a.grid.at(0, 1) = CellOfMargins({1, 2, 3, 2}, c.a.settings);
    c.b.grid.at(0, 1) = CellOfMargins({11, 12, 13, 12}, c.b.settings); // +10, marked
    c.a.grid.at(1, 1) = CellOfMargins({0, 10, -10, 5}, c.a.settings);
    c.b.grid.at(1, 1) = CellOfMargins({2, 12, -8, 7}, c.b.settings); // +2, within chance
    c.a.grid.at(2, 1) = CellOfMargins({1, 2, 3}, c.a.settings);
    c.b.grid.at(2, 1) = CellOfMargins({1, 2, 3, 4}, c.b.settings); // A too few
    const std::string report = ComparisonReport(c);
    EXPECT_NE(report.find("\n 160|  +10*  +2    -    - "), std::string::npos) << report;
    EXPECT_NE(report.find("2 cells compared: B is higher beyond chance in 1, lower in 0."),
              std::string::npos);
    EXPECT_EQ(report.find("its own"), std::string::npos);
}

// The exports list the bands a scan's exports list, those of either side's
// spots after the nine: a difference on 60 m is not left out.
TEST(ComparisonExportTest, EveryBandWithSpotsOnEitherSide) {
    Comparison c;
    c.a.settings = c.b.settings = withThreshold(-20);
    const int sixty = AnswerBandRow(5); // 60 m's code, 5 MHz
    const int six = AnswerBandRow(50);
    c.a.grid.at(7, sixty) = CellOfMargins({1, 2, 3, 2}, c.a.settings);
    c.b.grid.at(7, sixty) = CellOfMargins({11, 12, 13, 12}, c.b.settings);
    c.b.grid.at(3, six) = CellOfMargins({4}, c.b.settings);
    const std::string csv = ComparisonCsv(c);
    EXPECT_NE(csv.find("\n60,7,4,2,4,12,10,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n6,3,0,,1,4,,,"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("\n2,0,"), std::string::npos); // no spots on 2 m
    const std::string json = ComparisonJson(c);
    EXPECT_NE(json.find("{\"band_m\": 60, \"hour_utc\": 7, \"diff_db\": 10,"), std::string::npos)
        << json;
}

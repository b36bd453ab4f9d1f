/*
 * Pins the report's text at three levels: single fields, single table rows, and the whole report
 * byte for byte against a stored one. ReportOpening gives the six lines that depend on the
 * settings alone, ReportClosing the totals and the two tables, and joined they are the full text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "path/report.h"

namespace {

std::string readFile(const std::string& path) {
    // Binary mode keeps the CRLF line ends, which a text-mode read on Windows would turn into LF.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The worked month: 2,213 matches in 1,234,567 records with default settings.
PathGrid workedGrid() {
    // Each pair is count and sum. The counts come to 2,211; the other two matches are off the nine
    // bands.
    PathGrid grid;
    grid.at(3, 3) = {1200, 14400};
    grid.at(0, 4) = {3, 20};
    grid.at(14, 5) = {5, 37};
    grid.at(15, 5) = {4, -9};
    grid.at(12, 9) = {999, -3500};
    return grid;
}

// Text after the last CRLF is dropped, so a line without its end makes the list one short.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    return out;
}

} // namespace

TEST(FormatTest, FieldFormatsOfTheReport) {
    // Widths are minimums: fields are padded on the left and never cut, so -1000 takes five
    // places.
    EXPECT_EQ(FormatInt(7, 4), "   7");
    EXPECT_EQ(FormatInt(-2, 4), "  -2");
    EXPECT_EQ(FormatInt(-1000, 4), "-1000");
    EXPECT_EQ(FormatInt(1234, 1), "1234");
    EXPECT_EQ(FormatInt(-13, 1), "-13");
    EXPECT_EQ(FormatReal(39.812499966666664, 8, 4), " 39.8125");
    EXPECT_EQ(FormatReal(999.0, 8, 4), "999.0000");
    EXPECT_EQ(FormatReal(-123.45678, 8, 4), "-123.4568");
    EXPECT_EQ(FormatReal(-83.87499996666666, 9, 4), " -83.8750");
    EXPECT_EQ(FormatReal(2.3750000333333334, 9, 4), "   2.3750");
    EXPECT_EQ(FormatReal(300.0, 1, 0), "300");
    EXPECT_EQ(FormatReal(0.4, 1, 0), "0");
    EXPECT_EQ(FormatReal(std::log10(9999.0), 4, 1), " 4.0");
    EXPECT_EQ(FormatText("EM89", 6), "  EM89");
    EXPECT_EQ(FormatText("EM89bt12", 6), "EM89bt12");
    EXPECT_EQ(FormatChar('-', 4), "   -");
}

TEST(FormatTest, RealsRoundHalvesAwayFromZeroOnTheExactDouble) {
    // 2.5 and 0.125 are exact in binary and so true halves; 2.675 is stored slightly low and goes
    // down, 0.05 slightly high and goes up. A negative that rounds to zero keeps its sign.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2.5, 0, "3"},      {0.5, 0, "1"},          {-2.5, 0, "-3"},
        {0.125, 2, "0.13"}, {2.675, 2, "2.67"},     {-0.04, 1, "-0.0"},
        {-0.4, 0, "-0"},    {1.49, 0, "1"},         {1000.0, 0, "1000"},
        {9.96, 1, "10.0"},  {0.05, 1, "0.1"},       {1e22, 0, "10000000000000000000000"},
        {0.0, 2, "0.00"},   {0.0049999, 2, "0.00"}, {99.5, 0, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatReal(c.value, 1, c.decimals), c.text) << c.value;
}

TEST(ReportTest, WorkedExampleByteForByte) {
    const PathSettings s = StartupSettings('.');
    const std::string report = ReportOpening(s) + ReportClosing(s, 1234, 2213, workedGrid());
    EXPECT_EQ(report, readFile(TEST_DATA_DIR "/worked_report.txt"));
    EXPECT_EQ(report.size(), 2925u);
}

TEST(ReportTest, CellsShowHyphensCountsAndLogarithms) {
    PathGrid grid;
    // Fewer than 4 spots show a hyphen. Means lose their fraction towards zero: -9 / 4 shows -2
    // and -3 / 4 shows 0.
    grid.at(0, 1) = {3, 30};
    grid.at(1, 1) = {4, -9};
    grid.at(2, 1) = {4, 9};
    grid.at(3, 1) = {4, -3};
    grid.at(4, 1) = {999, 0};
    grid.at(5, 1) = {1000, 0};
    grid.at(6, 1) = {9999, 0};
    grid.at(7, 1) = {10000, 0};
    grid.at(8, 1) = {4, -4000};
    const PathSettings s = StartupSettings('.');
    const std::vector<std::string> l = crlfLines(ReportClosing(s, 0, 0, grid));
    ASSERT_EQ(l.size(), 31u);
    EXPECT_EQ(l[6].substr(0, 43), " 160|    -  -2   2   0   0   0   0   0-1000");
    // Counts from 1000 on show as log10, so 9999 gives 4.0 just as 10000 does.
    EXPECT_EQ(l[20].substr(0, 42), " 160|    -   4   4   4 999 3.0 4.0 4.0   4");
    // A label of 6 characters and 24 columns of 4 make 102.
    EXPECT_EQ(l[7].size(), 102u);
}

TEST(ReportTest, OpeningShowsTheSettingsAsHeld) {
    PathSettings s = StartupSettings('.');
    CommitLocator(s, Station::One, "EM89", '.');
    CommitLocator(s, Station::Two, "", '.');
    CommitLocator(s, Station::Two, "SM89bt", '.');
    s.km1 = 2.5;
    s.km2 = 1.49;
    s.power = 0.4;
    s.thresh = 5;
    const std::vector<std::string> l = crlfLines(ReportOpening(s));
    ASSERT_EQ(l.size(), 6u);
    // Four characters are placed at the centre of sub-square mm: 39 + 12/24 + 1/48 = 39.5208.
    EXPECT_EQ(l[2], "       EM89 ( 39.5208,  -82.9583) within radius 3 km.");
    // S is past the last field letter R, so the longitude is lost while the latitude still holds.
    EXPECT_EQ(l[3], "     SM89bt ( 39.8125,  999.0000) within radius 1 km.");
    EXPECT_EQ(l[4], "Power out is 0 watts and S/N threshold is 5 db in 2500 Hz.");
    CommitLocator(s, Station::One, "", '.');
    EXPECT_EQ(crlfLines(ReportOpening(s))[2].substr(0, 13), "            (");
    const std::vector<std::string> closing = crlfLines(ReportClosing(s, 0, 0, PathGrid{}));
    EXPECT_EQ(closing[2], "Average db the signals were above the 5 threshold:");
}

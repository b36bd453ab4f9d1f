#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "path/grid_export.h"
#include "support/margin_cells.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

PathGrid sampleGrid(const PathSettings& s) {
    PathGrid grid;
    grid.at(0, 1) = CellOfMargins({4, 6, 10}, s); // 160 m, 00 UTC: too few for the report
    grid.at(14, 5) = CellOfMargins({0, 0, 1}, s); // 20 m, 14 UTC: a mean without a short form
    grid.at(15, 5) = CellOfMargins({-3, -2, -2, -2}, s); // the report's -2 (truncated toward zero)
    grid.at(23, 9) = CellOfMargins({12}, s);             // one spot: no spread
    grid.at(7, AnswerBandRow(5)) = CellOfMargins({5, 5}, s); // 60 m: identical margins
    grid.at(3, kOtherBandRow) = CellOfMargins({1}, s);
    return grid;
}

} // namespace

// One row per band (the report's nine first, 160 m first) and hour; the mean
// in the fewest digits that read back exactly, empty without spots; the
// spread in four decimals, empty below two spots. The other bands follow
// where they have a spot, "other" last as band 0.
TEST(GridCsv, TidyRowsInTheReportsOrderThenTheBandsWithSpots) {
    const PathSettings s = StartupSettings('.');
    const std::vector<std::string> rows = lines(GridCsv(sampleGrid(s), s, {}));
    ASSERT_EQ(rows.size(), 1u + 216u + 48u);
    EXPECT_EQ(rows[0], "band_m,hour_utc,spots,margin_db_mean,margin_db_sd,margin_db_se");
    EXPECT_EQ(rows[1], "160,0,3,6.666666666666667,3.0551,1.7638");
    EXPECT_EQ(rows[2], "160,1,0,,,");
    EXPECT_EQ(rows[4 * 24 + 14 + 1], "20,14,3,0.3333333333333333,0.5774,0.3333");
    EXPECT_EQ(rows[4 * 24 + 15 + 1], "20,15,4,-2.25,0.5000,0.2500");
    EXPECT_EQ(rows[216], "10,23,1,12,,");
    EXPECT_EQ(rows[217], "60,0,0,,,");
    EXPECT_EQ(rows[217 + 7], "60,7,2,5,0.0000,0.0000");
    EXPECT_EQ(rows[241 + 3], "0,3,1,1,,");
}

// Locators are bytes as typed: quotes, backslashes, control and Latin-1
// bytes come out as valid JSON text.
TEST(GridJson, SettingsTotalsAndCells) {
    PathSettings s = StartupSettings('.');
    s.stn1ML = std::string("a\"\\\x01\xe9", 5);
    const Stations stations{{{"FN42ab", 12}, {"JO\"1", 3}}, {}};
    const std::string json = GridJson(s, {1234, 2213}, sampleGrid(s), {}, &stations);
    EXPECT_NE(json.find(R"("loc1": "a\"\\\u0001\u00e9")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("totals": {"thousands_read": 1234, "matched": 2213})"),
              std::string::npos);
    EXPECT_NE(json.find(R"("stations": {"tx": [)"
                        "\n    "
                        R"({"locator": "FN42ab", "spots": 12},)"
                        "\n    "
                        R"({"locator": "JO\"1", "spots": 3})"
                        "\n  ],\n               "
                        R"("rx": []},)"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"({"band_m": 160, "hour_utc": 0, "spots": 3, "margin_db_sum": 20, )"
                        R"("margin_db_mean": 6.666666666666667, "margin_db_report": null, )"
                        R"("margin_db_sd": 3.0551, "margin_db_se": 1.7638})"),
              std::string::npos);
    EXPECT_NE(json.find(R"({"band_m": 160, "hour_utc": 1, "spots": 0, "margin_db_sum": 0, )"
                        R"("margin_db_mean": null, "margin_db_report": null, )"
                        R"("margin_db_sd": null, "margin_db_se": null})"),
              std::string::npos);
    EXPECT_NE(json.find(R"("margin_db_mean": -2.25, "margin_db_report": -2, )"), std::string::npos);
    EXPECT_NE(json.find(R"({"band_m": 60, "hour_utc": 7, "spots": 2, )"), std::string::npos);
    EXPECT_NE(json.find(R"({"band_m": 0, "hour_utc": 3, "spots": 1, )"), std::string::npos);
    EXPECT_EQ(json.find(R"({"band_m": 2200,)"), std::string::npos);
}

// The edges of the escaped range: the last control byte, the first and last
// printable ones, and DEL.
TEST(GridJson, EscapesExactlyTheBytesJsonCannotHoldAsTheyAre) {
    const struct {
        std::string locator;
        const char* json;
    } cases[] = {
        {"\x1f", R"("loc2": "\u001f")"},
        {" ", R"("loc2": " ")"},
        {"~", R"("loc2": "~")"},
        {"\x7f", R"("loc2": "\u007f")"},
    };
    for (const auto& c : cases) {
        PathSettings s = StartupSettings('.');
        s.stn2ML = c.locator;
        const std::string json = GridJson(s, {}, PathGrid(), {});
        EXPECT_NE(json.find(c.json), std::string::npos) << json;
    }
}

// Each coordinate under its own name: four different values, none swapped.
TEST(GridJson, EachStationsOwnCoordinates) {
    PathSettings s = StartupSettings('.');
    s.stn1Lat = 1.5;
    s.stn1Lon = -2.5;
    s.stn2Lat = 3.25;
    s.stn2Lon = -4.75;
    const std::string json = GridJson(s, {}, PathGrid(), {});
    for (const char* field :
         {R"("lat1": 1.5,)", R"("lon1": -2.5,)", R"("lat2": 3.25,)", R"("lon2": -4.75,)"})
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
}

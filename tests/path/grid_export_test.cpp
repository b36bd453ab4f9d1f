#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "path/grid_export.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

PathGrid sampleGrid() {
    PathGrid grid;
    grid.at(0, 1) = {3, 20};  // 160 m, 00 UTC: too few for the report
    grid.at(14, 5) = {3, 1};  // 20 m, 14 UTC: a mean without a short form
    grid.at(15, 5) = {4, -9}; // the report's -2 (truncated toward zero)
    grid.at(23, 9) = {1200, 14400};
    return grid;
}

} // namespace

// One row per band (160 m first) and hour; the mean in the fewest digits
// that read back exactly, empty without spots.
TEST(GridCsv, TidyRowsInTheReportsOrder) {
    const std::vector<std::string> rows = lines(GridCsv(sampleGrid(), {}));
    ASSERT_EQ(rows.size(), 217u);
    EXPECT_EQ(rows[0], "band_m,hour_utc,spots,margin_db_mean");
    EXPECT_EQ(rows[1], "160,0,3,6.666666666666667");
    EXPECT_EQ(rows[2], "160,1,0,");
    EXPECT_EQ(rows[4 * 24 + 14 + 1], "20,14,3,0.3333333333333333");
    EXPECT_EQ(rows[4 * 24 + 15 + 1], "20,15,4,-2.25");
    EXPECT_EQ(rows[216], "10,23,1200,12");
}

// Locators are bytes as typed: quotes, backslashes, control and Latin-1
// bytes come out as valid JSON text.
TEST(GridJson, SettingsTotalsAndCells) {
    PathSettings s = StartupSettings('.');
    s.stn1ML = std::string("a\"\\\x01\xe9", 5);
    const std::string json = GridJson(s, {1234, 2213}, sampleGrid(), {});
    EXPECT_NE(json.find(R"("loc1": "a\"\\\u0001\u00e9")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("totals": {"thousands_read": 1234, "matched": 2213})"),
              std::string::npos);
    EXPECT_NE(json.find(R"({"band_m": 160, "hour_utc": 0, "spots": 3, "margin_db_sum": 20, )"
                        R"("margin_db_mean": 6.666666666666667, "margin_db_report": null})"),
              std::string::npos);
    EXPECT_NE(json.find(R"({"band_m": 160, "hour_utc": 1, "spots": 0, "margin_db_sum": 0, )"
                        R"("margin_db_mean": null, "margin_db_report": null})"),
              std::string::npos);
    EXPECT_NE(json.find(R"("margin_db_mean": -2.25, "margin_db_report": -2})"), std::string::npos);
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

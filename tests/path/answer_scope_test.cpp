/*
 * Renders the path, period and source of an answer through each exporter and looks for them in the
 * text. Small builders make settings limited to some days and a library range, and RecordFileScope
 * and RangeScope turn a record file or a range into a scope. One test runs a table of exports
 * against expected fragments; the other feeds the column builder a locator full of CSV's special
 * characters and reads single lines of a grid export.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path/answer_scope.h"
#include "path/comparison_export.h"
#include "path/grid_export.h"
#include "path/range_export.h"

namespace {

// Days 5 to 9 differ from the startup days, 1 to 31, so an export that ignored the settings would
// fail the period checks.
PathSettings daysFiveToNine() {
    PathSettings s = StartupSettings('.');
    s.daylo = 5;
    s.dayhi = 9;
    return s;
}

// The range runs from January to December but holds January alone: the expected period is the
// range asked for, while the by-month rows start at 2024-01.
RangeAnswer libraryYear() {
    RangeAnswer answer;
    answer.from = {2024, 1};
    answer.to = {2024, 12};
    answer.source = kLibrarySourceName;
    answer.months.push_back({{2024, 1}, 1000, 0, {}, {}});
    return answer;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// A last line without a newline is still returned whole, since substr stops at the end of the
// text.
std::string secondLine(const std::string& text) {
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace

// Every export names its path, its period (month or range, and days) and
// its source: CSV in columns after the grid's own, JSON in "scope".
TEST(AnswerScopeTest, EveryExportSaysWhatItShows) {
    const PathSettings s = daysFiveToNine();
    const std::string path = s.stn1ML + " within 300 km <-> " + s.stn2ML + " within 300 km";
    const AnswerScope unnoted = RecordFileScope(std::nullopt);
    const AnswerScope march = RecordFileScope(YearMonth{2024, 3});
    Comparison comparison;
    // The sides get different periods and sources, so swapped scopes would show.
    comparison.a = {s, {}, {}, march, {}};
    comparison.b = {s, {}, {}, RangeScope(libraryYear()), {}};
    // The leading comma ends the empty margin_db_se field, so "160,0,0,,," plus this text is one
    // row. The period is quoted because it contains a comma.
    const std::string csvValues =
        "," + path + ",\"2024-01 to 2024-12, days 5 to 9\"," + "the library of months";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> says;
    } cases[] = {
        {"grid CSV, spotlane.dat without a note",
         GridCsv(PathGrid(), s, ScopeColumns(s, unnoted)),
         {"band_m,hour_utc,spots,margin_db_mean,margin_db_sd,margin_db_se,path,period,source\n",
          "\n160,0,0,,,," + path + ",\"month unknown, days 5 to 9\",spotlane.dat\n"}},
        {"grid JSON, spotlane.dat of a noted month",
         GridJson(s, {}, PathGrid(), march),
         {"{\n  \"scope\": {\"path\": \"" + path +
          "\", \"period\": \"2024-03, days 5 to 9\", \"source\": \"spotlane.dat\"},\n"}},
        {"range grid CSV", RangeGridCsv(s, libraryYear()), {"\n160,0,0,,," + csvValues + "\n"}},
        {"by-month CSV",
         ByMonthCsv(s, libraryYear()),
         {"month,band_m,hour_utc,spots,margin_db_mean,margin_db_sd,margin_db_se,path,period,"
          "source\n",
          "\n2024-01,160,0,0,,," + csvValues + "\n"}},
        {"range JSON",
         RangeJson(s, libraryYear()),
         {"\"period\": \"2024-01 to 2024-12, days 5 to 9\", \"source\": \"the library of "
          "months\"}"}},
        {"comparison CSV",
         ComparisonCsv(comparison),
         {"diff_db,diff_db_se,a_path,a_period,a_source,b_path,b_period,b_source\n",
          ",\"2024-03, days 5 to 9\",spotlane.dat," + path + ","}},
        {"comparison JSON",
         ComparisonJson(comparison),
         {"\"a\": {\n  \"scope\": {\"path\": \"" + path + "\", \"period\": \"2024-03, days 5",
          "\"b\": {\n  \"scope\": {\"path\": \"" + path + "\", \"period\": \"2024-01 to"}},
    };
    // Fragments are searched for anywhere in the text; a leading newline ties a fragment to the
    // start of a row. The failure message shows the first 600 characters only.
    for (const auto& c : cases)
        for (const std::string& said : c.says)
            EXPECT_NE(c.text.find(said), std::string::npos) << c.name << " lacks\n"
                                                            << said << "\nin\n"
                                                            << c.text.substr(0, 600);
}

// The scope columns stay one field each for a CSV reader, whatever a
// locator holds; its Latin-1 bytes become UTF-8, as JSON's do.
TEST(AnswerScopeTest, CsvColumnsQuoteWhatWouldSplitThem) {
    PathSettings s = StartupSettings('.');
    s.stn1ML = "J,\"1\xe9";
    const CsvScopeColumns columns = ScopeColumns(s, RecordFileScope(std::nullopt), "a_");
    EXPECT_EQ(columns.header, ",a_path,a_period,a_source");
    // The comma forces quotes around the field, the inner quote is doubled, and the byte E9
    // becomes C3 A9.
    EXPECT_EQ(columns.values, ",\"J,\"\"1\xc3\xa9 within 300 km <-> " + s.stn2ML +
                                  " within 300 km\",\"month unknown, days 1 to 31\",spotlane.dat");
    // Empty scope columns add nothing, not even a trailing comma, to the header or the rows.
    EXPECT_EQ(firstLine(GridCsv(PathGrid(), s, {})),
              "band_m,hour_utc,spots,margin_db_mean,margin_db_sd,margin_db_se");
    EXPECT_EQ(secondLine(GridCsv(PathGrid(), s, {})), "160,0,0,,,");
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/year_month.h"
#include "import/csv_import.h"
#include "import/line_months.h"
#include "path/range_answer.h"
#include "path/range_export.h"
#include "records/month_library.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace {

// The bytes of a string, as a file hands them out.
class TextSource final : public ByteSource {
public:
    explicit TextSource(std::string text) : text_(std::move(text)) {}
    std::size_t readSome(void* data, std::size_t size) override {
        const std::size_t n = std::min(size, text_.size() - at_);
        std::memcpy(data, text_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

// The month of every line, as "YYYY-MM" or "-" for undated, told by the
// conversion in chunks of `chunkSize` bytes; one per record it wrote.
std::vector<std::string> lineMonths(const std::string& csv, std::size_t chunkSize) {
    TempDir dir;
    TextSource source(csv);
    SpotFileWriter writer = SpotFileWriter::create(dir.file("records.dat"));
    SpotRecord record{};
    NullProgress progress;
    LineMonths months;
    ConvertCsv(source, writer, record, progress, &months, chunkSize);
    writer.close();
    std::vector<std::string> out;
    for (const LineMonths::Run& run : months.runs())
        for (uint64_t i = 0; i < run.lines; ++i)
            out.push_back(run.monthKey == LineMonths::kUndated
                              ? "-"
                              : YearMonth::fromKey(run.monthKey).text());
    EXPECT_EQ(out.size() * SPOT_RECORD_SIZE, dir.read("records.dat").size());
    return out;
}

TEST(YearMonthTest, ParsesOnlyWholeMonths) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"2024-03", true},  {"0001-01", true},   {"9999-12", true}, {"2024-13", false},
                 {"2024-00", false}, {"24-01", false},    {"2024-1", false}, {"2024/03", false},
                 {"0000-05", false}, {"2024-03 ", false}, {"", false},       {"２024-03", false}};
    for (const auto& c : cases) {
        const std::optional<YearMonth> month = ParseYearMonth(c.text);
        EXPECT_EQ(month.has_value(), c.valid) << c.text;
        if (month) {
            EXPECT_EQ(month->text(), c.text);
        }
    }
    EXPECT_EQ((YearMonth{2023, 12}.next()), (YearMonth{2024, 1}));
}

// Each line's month is that of the time its record gets: field 2 when a
// comma follows it, the line before's otherwise, dated as the conversion
// dates (the millisecond decides the day, so the month too), however the
// chunks cut the lines.
TEST(LineMonthsTest, EveryLineGetsTheMonthOfItsRecordsTime) {
    const struct {
        const char* name;
        std::string csv;
        std::vector<std::string> months;
    } cases[] = {
        {"two months joined", "1,1706745599,a\n2,1706745600,b\n", {"2024-01", "2024-02"}},
        {"no comma after the time keeps the last",
         "1,1706745600,a\n2,1706745599\n3\n",
         {"2024-02", "2024-02", "2024-02"}},
        {"nothing dated yet", "x\n1,1706745600,a\n", {"-", "2024-02"}},
        {"empty and out-of-range times", "1,,a\n2,253402300800,b\n", {"-", "-"}},
        {"only months a DateTime holds whole",
         "1,-100,a\n2,99999999999,b\n3,4291747200,c\n4,4291747199,d\n5,0,e\n6,-0.0006,f\n",
         {"-", "-", "-", "2105-12", "1970-01", "-"}},
        {"a fraction rounding to the next month", "1,1706745599.9996,a\n", {"2024-02"}},
        {"a fraction that stays", "1,1706745599.9994,a\n", {"2024-01"}},
        {"carriage returns are no part of the field", "1,17067\r45600,a\r\n", {"2024-02"}},
        {"the last line without a line feed",
         "1,1706745600,a\n2,1704067200,b",
         {"2024-02", "2024-01"}},
        {"empty lines are lines", "1,1706745600,a\n\n\n", {"2024-02", "2024-02", "2024-02"}},
        {"no line at all", "", {}},
        {"a time too long for the tail", "1," + std::string(1000, '7') + ",a\n", {"-"}},
    };
    for (const auto& c : cases)
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
            EXPECT_EQ(lineMonths(c.csv, chunk), c.months) << c.name << ", chunks of " << chunk;
}

// Lines of every shape the archive's lines may take, months changing often:
// converted in small chunks, on both threads, their months told before the
// lines before them are known, they get the months that one chunk holding
// them all gives them.
TEST(LineMonthsTest, SmallChunksAndOneWholeChunkAgree) {
    std::mt19937 random(7);
    const auto pick = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    const char* const times[] = {"1706745599",      "1706745600", "1709251200",   "1704067199",
                                 "1706745599.9996", "",           "253402300800", "17067\r45600"};
    std::string csv;
    for (int line = 0; line < 5000; ++line) {
        const std::string time = times[pick(8)];
        switch (pick(12)) {
        case 0: // empty, more than a small chunk has room for
            csv += std::string(static_cast<std::size_t>(1 + pick(20)), '\n');
            break;
        case 1:
            csv += "no comma at all\n";
            break;
        case 2: // no second comma
            csv += std::to_string(line) + "," + time + "\n";
            break;
        case 3: // a carriage return before the time
            csv += "1\r," + time + ",x\n";
            break;
        case 4: // a time field beyond the tail
            csv += "1," + std::string(1000, '7') + ",x\n";
            break;
        case 5: // lines of any length, ending in CR LF
            csv +=
                "1," + time + "," + std::string(static_cast<std::size_t>(pick(300)), 'y') + "\r\n";
            break;
        default:
            csv += std::to_string(2500000000 + line) + "," + time +
                   ",K1ABC,FN42ab,-21,14.097100,DL1XYZ,JO62,37,0,6000,300,14,2.2.2,0\n";
        }
    }
    csv += "1,1709251200,last line without a line feed";
    const std::vector<std::string> whole = lineMonths(csv, csv.size() + 1);
    ASSERT_GT(whole.size(), 5000u);
    for (const std::size_t chunk : {std::size_t{64}, std::size_t{100}, std::size_t{4096}})
        EXPECT_EQ(lineMonths(csv, chunk), whole) << "chunks of " << chunk;
}

// Source names hold any byte: what WriteLibrary writes, ReadLibrary reads
// back unchanged, the escapes' own backslash and text "\x41" too.
TEST(MonthLibraryTest, SourceNamesSurviveTheManifest) {
    const std::vector<std::string> names = {"C:\\wspr\\2024-03.csv",
                                            "tab\there",
                                            "\\x41",
                                            "\\x4",
                                            "line\nfeed\r",
                                            std::string("nul\0byte", 8),
                                            "\x7f\x1f",
                                            "Grüße 2024-03.csv.gz",
                                            "-",
                                            "x\\"};
    const TempDir dir;
    std::vector<LibraryMonth> months;
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        months.push_back({YearMonth{2020, 1 + i},
                          19 * i,
                          i,
                          2 * i,
                          "2024-04-01T10:00:00Z",
                          MonthFileName(YearMonth{2020, 1 + i}),
                          {names[i], "second"}});
    months.back().file = NewMonthFileName(months.back().month, months);
    WriteLibrary(dir.path(), months);
    const std::vector<LibraryMonth> read = ReadLibrary(dir.path());
    ASSERT_EQ(read.size(), months.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].sources, months[i].sources) << names[i];
        EXPECT_EQ(read[i].month, months[i].month);
        EXPECT_EQ(read[i].records, months[i].records);
        EXPECT_EQ(read[i].firstDay, months[i].firstDay);
        EXPECT_EQ(read[i].lastDay, months[i].lastDay);
        EXPECT_EQ(read[i].added, months[i].added);
        EXPECT_EQ(read[i].file, months[i].file);
    }
    EXPECT_EQ(read.back().file, "spotlane-2020-10.b.dat");
}

// A manifest of this version and one written before manifests named the
// months' files (each month then in "spotlane-YYYY-MM.dat"); every line
// that cannot be trusted makes the library damaged.
TEST(MonthLibraryTest, ManifestsAreReadOrRefusedAsDamaged) {
    const std::string heading = "# spotlane library of months: month, records, first day, last "
                                "day, added (UTC), file, sources\n";
    const std::string oldHeading = "# spotlane library of months: month, records, first day, "
                                   "last day, added (UTC), sources\n";
    const std::string march = "2024-03\t38\t1\t31\t2024-04-01T10:00:00Z\t";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> files; // the months' files, empty when damaged
    } cases[] = {
        {"this version",
         heading + march + "spotlane-2024-03.b.dat\ta.csv\n",
         {"spotlane-2024-03.b.dat"}},
        {"an old library", oldHeading + march + "a.csv\tb.csv\n", {"spotlane-2024-03.dat"}},
        {"an old library, no heading", march + "a.csv\n", {"spotlane-2024-03.dat"}},
        {"a month listed twice",
         heading + march + "spotlane-2024-03.dat\ta.csv\n" + march + "spotlane-2024-03.b.dat\tb\n",
         {}},
        {"a month listed twice, old", oldHeading + march + "a.csv\n" + march + "b.csv\n", {}},
        {"no source", heading + march + "spotlane-2024-03.dat\n", {}},
        {"no file field", heading + march + "a.csv\n", {}},
        {"no added field", oldHeading + "2024-03\t38\t1\t31\ta.csv\n", {}},
        {"another month's file", heading + march + "spotlane-2024-04.dat\ta.csv\n", {}},
        {"a file elsewhere", heading + march + "../spotlane-2024-03.dat\ta.csv\n", {}},
        {"records no number", heading + "2024-03\tmany\t1\t31\tT\tspotlane-2024-03.dat\ta\n", {}},
        {"no month", heading + "2024-13\t38\t1\t31\tT\tspotlane-2024-13.dat\ta\n", {}},
        {"a broken escape", heading + march + "spotlane-2024-03.dat\ta\\x4\n", {}},
        {"no line feed at the end", heading + march + "spotlane-2024-03.dat\ta.csv", {}},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        dir.write(kManifestFileName, c.text);
        std::vector<LibraryMonth> months;
        const std::string message = MessageOf([&] { months = ReadLibrary(dir.path()); });
        if (c.files.empty()) {
            EXPECT_EQ(message,
                      "The library's list of months is damaged: " + dir.file(kManifestFileName))
                << c.name;
            continue;
        }
        ASSERT_EQ(message, "(no error)") << c.name;
        ASSERT_EQ(months.size(), c.files.size()) << c.name;
        EXPECT_EQ(months[0].file, c.files[0]) << c.name;
        EXPECT_EQ(months[0].records, 38) << c.name;
    }
}

// At least 1% of every line of the input, undated ones too.
TEST(LineMonthsTest, AMonthOfOnePercentIsStored) {
    EXPECT_TRUE(StoresMonth(20, 2000));
    EXPECT_FALSE(StoresMonth(19, 2000));
    EXPECT_TRUE(StoresMonth(1, 1));
    EXPECT_FALSE(StoresMonth(1, 101));
}

TEST(RangeAnswerTest, MissingMonthsAreTheRangesGaps) {
    RangeAnswer answer;
    answer.from = {2023, 11};
    answer.to = {2024, 6};
    for (const YearMonth m : {YearMonth{2024, 3}, YearMonth{2023, 12}})
        answer.months.push_back({m, 0, 0, {}, {}});
    CompleteRange(answer);
    EXPECT_EQ(answer.months.front().month, (YearMonth{2023, 12}));
    EXPECT_EQ(MissingMonthsText(answer.missing), "2023-11, 2024-01 to 2024-02, 2024-04 to 2024-06");
}

// Means come from the summed counts and sums, never from the months' means.
TEST(RangeAnswerTest, TheRangeIsTheSumOfItsMonths) {
    RangeAnswer answer;
    answer.from = answer.to = {2024, 1};
    answer.months.push_back({{2024, 1}, 1500, 3, {}, {}});
    answer.months.push_back({{2024, 2}, 700, 2, {}, {}});
    answer.months[0].grid.at(5, 5) = {1, 10};
    answer.months[1].grid.at(5, 5) = {3, 0};
    const PathGrid sum = answer.grid();
    EXPECT_EQ(sum.at(5, 5).count, 4);
    EXPECT_EQ(sum.at(5, 5).sum, 10);
    EXPECT_EQ(answer.totals().thousands, 2);
    EXPECT_EQ(answer.totals().matchCount, 5);
    const std::string csv = RangeGridCsv(StartupSettings('.'), answer);
    EXPECT_NE(csv.find("\n20,5,4,2.5,"), std::string::npos); // 10 / 4, not (10 + 0) / 2
}

} // namespace

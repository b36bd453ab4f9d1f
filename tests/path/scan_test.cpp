/*
 * Runs whole scans over record files in a temporary directory and checks what they leave behind:
 * the returned report, spotlane.txt, the grid, the last record read and the progress shown.
 * RunScan reads one spotlane.dat and stops at the first record dated after the last day;
 * ScanLibrary reads a range of months listed by WriteLibrary. Threaded results are held against a
 * plain pass, so the way the work is split must not show in the totals. The failure tests fix the
 * order of steps: open the records, create the report, then clear the grid and write the opening
 * lines, read, and write the closing lines last.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "path/block_scan.h"
#include "path/library_scan.h"
#include "path/report.h"
#include "path/scan.h"
#include "records/month_library.h"
#include "support/error_message.h"
#include "support/temp_dir.h"
#include "support/test_records.h"

namespace {

// Remembers what a command reported.
class RecordingProgress : public ProgressSink {
public:
    // Copies the text, because a string_view may point at a buffer that is reused after the call.
    void showProgress(std::string_view text) override { texts.emplace_back(text); }
    void processEvents() override { ++events; }
    std::vector<std::string> texts;
    int events = 0;
};

const SpotRecord kMatch = MakeRecord(5, 13, "EM87bd", "JO11em", -20, 37, 14);
// AA00aa lies far from both startup regions, so this record is read and counted but never matched.
const SpotRecord kOther = MakeRecord(5, 13, "AA00aa", "AA00aa", -20, 37, 14);

SpotRecord onDay(SpotRecord r, int day) {
    r.day = static_cast<int8_t>(day);
    return r;
}

void writeFile(const TempDir& dir, const std::vector<SpotRecord>& records) {
    SpotFileWriter writer = SpotFileWriter::create(dir.file("spotlane.dat"));
    for (const SpotRecord& r : records)
        writer.write(r);
    // Closed before the caller goes on, so that the file is complete when a scan opens it or a
    // test appends stray bytes to it.
    writer.close();
}

// The grid, the last record and the progress are filled in while the scan runs, so a test can
// still look at them after the scan has thrown. The report is assigned only when RunScan returns.
struct ScanRun {
    std::string report;
    PathGrid grid;
    SpotRecord last{};
    RecordingProgress progress;
};

void scan(const TempDir& dir, const PathSettings& s, ScanRun& run) {
    run.report = RunScan(dir.path(), s, run.grid, run.last, run.progress);
}

std::string line(const std::string& report, int number) {
    std::size_t start = 0;
    for (int i = 1; i < number; ++i)
        start = report.find("\r\n", start) + 2;
    return report.substr(start, report.find("\r\n", start) - start);
}

// The records of the worked month: margins 12, (7,7,6), (7,7,7,8,8),
// (-2,-2,-2,-3), 496 x -3 and 503 x -4, two matches off the nine bands, and
// non-matching spots up to 1,234,567 records.
std::vector<SpotRecord> workedMonth() {
    std::vector<SpotRecord> records;
    // Keeps the power at 40 and moves only the S/N. The margin is the difference plus 60: -48 is
    // stored as S/N -8 and gives 12.
    auto add = [&](int hour, int band, int snrMinusDbm, int n) {
        for (int i = 0; i < n; ++i)
            records.push_back(MakeRecord(
                static_cast<int8_t>(1 + records.size() % 31), static_cast<int8_t>(hour), "EM87bd",
                "JO11em", static_cast<int8_t>(snrMinusDbm + 40), 40, static_cast<int8_t>(band)));
    };
    add(3, 7, -48, 1200);
    add(0, 10, -53, 2);
    add(0, 10, -54, 1);
    add(14, 14, -53, 3);
    add(14, 14, -52, 2);
    add(15, 14, -62, 3);
    add(15, 14, -63, 1);
    add(12, 28, -63, 496);
    add(12, 28, -64, 503);
    // Code 5 is 60 m, outside the report's nine bands. These two raise the matches from 2,211 to
    // 2,213 without showing in either table.
    add(7, 5, 0, 2);
    // The filler days run from 1 to 31 over and over. None is later than the last day of the
    // startup settings, so the scan reads to the end.
    while (records.size() < 1234567)
        records.push_back(onDay(kOther, static_cast<int>(1 + records.size() % 31)));
    return records;
}

// Records of every day (0 and 32 too), hour (a damaged file's too), band
// code, S/N and power, between locators near both regions, far from them
// and of no position, spelt in different cases and lengths.
std::vector<SpotRecord> randomRecords(unsigned seed, int count) {
    const char* locators[] = {"EM87bd", "JO11em", "JO11",   "EM89",   "em87BD",  "EM8",
                              "",       "SM89bt", "JN18eu", "EM89bt", "AL00am",  "RL90xm",
                              "EM87bc", "JO11en", "XX99xx", "FN42ab", "EM89bt12"};
    // The fixed seed makes a run repeatable. Standard libraries may draw different numbers, and
    // the order in which the arguments below are evaluated is open too, but the tests work out
    // what they expect from these same records.
    std::mt19937 random(seed);
    // Both ends are included, hence 16 as the top index for the 17 locators.
    auto pick = [&](int lo, int hi) {
        return static_cast<int8_t>(std::uniform_int_distribution<int>(lo, hi)(random));
    };
    std::vector<SpotRecord> records;
    for (int i = 0; i < count; ++i) {
        // No day goes past 31, the last day of widePath. A later one would end the scan there,
        // while the plain pass it is compared with goes on to the end.
        SpotRecord r =
            MakeRecord(pick(0, 31), pick(-2, 25), locators[pick(0, 16)], locators[pick(0, 16)],
                       pick(-128, 127), pick(-128, 127), pick(-128, 127));
        r.rxLoc.length = std::min<uint8_t>(r.rxLoc.length, 6);
        records.push_back(r);
    }
    // Needs a count of at least 1, since back() on an empty vector is undefined.
    records.back().day = 1;
    return records;
}

PathSettings widePath() {
    // The day limits of 0 and 31 take in every day that randomRecords draws, and the radius of
    // 1000 km lets in locators that the startup radius leaves out. That gives the comparisons many
    // matches to work on.
    PathSettings s = StartupSettings('.');
    CommitRadius(s, Station::One, "1000", '.');
    CommitLocator(s, Station::Two, "JO11", '.');
    CommitDayLo(s, "0");
    CommitDayHi(s, "31");
    return s;
}

// Per locator text: {transmitted, received} among the matched records, as
// one record after another with EvaluateSpot tells them.
using PlainCounts = std::map<std::string, std::pair<int64_t, int64_t>>;
PlainCounts plainStations(const std::vector<SpotRecord>& records, const PathSettings& s) {
    PlainCounts counts;
    PathGrid grid;
    int64_t matched = 0;
    for (const SpotRecord& r : records) {
        // EvaluateSpot reports a match by raising the counter, so the value before and after tells
        // whether this record matched. The grid's spots() would not do, as it leaves out bands
        // beyond the nine.
        const int64_t before = matched;
        EvaluateSpot(r, s, grid, matched);
        if (matched == before)
            continue;
        // Keyed on the text as it stands: differently spelt locators such as em87BD and EM87bd are
        // counted apart, and the tally under test must do the same.
        ++counts[std::string(r.txLoc.text())].first;
        ++counts[std::string(r.rxLoc.text())].second;
    }
    return counts;
}

// The same counts, each side the busiest first and equal counts in byte order.
void expectStations(const Stations& stations, const PlainCounts& plain) {
    PlainCounts got;
    // One loop serves both sides. The member pointer picks the half of the pair to fill, first for
    // transmitted and second for received, as plainStations does.
    for (const auto& [side, pick] : {std::pair{&stations.tx, &PlainCounts::mapped_type::first},
                                     std::pair{&stations.rx, &PlainCounts::mapped_type::second}}) {
        for (std::size_t i = 0; i < side->size(); ++i) {
            const StationCount& c = (*side)[i];
            // A row of zero spots could slip through the comparison of the maps below when its
            // locator has spots on the other side, so it is caught here.
            EXPECT_GT(c.spots, 0) << c.locator;
            got[c.locator].*pick += c.spots;
            if (i > 0) {
                const StationCount& before = (*side)[i - 1];
                // With equal counts the locators must strictly increase, so a locator listed twice
                // in a row with the same count fails too.
                EXPECT_TRUE(before.spots > c.spots ||
                            (before.spots == c.spots && before.locator < c.locator))
                    << before.locator << " before " << c.locator;
            }
        }
    }
    EXPECT_EQ(got, plain);
}

} // namespace

TEST(ScanTest, WorkedMonthGivesTheWorkedReport) {
    TempDir dir;
    writeFile(dir, workedMonth());
    ScanRun run;
    scan(dir, StartupSettings('.'), run);
    const std::string expected = TempDir::readPath(TEST_DATA_DIR "/worked_report.txt");
    EXPECT_EQ(run.report, expected);
    EXPECT_EQ(dir.read("spotlane.txt"), expected);
    // One blank text comes before any record is read, then one for each full thousand: 1 + 1234.
    EXPECT_EQ(run.progress.texts.size(), 1235u);
    EXPECT_EQ(run.progress.texts.front(), "       ");
    // The 1,234,000th record has index 1233999, and 1233999 % 31 is 13, so the text ends on day
    // 14. The 567 records after it show no text of their own.
    EXPECT_EQ(run.progress.texts.back(), "1234k  " + std::to_string(1 + 1233999 % 31));
    // Events are processed once for each full 100,000 records, which 1,234,567 holds 12 times.
    EXPECT_EQ(run.progress.events, 12);
}

TEST(ScanTest, StopsAfterTheFirstRecordDatedAfterTheLastDay) {
    TempDir dir;
    // The partial record at the end is never reached.
    writeFile(dir, {onDay(kMatch, 1), onDay(kMatch, 2), onDay(kOther, 40), onDay(kMatch, 3)});
    std::ofstream(dir.file("spotlane.dat"), std::ios::binary | std::ios::app) << "partial";
    ScanRun run;
    scan(dir, StartupSettings('.'), run);
    // Three records were read, the late one included, and the count is given in whole thousands,
    // hence 0k.
    EXPECT_EQ(line(run.report, 7), "0k spots were read from spotlane.dat from which 2 were "
                                   "found between the two regions.");
    // The late record is the last one read, so it is the one handed back, not the last that was
    // within the days.
    EXPECT_EQ(run.last.day, 40);
    EXPECT_EQ(run.progress.texts, std::vector<std::string>{"       "});
}

// The file is scanned in blocks on two threads, each read in runs; wherever
// the late record stands, the last of a run or of a block included, nothing
// after it counts.
TEST(ScanTest, StopsInWhicheverBlockTheLateRecordStands) {
    TempDir dir;
    // With blocks of 65536 records, 70000 stands inside the second block, 140000 in the third and
    // 327000 in the fifth. 65535 and 131071 end a block, 8191 ends the first run of 8192 and 73727
    // the first run of the second block.
    for (const std::size_t late : {70000, 140000, 327000, 8191, 65535, 73727, 131071}) {
        std::vector<SpotRecord> records(5 * 65536, onDay(kMatch, 1));
        records[late].day = 40;
        writeFile(dir, records);
        std::ofstream(dir.file("spotlane.dat"), std::ios::binary | std::ios::app) << "partial";
        ScanRun run;
        scan(dir, StartupSettings('.'), run);
        // Indexes start at 0, so `late` records stand before the late one. That one is read but
        // not matched, although its locators fit: for 70000 the line says 70k read and 70000
        // found, and for 8191 it says 8k and 8191.
        EXPECT_EQ(line(run.report, 7), std::to_string((late + 1) / 1000) +
                                           "k spots were read from spotlane.dat from which " +
                                           std::to_string(late) +
                                           " were found between the two regions.")
            << late;
        EXPECT_EQ(run.last.day, 40) << late;
        // The blank text plus one for each full thousand up to the late record. Counts of blocks
        // read ahead beyond it must not be shown.
        EXPECT_EQ(run.progress.texts.size(), 1 + (late + 1) / 1000) << late;
    }
}

TEST(ScanTest, LastDayBeforeTheFirstRecordReadsExactlyOne) {
    TempDir dir;
    writeFile(dir, {onDay(kMatch, 1), onDay(kMatch, 2)});
    PathSettings s = StartupSettings('.');
    // Every record is dated after day 0, so the first one already ends the scan: read, but not
    // matched.
    CommitDayHi(s, "0");
    ScanRun run;
    scan(dir, s, run);
    EXPECT_EQ(line(run.report, 7), "0k spots were read from spotlane.dat from which 0 were "
                                   "found between the two regions.");
    EXPECT_EQ(run.last.day, 1);
    EXPECT_EQ(line(run.report, 6), "Spots were included within the days of the month from 1 to 0.");
}

TEST(ScanTest, ProgressEveryThousandAndEventsEveryHundredThousand) {
    // One record short of a thousand or of a hundred thousand must not trigger the text or the
    // events; the record that completes it must.
    const struct {
        int records;
        std::size_t texts;
        int events;
    } cases[] = {{999, 1, 0}, {1000, 2, 0}, {99999, 100, 0}, {100000, 101, 1}};
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<SpotRecord> records(static_cast<std::size_t>(c.records), onDay(kOther, 9));
        // The last day differs from all the others, so the final text is right only if it takes
        // its day from the record that completes the thousand.
        records.back().day = 7;
        writeFile(dir, records);
        ScanRun run;
        scan(dir, StartupSettings('.'), run);
        EXPECT_EQ(run.progress.texts.size(), c.texts) << c.records;
        EXPECT_EQ(run.progress.events, c.events) << c.records;
        if (c.records % 1000 == 0) {
            EXPECT_EQ(run.progress.texts.back(), std::to_string(c.records / 1000) + "k  7");
        }
    }
}

// Random records of every band code over several blocks, so that both
// threads' blocks are summed: the grid is EvaluateSpot's, and the stations
// are those a plain pass over the matched records counts.
TEST(ScanTest, MatchesEvaluateSpotOnRandomRecords) {
    // 150,000 records fill two blocks of 65536 and part of a third.
    const std::vector<SpotRecord> records = randomRecords(7, 150000);
    const PathSettings s = widePath();
    PathGrid expected;
    int64_t expectedMatches = 0;
    for (const SpotRecord& r : records)
        EvaluateSpot(r, s, expected, expectedMatches);

    TempDir dir;
    writeFile(dir, records);
    ScanRun run;
    StationTally stations;
    run.report = RunScan(dir.path(), s, run.grid, run.last, run.progress, nullptr, &stations);
    // Makes sure the comparisons below are not met by a grid that is nearly empty.
    ASSERT_GT(expectedMatches, 1000);
    // The space in front of the number keeps a longer number with the same ending from passing.
    EXPECT_NE(line(run.report, 7).find(" " + std::to_string(expectedMatches) + " were found"),
              std::string::npos);
    for (int hour = 0; hour < kHourCount; ++hour)
        for (int band = 1; band <= kAnswerBandCount; ++band) {
            EXPECT_EQ(run.grid.at(hour, band).count, expected.at(hour, band).count);
            EXPECT_EQ(run.grid.at(hour, band).sum, expected.at(hour, band).sum);
            EXPECT_EQ(run.grid.at(hour, band).snrSquares, expected.at(hour, band).snrSquares);
        }
    expectStations(stations.stations(), plainStations(records, s));
}

// A range's stations are the sum of its months', whichever thread read them.
TEST(ScanTest, ARangesStationsAreThoseOfAPlainPass) {
    TempDir dir;
    std::vector<LibraryMonth> library;
    std::vector<SpotRecord> all;
    // The month number is also the seed, so each month has different records, and leaving one out
    // or adding one twice changes the sums.
    for (int m = 1; m <= 3; ++m) {
        const YearMonth month{2024, m};
        const std::vector<SpotRecord> records = randomRecords(m, 70000);
        // The plain pass sees all months as one list; stations found in several months must come
        // out as one row with the summed count.
        all.insert(all.end(), records.begin(), records.end());
        SpotFileWriter writer = SpotFileWriter::create(dir.file(MonthFileName(month)));
        for (const SpotRecord& r : records)
            writer.write(r);
        writer.close();
        library.push_back({month,
                           static_cast<int64_t>(records.size()),
                           1,
                           31,
                           "2024-07-01T00:00:00Z",
                           MonthFileName(month),
                           {"made.csv"}});
    }
    WriteLibrary(dir.path(), library);
    RecordingProgress progress;
    const PathSettings s = widePath();
    const RangeAnswer answer = ScanLibrary(dir.path(), s, {2024, 1}, {2024, 3}, progress);
    expectStations(answer.stations().stations(), plainStations(all, s));
}

TEST(ScanTest, RepeatedScansGiveIdenticalReports) {
    TempDir dir;
    writeFile(dir, {kMatch, kMatch, kOther});
    ScanRun first, second;
    // Leaves a spotlane.txt behind, so the second scan has to replace an existing report.
    scan(dir, StartupSettings('.'), first);
    scan(dir, StartupSettings('.'), second);
    EXPECT_EQ(first.report, second.report);
    EXPECT_EQ(second.grid.at(13, 5).count, 2);
}

TEST(ScanTest, UnreadableRecordFilesLeaveTheOldReport) {
    TempDir dir;
    dir.write("spotlane.txt", "old report");
    ScanRun run;
    // A mark in the grid. If it is still 9 after the failure, the scan gave up before clearing the
    // grid.
    run.grid.at(1, 1).count = 9;
    EXPECT_EQ(MessageOf([&] { scan(dir, StartupSettings('.'), run); }), "File not found");
    EXPECT_EQ(dir.read("spotlane.txt"), "old report");
    EXPECT_EQ(run.grid.at(1, 1).count, 9);
    EXPECT_TRUE(run.progress.texts.empty());
}

TEST(ScanTest, ReportThatCannotBeCreatedFailsBeforeAnyLine) {
    TempDir dir;
    writeFile(dir, {kMatch});
    // A directory of that name stops the report file from being created whatever rights the user
    // has, which a read-only file might not.
    std::filesystem::create_directory(dir.file("spotlane.txt"));
    ScanRun run;
    run.grid.at(1, 1).count = 9;
    EXPECT_EQ(MessageOf([&] { scan(dir, StartupSettings('.'), run); }), "File access denied");
    // The grid is cleared only after the report could be created, so the mark survives.
    EXPECT_EQ(run.grid.at(1, 1).count, 9);
}

TEST(ScanTest, NoWholeRecordFailsAfterTheOpeningLines) {
    // An empty file and one holding a mere fragment of a record must fail in the same way.
    for (const std::string& bytes : {std::string(), std::string(18, 'x')}) {
        TempDir dir;
        dir.write("spotlane.dat", bytes);
        ScanRun run;
        run.grid.at(1, 1).count = 9;
        EXPECT_EQ(MessageOf([&] { scan(dir, StartupSettings('.'), run); }),
                  "Read beyond end of file");
        EXPECT_EQ(dir.read("spotlane.txt"), ReportOpening(StartupSettings('.')));
        // Here the mark is gone: the grid is cleared before the first read, so a failed read
        // leaves no figures of an earlier scan.
        EXPECT_EQ(run.grid.at(1, 1).count, 0);
        EXPECT_EQ(run.progress.texts, std::vector<std::string>{"       "});
    }
}

TEST(ScanTest, PartialLastRecordFailsAfterEvaluatingTheWholeOnes) {
    TempDir dir;
    writeFile(dir, std::vector<SpotRecord>(1500, kMatch));
    std::ofstream(dir.file("spotlane.dat"), std::ios::binary | std::ios::app) << "partial";
    ScanRun run;
    EXPECT_EQ(MessageOf([&] { scan(dir, StartupSettings('.'), run); }), "Read beyond end of file");
    // The whole records are already in the grid when the fragment raises the error. The report on
    // disk, though, stays at its opening lines, since the closing ones are written after the last
    // read.
    EXPECT_EQ(run.grid.at(13, 5).count, 1500);
    EXPECT_EQ(run.progress.texts.back(), "1k  5");
    EXPECT_EQ(dir.read("spotlane.txt"), ReportOpening(StartupSettings('.')));
}

// A range scan ends on the count of every record of its months and the day
// of the range's last record, also where the other thread read the last of
// them: here the calling thread is held up at its first count while the
// other reads the rest of the months.
TEST(ScanTest, ARangeScanShowsItsFinalCount) {
    class SlowFirstCount : public RecordingProgress {
    public:
        void showProgress(std::string_view text) override {
            RecordingProgress::showProgress(text);
            // The base class has just added this text, so a size of 2 means the blank one and the
            // first count. The pause only makes it likely that the other thread finishes last; the
            // expected text holds in any order, so timing cannot fail the test.
            if (texts.size() == 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    TempDir dir;
    std::vector<LibraryMonth> library;
    for (int m = 1; m <= 6; ++m) {
        const YearMonth month{2024, m};
        SpotFileWriter writer = SpotFileWriter::create(dir.file(MonthFileName(month)));
        // The day equals the month number, so the final text tells which month its day was taken
        // from.
        for (int i = 0; i < 1500; ++i)
            writer.write(onDay(kMatch, m));
        writer.close();
        library.push_back(
            {month, 1500, m, m, "2024-07-01T00:00:00Z", MonthFileName(month), {"made.csv"}});
    }
    WriteLibrary(dir.path(), library);
    SlowFirstCount progress;
    const RangeAnswer answer =
        ScanLibrary(dir.path(), StartupSettings('.'), {2024, 1}, {2024, 6}, progress);
    EXPECT_EQ(answer.recordsRead(), 9000);
    // Without a count after the blank text the pause would not have happened and the test would
    // show nothing.
    ASSERT_GE(progress.texts.size(), 2U);
    EXPECT_EQ(progress.texts.back(), "9k  6"); // the last record of the latest month
}

// Two months scanned on every core: the range's answer is the sum of each
// month's records wherever the months were cut into parts, and the last
// progress dates the range's last record.
TEST(ScanTest, ARangeScanSumsEachMonthOverItsParts) {
    TempDir dir;
    std::vector<LibraryMonth> library;
    const PathSettings settings = StartupSettings('.');
    std::vector<MonthGrid> expected;
    std::mt19937 random(5);
    // 50 is outside the report's nine bands. Its spots must still show in the match count and in
    // the stations.
    const int bands[] = {1, 3, 7, 10, 14, 18, 21, 24, 28, 50};
    for (int m = 1; m <= 2; ++m) {
        const YearMonth month{2024, m};
        std::vector<SpotRecord> records;
        // Eleven and seven blocks of the scan: where there are more threads
        // than months, each month is cut into parts of a few blocks, and
        // parts of both are under way at once.
        const std::size_t count = (m == 1 ? 10 : 6) * kScanBlockRecords + 777;
        for (std::size_t i = 0; i < count; ++i) {
            // One raw draw of the generator per statement: the sequence of mt19937 is fixed by the
            // standard, so these records are the same on every platform.
            SpotRecord r = random() % 3 == 0 ? kOther : kMatch;
            r.day = static_cast<int8_t>(1 + random() % 28);
            r.hour = static_cast<int8_t>(random() % 24);
            r.band = static_cast<int8_t>(bands[random() % std::size(bands)]);
            // The cast to int comes before the subtraction, because the generator's result is
            // unsigned and would wrap below 40. The S/N then runs from -40 to 19.
            r.snr = static_cast<int8_t>(static_cast<int>(random() % 60) - 40);
            records.push_back(r);
        }
        // Day 21 for January and 22 for February, so the day in the final text tells the two
        // months apart.
        records.back().day = static_cast<int8_t>(20 + m);
        // The expected answer of the month: the record count is set by hand, and one evaluator
        // then adds up all records in a single call, with no blocks or threads. The matches start
        // at 0 because evaluate adds to what is there.
        MonthGrid whole{month, static_cast<int64_t>(count), 0, {}, {}};
        SpotEvaluator(settings, false)
            .evaluate(records.data(), records.size(), whole.grid, whole.matchCount,
                      &whole.stations);
        expected.push_back(whole);
        SpotFileWriter writer = SpotFileWriter::create(dir.file(MonthFileName(month)));
        writer.write(records.data(), records.size());
        writer.close();
        library.push_back({month,
                           static_cast<int64_t>(count),
                           1,
                           28,
                           "2024-07-01T00:00:00Z",
                           MonthFileName(month),
                           {"made.csv"}});
    }
    WriteLibrary(dir.path(), library);
    RecordingProgress progress;
    const RangeAnswer answer = ScanLibrary(dir.path(), settings, {2024, 1}, {2024, 2}, progress);
    ASSERT_EQ(answer.months.size(), 2U);
    for (std::size_t m = 0; m < 2; ++m) {
        EXPECT_EQ(answer.months[m].recordsRead, expected[m].recordsRead) << m;
        EXPECT_EQ(answer.months[m].matchCount, expected[m].matchCount) << m;
        for (int hour = 0; hour < kHourCount; ++hour)
            for (int band = 1; band <= kBandCount; ++band) {
                const PathCell& got = answer.months[m].grid.at(hour, band);
                const PathCell& want = expected[m].grid.at(hour, band);
                // ASSERT rather than EXPECT, so a wrong sum stops at its first cell instead of
                // filling the log with hundreds.
                ASSERT_EQ(got.count, want.count) << m << " " << hour << " " << band;
                ASSERT_EQ(got.sum, want.sum) << m << " " << hour << " " << band;
                ASSERT_EQ(got.snrSquares, want.snrSquares) << m << " " << hour << " " << band;
            }
        const Stations got = answer.months[m].stations.stations();
        const Stations want = expected[m].stations.stations();
        for (const auto& [gotSide, wantSide] :
             {std::pair{&got.tx, &want.tx}, std::pair{&got.rx, &want.rx}}) {
            // The sizes must agree first, as the loop below uses one index for both lists.
            // Comparing row by row also checks the order, not just the counts.
            ASSERT_EQ(gotSide->size(), wantSide->size()) << m;
            for (std::size_t i = 0; i < gotSide->size(); ++i) {
                EXPECT_EQ((*gotSide)[i].locator, (*wantSide)[i].locator) << m << " " << i;
                EXPECT_EQ((*gotSide)[i].spots, (*wantSide)[i].spots) << m << " " << i;
            }
        }
    }
    EXPECT_EQ(progress.texts.back(),
              ProgressText(answer.recordsRead() / 1000, 22)); // the last record of February
}

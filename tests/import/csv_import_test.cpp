/*
 * Checks a CSV import from the smallest steps up: loose number reading, time stamps into day and
 * hour, lines into records, then failures and progress reports. Most import tests build an Import,
 * which writes the text to a fresh folder, runs RunImport and keeps the error text, and then read
 * the record file back from that folder. Text whose first line RunImport would refuse goes through
 * convertOnly, which calls ConvertCsv directly. One record buffer runs through all lines of an
 * import, so many expected values come from an earlier line or from the starting buffer.
 */
#include "import/csv_import.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "import/archive_shape.h"
#include "import/spot_time.h"
#include "support/compressed_fixtures.h"
#include "support/temp_dir.h"

namespace {

// Field 13, the band, is followed by a comma and two more fields. That comma matters: a field
// counts only when a comma ends it, so a line stopping at "14" would leave the band unread. Many
// tests put this line first to get past the check of the first line.
const char* const kSample =
    "1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0\n";

// Takes all six character bytes whatever the length says, so a comparison also covers the bytes
// left behind a short locator. These reach the file too, as records are stored at a fixed size.
std::string locatorBytes(const SpotLocator& loc) {
    return std::string(1, static_cast<char>(loc.length)) + std::string(loc.chars, 6);
}

// A record as (hour, day, rx length + 6 bytes, snr, tx length + 6 bytes, dBm, band).
struct Expect {
    int hour, day;
    // Seven bytes as loc() makes them, the length first, in the same layout as locatorBytes()
    // gives.
    std::string rx;
    int snr;
    std::string tx;
    int dbm, band;
};

// The checks are EXPECTs, so one call reports each field that differs; `where` tells which record
// of the test it was.
void expectRecord(const SpotRecord& r, const Expect& e, const std::string& where) {
    EXPECT_EQ(r.hour, e.hour) << where;
    EXPECT_EQ(r.day, e.day) << where;
    EXPECT_EQ(locatorBytes(r.rxLoc), e.rx) << where;
    EXPECT_EQ(r.snr, e.snr) << where;
    EXPECT_EQ(locatorBytes(r.txLoc), e.tx) << where;
    EXPECT_EQ(r.txDbm, e.dbm) << where;
    EXPECT_EQ(r.band, e.band) << where;
}

// The size is given because the literals hold zero bytes: built from the pointer alone,
// "\4JO62\0\0" would end after five bytes and "\0EM89bt" would be empty. The argument must supply
// at least seven bytes.
std::string loc(const char* lengthAndBytes) {
    return std::string(lengthAndBytes, 7);
}

// Counts the calls and keeps the texts, so that a test can check both how often progress is
// reported and whether the text was up to date when events were processed.
class CountingProgress : public ProgressSink {
public:
    void showProgress(std::string_view text) override {
        ++shown;
        last = text;
    }
    void processEvents() override {
        ++events;
        // Copied at the time of the call: a text shown after the events would change `last` but
        // not this one, which makes the order of the two calls visible.
        lastAtEvents = last;
    }
    int shown = 0;
    int events = 0;
    std::string last;
    std::string lastAtEvents; // the progress text shown when events were last let in
};

// An import of `csv` in a fresh folder, starting from `buffer`.
struct Import {
    // Lives as long as the Import, so the record file can still be read after the constructor has
    // returned.
    TempDir dir;
    SpotRecord buffer{};
    CountingProgress progress;
    std::string error; // empty when the import succeeded

    // Does the whole import during construction. An AppError ends up in `error` and the records
    // written before it stay readable; any other exception leaves the constructor and fails the
    // test. Tests that expect success check `error` first.
    explicit Import(std::string_view csv, SpotRecord start = {}) : buffer(start) {
        const std::string path = dir.write("month.csv", csv);
        BigReadln reader;
        try {
            RunImport(path, dir.path(), buffer, reader, progress);
        } catch (const AppError& e) {
            error = e.what();
        }
    }

    std::vector<SpotRecord> records() const { return recordsOf(dir.read(kSpotFileName)); }

    // Copies the file bytes straight over the records, which relies on SpotRecord taking exactly
    // SPOT_RECORD_SIZE bytes in memory. Left-over bytes at the end fail the first check and are
    // then dropped by the division, so the copy stays within both buffers: 40 bytes would give two
    // records of 19 and a failure.
    static std::vector<SpotRecord> recordsOf(const std::string& bytes) {
        EXPECT_EQ(bytes.size() % SPOT_RECORD_SIZE, 0u);
        std::vector<SpotRecord> out(bytes.size() / SPOT_RECORD_SIZE);
        std::memcpy(out.data(), bytes.data(), out.size() * SPOT_RECORD_SIZE);
        return out;
    }
};

// The conversion alone, starting from `start`: the import command refuses a
// first line that is not of the archive's shape, the conversion converts
// whatever it is given.
std::vector<SpotRecord> convertOnly(std::string_view csv, SpotRecord start) {
    const TempDir dir;
    FileHandle file = FileHandle::open(dir.write("month.csv", csv), O_RDONLY);
    FileSource source(file);
    NullProgress progress;
    SpotFileWriter writer = SpotFileWriter::create(dir.file(kSpotFileName));
    ConvertCsv(source, writer, start, progress);
    // The writer is closed before the file is read back, so the records are read from a finished
    // file. `start` was passed by value, so the caller's record does not change.
    writer.close();
    return Import::recordsOf(dir.read(kSpotFileName));
}

// ---- reading numbers and time stamps ---------------------------------------

TEST(TextToRealLooseTest, ReadsNumbersAndNeverFails) {
    // Text that is malformed at some character gives the digits before that character as a bare
    // whole number, with sign, decimal point and exponent not applied. So "12.5x" gives 125, "-60
    // " gives 60, "1.5e3x" gives 15 and "1.2.3" gives 12. Leading spaces are accepted, a trailing
    // one is not.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1583024400", 1583024400},
        {"  1583024400", 1583024400},
        {"+12", 12},
        {"1.5e3", 1500},
        {".5", 0.5},
        {"7.", 7},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"12.5x", 125},
        {"-60 ", 60},
        {"1e", 1},
        {"1.5e3x", 15},
        {"-2.5E-1", -0.25},
        {".", 0},
        {"1 2", 1},
        {"1.2.3", 12},
        {"0x10", 0},
        {"1583024400.5", 1583024400.5},
        // Exponents of 19 digits and more neither overflow nor wrap round.
        {"1e0000000000000000009", 1e9},
        {"1e18446744073709551625", std::numeric_limits<double>::infinity()},
        {"1e9223372036854775817", std::numeric_limits<double>::infinity()},
        {"1e-18446744073709551625", 0},
    };
    // Compared exactly, without a tolerance, since the rounding of the last bit is part of what is
    // expected.
    for (const auto& c : cases)
        EXPECT_EQ(TextToRealLoose(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToRealLooseTest, RoundsThroughExtendedPrecision) {
    // Just above the midpoint of 1 and the next double: a direct rounding
    // gives 1.0000000000000002, the 64-bit significand lands on the midpoint
    // and the tie then goes to 1.0.
    EXPECT_EQ(TextToRealLoose("1.000000000000000111023"), 1.0);
    // 1e400 lies above the largest double, about 1.8e308, and 1e-400 below the smallest, about
    // 4.9e-324. Both are well-formed numbers, so they end as infinity and zero rather than as the
    // bare digit 1.
    EXPECT_EQ(TextToRealLoose("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(TextToRealLoose("1e-400"), 0.0);
}

TEST(SpotTimeTest, DayOfMonthAndWholeHour) {
    const double inf = std::numeric_limits<double>::infinity();
    // Stamps are seconds since 1970 in UTC. Negative ones must round down, not towards zero: -1 is
    // 23:59:59 on 31 December 1969, hence day 31 and hour 23. The datable range runs from
    // 1899-12-30 00:00 to the end of the year 9999.
    const struct {
        double t;
        int day, hour;
    } cases[] = {
        {1583024400, 1, 1}, // 2020-03-01 01:00:00, on the hour
        {1609459199, 31, 23},
        {1609459200, 1, 0},
        {1700000000, 14, 22},
        {0, 1, 0},
        {1583020799, 29, 23}, // leap day 2020-02-29 23:59:59
        {1583028000, 1, 2},
        {1583107199, 1, 23},
        {-1, 31, 23},
        {-0.5, 31, 23}, // before 1970 with a fraction: the hour of the day before
        {1583024400.4, 1, 1},
        // The day is taken at the nearest millisecond, the hour from the
        // stamp itself: 0.4 ms before midnight is already the next day.
        {1609459199.9996, 1, 23},
        {1609459199.9994, 31, 23},
        // The ends of the datable range, and beyond them 1970-01-01 00:00.
        {-2209161600, 30, 0},
        {-2209161600.001, 1, 0},
        {253402300799.999, 31, 23},
        // The last millisecond of 9999 is still 9999; only a stamp that
        // rounds into 10000 is beyond the range.
        {253402300799.9994, 31, 23},
        {253402300799.9996, 1, 0},
        {-2209161600.0004, 30, 23},
        {253402300800, 1, 0},
        {-1e300, 1, 0},
        {inf, 1, 0},
        {-inf, 1, 0},
        {std::nan(""), 1, 0},
    };
    for (const auto& c : cases) {
        const SpotDayHour expected{static_cast<int8_t>(c.day), static_cast<int8_t>(c.hour)};
        // Fixed notation keeps the stamps apart in a failure message; by default 1583024400 and
        // 1583020799 would both print as 1.58302e+09.
        EXPECT_EQ(SpotTimeToDayHour(c.t), expected) << std::fixed << c.t;
    }
}

// Holds the whole-second conversion and the cache to the results of the general one, starting two
// hours before the first datable second. The step of 9876543 s is 114 days, 7 hours, 29 minutes
// and 3 seconds, so the samples also wander through the hours of the day.
TEST(SpotTimeTest, WholeSecondsAgreeWithTheGeneralConversion) {
    // One cache serves the whole loop, so that a value kept from the sample before would show up
    // as a wrong answer. The lookup of s + 1 right after s covers neighbouring seconds, including
    // those where a new hour begins.
    SpotTimeCache cache;
    for (int64_t s = kFirstSpotSecond - 7200; s <= kLastSpotSecond + 7200; s += 9876543) {
        const SpotDayHour general = SpotTimeToDayHour(static_cast<double>(s));
        ASSERT_EQ(SpotSecondsToDayHour(s), general) << s;
        ASSERT_EQ(cache.fromSeconds(s), general) << s;
        ASSERT_EQ(cache.fromSeconds(s + 1), SpotTimeToDayHour(static_cast<double>(s + 1))) << s;
    }
}

// ---- lines into records ----------------------------------------------------

TEST(CsvImportTest, ArchiveLineGivesItsRecord) {
    const Import import(kSample);
    ASSERT_EQ(import.error, "");
    // The 19 bytes in file order: hour 1, day 1, length 6 and its characters, -21 as 0xEB (256 -
    // 21 = 235), length 4 with two zero bytes of padding, 37 and 14. The literal is split after
    // \x06 because the F of FN42ab is a hex digit and would otherwise join the escape. The size is
    // needed for the zero bytes.
    const std::string expected("\x01\x01\x06"
                               "FN42ab\xEB\x04JO62\0\0\x25\x0E",
                               19);
    EXPECT_EQ(import.dir.read(kSpotFileName), expected);
}

TEST(CsvImportTest, MissingFieldsKeepTheirLastValues) {
    const Import import(
        std::string(kSample) +
        "2,1583107199,C,EM89bt12,+5,f,C,JN18,0x10,0,0,0,99\n" // band not comma-ended
        "\n"                                                  // copy
        "no comma at all\n"                                   // copy
        "3,1700000000,C,,144,f,C,EM8,-2147483648,0,0,0,  7,\n"
        "4,,C,JN18"); // no lf; JN18 not comma-ended
    ASSERT_EQ(import.error, "");
    const std::vector<SpotRecord> r = import.records();
    ASSERT_EQ(r.size(), 6u);
    expectRecord(r[0], {1, 1, loc("\6FN42ab"), -21, loc("\4JO62\0\0"), 37, 14}, "sample");
    // EM89bt12 is cut to six characters, "+5" reads as 5 and "0x10" as 16. The 99 has no comma
    // after it, so the band stays 14 from the sample line. The next two lines supply no field at
    // all and repeat this record.
    const Expect second{23, 1, loc("\6EM89bt"), 5, loc("\4JN18\0\0"), 16, 14};
    expectRecord(r[1], second, "short line");
    expectRecord(r[2], second, "empty line");
    expectRecord(r[3], second, "line without comma");
    // Numbers keep their low byte: 144 becomes 144 - 256 = -112, and -2147483648 becomes 0. The
    // empty first locator sets its length to 0 but leaves EM89bt in place; EM8 overwrites three
    // characters of JN18, so the old 8 remains as the fourth byte.
    expectRecord(r[4], {22, 14, loc("\0EM89bt"), -112, loc("\3EM88\0\0"), 0, 7}, "odd values");
    // An empty time that is ended by a comma is a supplied value and gives day 1, hour 0, unlike a
    // missing one, which keeps the old time. JN18 at the end of the text has no comma after it and
    // changes nothing.
    expectRecord(r[5], {0, 1, loc("\0EM89bt"), -112, loc("\3EM88\0\0"), 0, 7}, "empty time");
}

TEST(CsvImportTest, ShortLocatorLeavesTheOldTailBytes) {
    const Import import("1,0,C,EM89bt,0,f,C,,0,0,0,0,0,\n"
                        "1,0,C,JN18,0,f,C,,0,0,0,0,0,\n");
    const std::vector<SpotRecord> r = import.records();
    ASSERT_EQ(r.size(), 2u);
    // The length drops from 6 to 4 and four characters are overwritten; "bt" is still there from
    // the line before.
    EXPECT_EQ(locatorBytes(r[1].rxLoc), loc("\4JN18bt"));
}

TEST(CsvImportTest, RecordBufferCarriesOverFromBeforeTheImport) {
    SpotRecord start{};
    start.hour = 5;
    start.day = 9;
    start.band = 28;
    // Only the time is ended by a comma here, so hour 5 and day 9 give way to 1 and 1 while band
    // 28 survives. The line is too short for RunImport to accept as a first line, hence the
    // conversion alone.
    const std::vector<SpotRecord> r = convertOnly("1,1583024400,\n", start);
    ASSERT_EQ(r.size(), 1u);
    expectRecord(r[0], {1, 1, loc("\0\0\0\0\0\0\0"), 0, loc("\0\0\0\0\0\0\0"), 0, 28}, "");
}

// Every record written is dated: a time that no line has supplied yet counts
// as an empty time field, 1970-01-01 00:00 (day 1, hour 0).
TEST(CsvImportTest, UndatedBufferIsDatedAsTheEpoch) {
    const struct {
        int8_t day, hour;
        int expectDay, expectHour;
    } starts[] = {{0, 0, 1, 0}, {40, 3, 1, 0}, {5, 99, 1, 0}, {9, 5, 9, 5}};
    // Day and hour stand or fall together: with day 5 and hour 99 the day is replaced as well,
    // giving 1 and 0. Neither input line supplies a time, so both records show what became of the
    // starting buffer.
    for (const auto& s : starts) {
        SpotRecord start{};
        start.day = s.day;
        start.hour = s.hour;
        const std::vector<SpotRecord> r = convertOnly("no commas\n1,\n", start);
        ASSERT_EQ(r.size(), 2u);
        for (const SpotRecord& record : r) {
            // The int8_t values are widened for the message, as a stream would print them as
            // characters.
            EXPECT_EQ(record.day, s.expectDay) << int{s.day} << " " << int{s.hour};
            EXPECT_EQ(record.hour, s.expectHour) << int{s.day} << " " << int{s.hour};
        }
    }
}

// Sends odd time texts through a whole import, one per line. The first has to be plain digits to
// pass the check of the first line, and as it gives day 14, hour 22, a time wrongly kept by the
// empty field after it would be noticed.
TEST(CsvImportTest, TimeStampsOutsideTheCalendarCountAsTheEpoch) {
    const std::string fields = ",C,FN42,0,f,C,JO62,0,0,0,0,14,\n";
    const struct {
        const char* time;
        int day, hour;
    } lines[] = {
        {"1700000000", 14, 22},
        {"", 1, 0},
        {"abc", 1, 0},
        {"-1e12", 1, 0},
        {"1e300", 1, 0},
        {"1e400", 1, 0},
        {"99999999999999999999", 1, 0},
        {"253402300800", 1, 0},
        {"1609459199.9996", 1, 23},
        {"  1583024400", 1, 1},
        {"1583027999", 1, 1},
        {"1583028000", 1, 2},
        {"1583107200", 2, 0},
        // The last datable whole second, in plain digits.
        {"253402300799", 31, 23},
        {"253402300799.9994", 31, 23},
        // Two texts of 17 characters that share their first 16.
        {"1583024400.0000e0", 1, 1},
        {"1583024400.0000e1", 22, 10},
        // An exponent that would wrap round to 9 in 64 bits.
        {"1e18446744073709551625", 1, 0},
    };
    std::string csv;
    for (const auto& l : lines)
        csv += std::string("1,") + l.time + fields;
    const Import import(csv);
    ASSERT_EQ(import.error, "");
    const std::vector<SpotRecord> r = import.records();
    ASSERT_EQ(r.size(), std::size(lines));
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].day, lines[i].day) << lines[i].time;
        EXPECT_EQ(r[i].hour, lines[i].hour) << lines[i].time;
    }
}

TEST(CsvImportTest, OnlyTheFirst999CharactersAfterTheFirstCommaCount) {
    // Field 13's comma is the 999th or the 1000th character after field 1.
    // Carriage returns vanish before the count; field 1 does not count.
    const std::string fields = "0,C,,1,f,C,JO62,2,0,0,0,";
    // `fields` is 24 characters and "21," is 3, so 972 characters of padding put the comma after
    // the band exactly at place 999. One more moves it to place 1000, outside the text that
    // counts, and the band is no longer ended by a comma.
    const std::size_t fit = 999 - fields.size() - std::string("21,").size();
    const auto line = [&fields](std::size_t pad, const char* band, const std::string& crs) {
        std::string rest = fields + band + ",";
        // Place 4 is just after "0,C,", so the padding becomes the first locator, which is stored
        // as six p's. The carriage returns then go in behind the first p, well before the cut,
        // where counting them would push the band's comma out.
        rest.insert(4, std::string(pad, 'p'));
        rest.insert(5, crs);
        return std::string(5000, 'i') + "," + rest + "tail\n";
    };
    const Import import(std::string(kSample) + line(fit, "21", "") + line(fit + 1, "28", "") +
                        line(fit, "28", "\r\r\r"));
    ASSERT_EQ(import.error, "");
    const std::vector<SpotRecord> r = import.records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].band, 21);
    EXPECT_EQ(r[2].band, 21) << "cut: the band of the line before stays";
    EXPECT_EQ(r[2].txDbm, 2);
    EXPECT_EQ(r[3].band, 28);
    EXPECT_EQ(locatorBytes(r[3].rxLoc), loc("\6pppppp"));
}

TEST(CsvImportTest, ArchiveWithCrLfLineEndsReadsTheSame) {
    const Import lf(std::string(kSample) + kSample);
    std::string crlf = std::string(kSample) + kSample;
    // After the insertion the line feed has moved to at + 1, so the search goes on at at + 2;
    // starting any earlier would find the same line feed again and never end.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    const Import withCr(crlf);
    EXPECT_EQ(withCr.dir.read(kSpotFileName), lf.dir.read(kSpotFileName));
    // Two records of 19 bytes, which rules out that the files above are equal merely because both
    // are empty.
    EXPECT_EQ(lf.dir.read(kSpotFileName).size(), 38u);
}

// ---- failures --------------------------------------------------------------

TEST(CsvImportTest, IntegerErrorKeepsTheRecordsOfEarlierLines) {
    // The integers are checked in field order, snr, power, band, and the first bad one is named:
    // the first line has three of them and reports 'snr'. Its "time" raises no error, as time
    // stamps are read loosely. An empty integer field is an error too, whereas an empty time is
    // not.
    const struct {
        std::string badLine;
        const char* message;
    } cases[] = {
        {"id,time,reporter,grid,snr,freq,call,grid,power,drift,dist,az,band,v,c",
         "'snr' is not a valid integer value"},
        {"id,time,reporter,grid,-5,freq,call,grid,power,drift,dist,az,band,",
         "'power' is not a valid integer value"},
        {"id,time,reporter,grid,-5,freq,call,grid,30,drift,dist,az,band,",
         "'band' is not a valid integer value"},
        {"1,1583024400,C,FN42,abc,f", "'abc' is not a valid integer value"},
        {"1,1583024400,C,FN42,-21 ,f", "'-21 ' is not a valid integer value"},
        {"1,1583024400,C,FN42,,f", "'' is not a valid integer value"},
        {"1,1583024400,C,FN42,2147483648,f", "'2147483648' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        // A first line of the archive's shape, so that the import converts
        // the bad one by the rules of every line.
        for (const std::size_t before : {std::size_t{1}, std::size_t{2500}}) {
            std::string csv;
            for (std::size_t i = 0; i < before; ++i)
                csv += kSample;
            // A good line follows the bad one, so the expected size shows both that earlier
            // records are kept, 19 or 47500 bytes of them, and that nothing after the error is
            // converted.
            const Import import(csv + c.badLine + "\n" + kSample);
            EXPECT_EQ(import.error, c.message);
            EXPECT_EQ(import.dir.read(kSpotFileName).size(), before * SPOT_RECORD_SIZE)
                << c.badLine;
        }
    }
}

// Only the first line is judged; every line after it follows the rules above.
TEST(ArchiveShapeTest, TheFirstLineHasTheArchivesFields) {
    // The time must be plain digits with an optional fraction: no space, sign or exponent. Signal,
    // power and band must be whole numbers, each ended by a comma; leading spaces and hex such as
    // "0x10" or "$E" pass, a trailing space does not. Locators may be empty, and what follows the
    // band's comma is not judged.
    const struct {
        std::string line;
        bool shape;
    } cases[] = {
        {"1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0", true},
        {"1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,\r", true},
        {"1,1583024400.5,C,,0x10,f,C,, 7,0,0,0,$E,", true},
        {"1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14", false},
        {"1,,C,FN42,-21,f,C,JO62,37,0,0,0,14,", false},
        {"1,1.5e9,C,FN42,-21,f,C,JO62,37,0,0,0,14,", false},
        {"1, 1583024400,C,FN42,-21,f,C,JO62,37,0,0,0,14,", false},
        {"1,-1583024400,C,FN42,-21,f,C,JO62,37,0,0,0,14,", false},
        {"1,2024-03-01 00:00,C,FN42,-21,f,C,JO62,37,0,0,0,14,", false},
        {"1,1583024400,C,FN42,-21.5,f,C,JO62,37,0,0,0,14,", false},
        {"1,1583024400,C,FN42,-21,f,C,JO62,37 dBm,0,0,0,14,", false},
        {"1,1583024400,C,FN42,-21,f,C,JO62,37,0,0,0,14 ,", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasArchiveShape(c.line), c.shape) << c.line;
}

// What is no spot archive is refused before the record file is touched,
// named, with its first line; a header line with a hint of its own.
TEST(CsvImportTest, AnInputThatIsNoArchiveLeavesTheRecordFileAlone) {
    const std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>404 Not "
                             "Found</title></head>\n<body>\n<h1>Not Found</h1>\n</body>\n"
                             "</html>\n";
    std::string readme = "# Monthly spot archives: where they come from and how they are made\n";
    for (int i = 0; i < 200; ++i)
        readme += "Line " + std::to_string(i) + ", of some words, and commas, in it.\n";
    std::string damaged = GzipMember("no archive\n" + ArchiveLines(3));
    // A gzip member ends with four bytes of CRC-32 and four of length, so the fifth byte from the
    // end is the last of the checksum. The data still unpacks to "no archive", yet the damage has
    // to be reported rather than that text.
    damaged[damaged.size() - 5] ^= 1; // its CRC-32
    // Messages quote at most 40 bytes of the first line and add "..." when it is cut; in utf8.csv,
    // 39 letters and a two-byte character make 41, so the cut falls at 39. The first case is plain
    // text under a .gz name, which shows that the content decides how a file is read.
    const struct {
        const char* name;
        std::string bytes;
        std::string message; // empty: imported
        std::size_t records = 0;
    } cases[] = {
        {"wsprspots-2024-03.csv.gz", page,
         "wsprspots-2024-03.csv.gz is not a WSPR spot archive: its first line is "
         "'<!DOCTYPE html>'"},
        {"page.csv.gz", GzipMember(page),
         "page.csv.gz is not a WSPR spot archive: its first line is '<!DOCTYPE html>'"},
        {"notes.csv", "spots of March\nsee the web site\nfor more\n",
         "notes.csv is not a WSPR spot archive: its first line is 'spots of March'"},
        {"README.md", readme,
         "README.md is not a WSPR spot archive: its first line is "
         "'# Monthly spot archives: where they come...'"},
        {"header.csv",
         "Spot ID,Timestamp,Reporter,Reporter's Grid,SNR,Frequency,Call Sign,Grid,Power,Drift,"
         "Distance,Azimuth,Band,Version,Code\r\n" +
             std::string(kSample),
         "header.csv is not a WSPR spot archive: its first line is a header of column names "
         "('Spot ID,Timestamp,Reporter,Reporter's Gr...'); remove it"},
        {"lower.csv",
         "spot_id,timestamp,reporter,reporter_grid,snr,frequency\n" + std::string(kSample),
         "lower.csv is not a WSPR spot archive: its first line is a header of column names "
         "('spot_id,timestamp,reporter,reporter_grid...'); remove it"},
        // Cut before a character of two bytes that would not fit whole.
        {"utf8.csv", std::string(39, 'a') + "\xC3\xA9tait\n",
         "utf8.csv is not a WSPR spot archive: its first line is '" + std::string(39, 'a') +
             "...'"},
        {"cut.csv.gz", "\x1f", "cut.csv.gz is not a WSPR spot archive: its first line is '\x1f'"},
        {"empty.csv", "", "", 0},
        {"month.csv", std::string(kSample) + "not of the archive's shape\n" + kSample, "", 3},
        // What damage made of the first line is reported as the damage.
        {"damaged.csv.gz", damaged, kCompressedDataDamaged},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        dir.write(kSpotFileName, "old records");
        const std::string input = dir.write(c.name, c.bytes);
        SpotRecord buffer{};
        BigReadln reader;
        NullProgress progress;
        std::string error;
        try {
            RunImport(input, dir.path(), buffer, reader, progress);
        } catch (const AppError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.message) << c.name;
        // "old records" is 11 bytes, no multiple of the record size, so a file left untouched
        // could not pass for an imported one. In month.csv the odd middle line is not the first,
        // so it simply repeats the record before it, giving three.
        if (error.empty())
            EXPECT_EQ(dir.read(kSpotFileName).size(), c.records * SPOT_RECORD_SIZE) << c.name;
        else
            EXPECT_EQ(dir.read(kSpotFileName), "old records") << c.name;
    }
}

TEST(CsvImportTest, UnopenableCsvLeavesTheRecordFileAlone) {
    const TempDir dir;
    dir.write(kSpotFileName, "old records");
    SpotRecord buffer{};
    BigReadln reader;
    NullProgress progress;
    try {
        RunImport((dir.path() / "missing.csv").string(), dir.path(), buffer, reader, progress);
        // Without this, an import that returned quietly and left the old file in place would pass.
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_EQ(dir.read(kSpotFileName), "old records");
}

// An empty file has no first line to refuse, so it counts as an archive of no records and replaces
// the old file with an empty one, although HasArchiveShape is false for an empty line.
TEST(CsvImportTest, EmptyCsvEmptiesTheRecordFile) {
    const TempDir dir;
    dir.write(kSpotFileName, "old records");
    const std::string csv = dir.write("empty.csv", "");
    SpotRecord buffer{};
    BigReadln reader;
    NullProgress progress;
    RunImport(csv, dir.path(), buffer, reader, progress);
    EXPECT_EQ(dir.read(kSpotFileName), "");
}

// ---- progress --------------------------------------------------------------

TEST(CsvImportTest, ProgressEveryThousandAndEventsEveryHundredThousand) {
    const auto lines = [](int n) {
        std::string csv;
        for (int i = 0; i < n; ++i)
            csv += i < 1000 ? "1,1583452800,C,FN42,0,f,C,JO62,0,0,0,0,14,\n"  // day 6
                            : "1,1583884800,C,FN42,0,f,C,JO62,0,0,0,0,14,\n"; // day 11
        return csv;
    };
    // 999 and 1999 lines sit just below a multiple of a thousand: no report and one report, with
    // none added at the end for the remaining lines.
    const Import few(lines(999));
    EXPECT_EQ(few.progress.shown, 0);
    const Import thousand(lines(1999));
    EXPECT_EQ(thousand.progress.shown, 1);
    EXPECT_EQ(thousand.progress.last, "1k  6");
    const Import many(lines(100000));
    EXPECT_EQ(many.progress.shown, 100);
    EXPECT_EQ(many.progress.events, 1);
    EXPECT_EQ(many.progress.lastAtEvents, "100k  11");
    EXPECT_EQ(many.progress.last, "100k  11");
    EXPECT_EQ(many.records().size(), 100000u);
}

} // namespace

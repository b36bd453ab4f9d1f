#include "cli/terminal_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/scan_summary.h"
#include "core/errors.h"

namespace {

TEST(TerminalTextTest, ControlBytesAndBrokenUtf8ShowAsHex) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain ASCII, even \\ and ~", "plain ASCII, even \\ and ~"},
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"}, // a window title sequence
        {"\x1B[2J", "\\x1B[2J"},                    // clear the screen
        {std::string("a\0b\tc\rd\ne\x7F", 10), "a\\x00b\\x09c\\x0Dd\\x0Ae\\x7F"},
        {"\x1F\x8B\x08", "\\x1F\\x8B\\x08"}, // the start of a .gz file
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x93\xA1", // letters, euro, emoji
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x93\xA1"},
        {"\xC2\xA0", "\xC2\xA0"}, // no-break space
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},           // C1 control introducer
        {"\xC2\x80", "\\xC2\\x80"}, // the first C1 control
        {"\xC2\x9F", "\\xC2\\x9F"}, // the last C1 control
        {"\xC3", "\\xC3"},          // cut at the end
        {"\x80"
         "x",
         "\\x80x"},                                   // stray continuation byte
        {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},          // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // past U+10FFFF
        {"\xE2\x82"
         "A\xE2\x82\xAC",
         "\\xE2\\x82A\xE2\x82\xAC"}, // broken, then whole
        {"\xFF\xFE", "\\xFF\\xFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
}

TEST(TerminalTextTest, LongInputIsCutAt200BytesBetweenCharacters) {
    const std::string a199(199, 'a');
    const struct {
        std::string input;
        std::string shown;
    } cases[] = {
        {std::string(200, 'x'), std::string(200, 'x')},
        {std::string(201, 'x'), std::string(200, 'x') + "..."},
        {a199 + "\xC3\xA9"
                "b",
         a199 + "..."},                            // the cut would split the é
        {a199 + "b\xC3\xA9", a199 + "b..."},       // the é begins after the cut
        {a199 + "\xF0\x9F\x93\xA1", a199 + "..."}, // four bytes
        {std::string(197, 'a') + "\xF0\x9F\x93\xA1" + "b",
         std::string(197, 'a') + "..."}, // four bytes, three before the cut
        {std::string(196, 'a') + "\xF0\x9F\x93\xA1" + "b",
         std::string(196, 'a') + "\xF0\x9F\x93\xA1..."}, // four bytes, just before it
        {a199 + "\x80\x80\x80", a199 + "\x80..."},       // no character to keep whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortInput(c.input), c.shown) << c.input.size();
}

AppError placed(AppError e, const std::string& subject, uint64_t line, const std::string& note) {
    e.setSubject(subject);
    e.setLine(line);
    e.setNote(note);
    return e;
}

TEST(TerminalTextTest, ErrorMessagesAreCutAndEscaped) {
    const std::string long1b(250, '\x1B');
    const struct {
        AppError error;
        std::string shown;
    } cases[] = {
        {AppError("Disk full"), "Disk full."},
        {AppError::quoting("'", "\x1B[2J", "' is not a valid integer value"),
         "'\\x1B[2J' is not a valid integer value."},
        {AppError::quoting("'", std::string(250, '7'), "' is not a valid integer value"),
         "'" + std::string(200, '7') + "...' is not a valid integer value."},
        {AppError::quoting("'", long1b, "' is not a valid floating point value"),
         "'" + TerminalText(long1b.substr(0, 200)) + "...' is not a valid floating point value."},
        {AppError::quoting("'", "a\xC2\x9F", "' is not a valid integer value"),
         "'a\\xC2\\x9F' is not a valid integer value."},
        // Where it happened, and what was kept.
        {placed(AppError("File not found"), "./spotlane.dat", 0, "Import a monthly archive first"),
         "spotlane.dat: File not found. Import a monthly archive first."},
        {placed(AppError("File not found"), "./", 0, ""), "./: File not found."},
        {placed(AppError::quoting("'", "snr", "' is not a valid integer value"), "m\x1B.csv", 7,
                ""),
         "m\\x1B.csv, line 7: 'snr' is not a valid integer value."},
        {placed(AppError("Compressed data is damaged"), "", 0, "nothing of it kept"),
         "Compressed data is damaged; nothing of it kept."},
        {placed(AppError("The compressed data ends early"), "", 0, "12 spots kept, up to day 3"),
         "The compressed data ends early; 12 spots kept, up to day 3."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalMessage(c.error), c.shown);
}

// The scan's summary line: the spots found, those of them no band of the grid
// holds, the records read, and the months a range lacks, runs as one and
// the rest counted after five runs.
TEST(ScanSummaryTest, CountsAndMissingMonths) {
    PathGrid grid;
    grid.at(0, 1).count = 5; // 160 m and 10 m, the grid's ends
    grid.at(23, 9).count = 2;
    const auto months = [](std::vector<int> numbers) {
        std::vector<YearMonth> list;
        for (const int n : numbers)
            list.push_back(YearMonth::fromKey(YearMonth{2023, 1}.key() + n - 1));
        return list;
    };
    const struct {
        std::vector<YearMonth> missing;
        std::string tail;
    } cases[] = {
        {{}, ""},
        {months({2}), "; the range lacks 2023-02"},
        {months({2, 5}), "; the range lacks 2023-02, 2023-05"},
        {months({2, 3, 4, 7}), "; the range lacks 2023-02 to 2023-04, 2023-07"},
        {months({1, 3, 5, 7, 9}), "; the range lacks 2023-01, 2023-03, 2023-05, 2023-07, 2023-09"},
        {months({1, 3, 5, 7, 9, 11, 12, 14}),
         "; the range lacks 2023-01, 2023-03, 2023-05, 2023-07, 2023-09, and 3 more months"},
        {months({1, 3, 5, 7, 9, 11}),
         "; the range lacks 2023-01, 2023-03, 2023-05, 2023-07, 2023-09, and 1 more month"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanSummaryText({2, 10, 2500}, grid, c.missing),
                  "10 spots found between the regions (3 on other bands) of 2500 read" + c.tail);
}

} // namespace

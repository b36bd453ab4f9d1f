#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/progress.h"
#include "import/big_readln.h"
#include "import/csv_import.h"
#include "import/import_month.h"
#include "records/month_note.h"
#include "records/spot_file.h"
#include "support/temp_dir.h"

namespace {

// 2020-03-01 01:00 UTC and 2020-02-29 23:00 UTC.
const std::string kMarchLine =
    "1,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0\n";
const std::string kFebruaryLine =
    "2,1583017200,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,2.2.2,0\n";

std::string importInto(const TempDir& dir, const std::string& csvName) {
    SpotRecord buffer{};
    BigReadln reader;
    NullProgress progress;
    try {
        RunImport(dir.file(csvName), dir.path(), buffer, reader, progress);
    } catch (const AppError& e) {
        return e.message();
    }
    return "";
}

std::string noteOf(const TempDir& dir) {
    const std::optional<YearMonth> month = ReadMonthNote(dir.path());
    return month ? month->text() : "none";
}

} // namespace

// The note names the month most lines fall in; an archive without a dated
// line, or none at all, leaves no note.
TEST(ImportMonthTest, TheNoteNamesTheMonthOfMostLines) {
    const struct {
        const char* name;
        std::string csv;
        const char* note;
    } cases[] = {
        {"one month", kMarchLine + kMarchLine, "2020-03"},
        {"a stray before the month", kFebruaryLine + kMarchLine + kMarchLine, "2020-03"},
        {"as many of each: the earlier", kFebruaryLine + kMarchLine, "2020-02"},
        {"empty", "", "none"},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        WriteMonthNote(dir.path(), YearMonth{1999, 1}); // an older import's
        dir.write("in.csv", c.csv);
        EXPECT_EQ(importInto(dir, "in.csv"), "") << c.name;
        EXPECT_EQ(noteOf(dir), c.note) << c.name;
    }
}

// A failure that replaced the record file leaves its month unknown; one that
// left it alone (the archive would not open) leaves the old note true.
TEST(ImportMonthTest, AFailedImportNeverLeavesAWrongNote) {
    const TempDir dir;
    dir.write("march.csv", kMarchLine);
    ASSERT_EQ(importInto(dir, "march.csv"), "");
    EXPECT_EQ(importInto(dir, "missing.csv"), "File not found");
    EXPECT_EQ(noteOf(dir), "2020-03");
    dir.write("bad.csv", kFebruaryLine + "1,1583024400,C,FN42,abc,f\n");
    EXPECT_EQ(importInto(dir, "bad.csv"), "'abc' is not a valid integer value");
    EXPECT_EQ(noteOf(dir), "none");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / kSpotFileName));
}

// A note that says nothing readable is no month, and never a failure.
TEST(ImportMonthTest, AnUnreadableNoteIsNoMonth) {
    for (const char* text : {"", "2020-13\n", "garbage", "2020-03\n2020-04\n"}) {
        const TempDir dir;
        dir.write(kMonthNoteFileName, text);
        EXPECT_EQ(noteOf(dir), "none") << text;
    }
}

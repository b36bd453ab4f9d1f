#include "import/big_readln.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/errors.h"
#include "support/line_cases.h"
#include "support/temp_dir.h"

namespace {

using namespace line_cases;

// One line as the caller saw it, and big_eof right after reading it.
struct ReadLine {
    std::string text;
    bool eofAfter;
    bool operator==(const ReadLine&) const = default;
};

// Loops as the import does: while not at the end, read a line. A read that
// delivers no line is recorded with the text "<none>".
std::vector<ReadLine> readAll(const std::string& path) {
    BigReadln reader;
    reader.big_open(path);
    EXPECT_FALSE(reader.big_eof()) << "at end right after opening";
    std::vector<ReadLine> lines;
    while (!reader.big_eof() && lines.size() < 100000) {
        const bool got = reader.big_read_line();
        lines.push_back({got ? reader.big_line : "<none>", reader.big_eof()});
    }
    reader.big_close();
    return lines;
}

// Lines delivered one after another, the last one ending the data.
std::vector<ReadLine> endingLines(const std::vector<std::string>& texts) {
    std::vector<ReadLine> lines;
    for (std::size_t i = 0; i < texts.size(); ++i)
        lines.push_back({texts[i], i + 1 == texts.size()});
    return lines;
}

TEST(BigReadlnTest, DeliversLinesAndReachesEndRightAfterTheLast) {
    const TempDir dir;
    for (const Case& c : lineCases()) {
        const std::string path = dir.write("in.csv", c.content);
        EXPECT_EQ(readAll(path), endingLines(c.lines)) << c.name;
        EXPECT_EQ(expectedLines(c.content), c.lines) << c.name << " (oracle)";
    }
}

TEST(BigReadlnTest, EmptyFileGivesNoLine) {
    const TempDir dir;
    const std::vector<ReadLine> expected{{"<none>", true}};
    EXPECT_EQ(readAll(dir.write("empty.csv", "")), expected);
}

TEST(BigReadlnTest, MixedContentMatchesTheBlocklessReading) {
    const TempDir dir;
    const std::string content = mixedContent();
    const std::string path = dir.write("mixed.csv", content);
    const std::vector<std::string> expected = expectedLines(content);
    std::vector<std::string> got;
    for (const ReadLine& line : readAll(path))
        got.push_back(line.text);
    EXPECT_EQ(got, expected);
}

TEST(BigReadlnTest, OpenFailsWithTheFileMessage) {
    const TempDir dir;
    BigReadln reader;
    const auto messageOf = [&reader](const std::string& path) {
        try {
            reader.big_open(path);
        } catch (const AppError& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    EXPECT_EQ(messageOf((dir.path() / "missing.csv").string()), "File not found");
    EXPECT_EQ(messageOf(dir.path().string()), "File access denied");
    // Only read: a file the user may read but not write opens.
    const std::string readOnly = dir.write("read-only.csv", "a\n");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    EXPECT_EQ(messageOf(readOnly), "opened");
    ASSERT_TRUE(reader.big_read_line());
    EXPECT_EQ(reader.big_line, "a");
}

} // namespace

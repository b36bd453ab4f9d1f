#include "import/big_readln.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "main/errors.h"
#include "temp_dir.h"

namespace {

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

// What the reader must deliver, worked out without blocks: a line feed ends a
// line, carriage returns vanish, and trailing bytes without a line feed still
// make a line.
std::vector<std::string> expectedLines(std::string_view content) {
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;
    for (const char c : content) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
            pending = false;
            continue;
        }
        pending = true;
        if (c != '\r')
            current.push_back(c);
    }
    if (pending)
        lines.push_back(current);
    return lines;
}

struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

std::vector<Case> lineCases() {
    const std::string x16380(16380, 'x');
    const std::string y16383(16383, 'y');
    const std::string z1023(1023, 'z');
    std::string sixteenLines;
    for (int i = 0; i < 16; ++i)
        sixteenLines += z1023 + "\n";
    return {
        {"crlf and lf", "a,b\r\nc\n", {"a,b", "c"}},
        {"empty line", "\nx\n", {"", "x"}},
        {"cr inside a line", "a\rb\n", {"ab"}},
        {"bare cr endings make one line", "a\rb\rc\r", {"abc"}},
        {"last line without lf", "one\nlast", {"one", "last"}},
        {"a lone cr after the last lf", "a\n\r", {"a", ""}},
        {"zero byte", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"line across a block boundary", x16380 + "\nabcdefghij\n", {x16380, "abcdefghij"}},
        {"lf as the last byte of a block, more follows", y16383 + "\nnext\n", {y16383, "next"}},
        {"file of exactly one block ending in lf", y16383 + "\n", {y16383}},
        {"sixteen lines filling one block", sixteenLines, std::vector<std::string>(16, z1023)},
        {"file of exactly one block without final lf", y16383 + "r", {y16383 + "r"}},
        {"cr ends one block, lf starts the next", y16383 + "\r\nd\n", {y16383, "d"}},
        {"line over three blocks", std::string(40000, 'w') + "\n", {std::string(40000, 'w')}},
    };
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

// Content with lines of every length from 0 to a few blocks, carriage
// returns and commas anywhere, so that lines, commas, carriage returns and
// cuts meet the block edges in every combination.
std::string mixedContent() {
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    };
    std::string content;
    while (content.size() < 300000) {
        const uint32_t length = next() % 8 == 0 ? next() % 40000 : next() % 300;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t r = next() % 64;
            content.push_back(r == 0 ? '\r' : r < 4 ? ',' : static_cast<char>('a' + r % 26));
        }
        content += next() % 4 == 0 ? "\r\n" : "\n";
    }
    return content + "tail,without\r,lf";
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

// The first LineSplit::kCommas comma offsets of `text`.
std::vector<std::size_t> commaOffsets(const std::string& text) {
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < text.size() && offsets.size() < LineSplit::kCommas; ++i) {
        if (text[i] == ',')
            offsets.push_back(i);
    }
    return offsets;
}

std::vector<std::size_t> commasOf(const LineSplit& split) {
    return {split.commas, split.commas + split.commaCount};
}

// big_read_split must give exactly what splitting big_line would give.
TEST(BigReadlnTest, SplitReadEqualsTheCutOfTheWholeLine) {
    const TempDir dir;
    std::vector<std::string> contents{mixedContent(), "", "\n", "a,b\r\n,\r\r\n,,x",
                                      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n1,2,3\r\n"};
    for (const Case& c : lineCases())
        contents.push_back(c.content);
    for (const std::string& content : contents) {
        const std::string path = dir.write("split.csv", content);
        for (const std::size_t keep : {std::size_t{999}, std::size_t{5}, std::size_t{0}}) {
            BigReadln reader;
            reader.big_open(path);
            std::size_t n = 0;
            const std::vector<std::string> lines = expectedLines(content);
            LineSplit split;
            while (!reader.big_eof() && reader.big_read_split(keep, split)) {
                ASSERT_LT(n, lines.size());
                const std::size_t comma = lines[n].find(',');
                ASSERT_EQ(split.hasComma, comma != std::string::npos) << "line " << n;
                if (split.hasComma) {
                    const std::string tail = lines[n].substr(comma + 1, keep);
                    ASSERT_EQ(split.tail, tail) << "line " << n;
                    ASSERT_EQ(commasOf(split), commaOffsets(tail)) << "line " << n;
                }
                ++n;
                ASSERT_EQ(reader.big_eof(), n == lines.size()) << "line " << n;
            }
            EXPECT_EQ(n, lines.size()) << "keep " << keep;
        }
    }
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
    // The file is opened for writing too, so a read-only one is refused
    // (except for the superuser, whom permissions do not stop).
    const std::string readOnly = dir.write("read-only.csv", "a\n");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    if (geteuid() != 0) {
        EXPECT_EQ(messageOf(readOnly), "File access denied");
    }
}

} // namespace

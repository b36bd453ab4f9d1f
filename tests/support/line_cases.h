#pragma once

// Line contents for the tests of the import's readers, and the lines they
// must give, worked out the plainest way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace line_cases {

// What the reader must deliver, worked out without blocks: a line feed ends a
// line, carriage returns vanish, and trailing bytes without a line feed still
// make a line.
inline std::vector<std::string> expectedLines(std::string_view content) {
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

inline std::vector<Case> lineCases() {
    const std::string x16380(16380, 'x');
    const std::string y16383(16383, 'y');
    const std::string v16382(16382, 'v');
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
        {"lf one byte before the end of a block", v16382 + "\nab\n", {v16382, "ab"}},
        {"lf one byte before the end of the only block", v16382 + "\na", {v16382, "a"}},
        {"sixteen lines filling one block", sixteenLines, std::vector<std::string>(16, z1023)},
        {"file of exactly one block without final lf", y16383 + "r", {y16383 + "r"}},
        {"cr ends one block, lf starts the next", y16383 + "\r\nd\n", {y16383, "d"}},
        {"line over three blocks", std::string(40000, 'w') + "\n", {std::string(40000, 'w')}},
    };
}

// Content with lines of every length from 0 to a few blocks, carriage
// returns and commas anywhere, so that lines, commas, carriage returns and
// cuts meet the block edges in every combination.
inline std::string mixedContent() {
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

} // namespace line_cases

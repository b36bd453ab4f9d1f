#include "import/csv_chunk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <vector>

#include "support/error_message.h"
#include "support/line_cases.h"
#include "support/temp_dir.h"

namespace {

using namespace line_cases;

// One line as the importer sees it.
struct Split {
    bool hasComma;
    std::string tail;
    std::vector<std::size_t> commas;
    bool operator==(const Split&) const = default;
};

// Chunks of `chunkSize` read one after another, alternating between two
// chunk objects as the importer does, each split after the next is read.
std::vector<Split> splitInChunks(const std::string& path, std::size_t chunkSize) {
    FileHandle file = FileHandle::open(path, O_RDONLY);
    FileSource source(file);
    CsvChunk chunks[2] = {CsvChunk(chunkSize), CsvChunk(chunkSize)};
    std::vector<Split> lines;
    const auto collect = [&lines](CsvChunk& chunk) {
        while (chunk.nextLine()) {
            const LineSplit& s = chunk.line();
            lines.push_back({s.hasComma, std::string(s.tail), {s.commas, s.commas + s.commaCount}});
        }
    };
    chunks[0].read(source, nullptr);
    for (int current = 0;; current = 1 - current) {
        const bool last = chunks[current].last();
        if (!last)
            chunks[1 - current].read(source, &chunks[current]);
        collect(chunks[current]);
        if (last)
            return lines;
    }
}

// The plain reading: the text after the first comma, cut to 999 characters,
// and the first 12 commas in it.
std::vector<Split> expectedSplits(const std::string& content) {
    std::vector<Split> splits;
    for (const std::string& line : expectedLines(content)) {
        const std::size_t comma = line.find(',');
        Split s{comma != std::string::npos, {}, {}};
        if (s.hasComma)
            s.tail = line.substr(comma + 1, kCsvTailLength);
        for (std::size_t i = 0; i < s.tail.size() && s.commas.size() < LineSplit::kCommas; ++i) {
            if (s.tail[i] == ',')
                s.commas.push_back(i);
        }
        splits.push_back(s);
    }
    return splits;
}

} // namespace

// Whatever the chunk size, lines, commas, carriage returns and cuts meeting
// the chunk edges in every combination give what the plain reading gives.
TEST(CsvChunkTest, SplitLinesEqualThePlainReadingAtAnyChunkSize) {
    const TempDir dir;
    std::vector<std::string> contents{mixedContent(),
                                      "",
                                      "\n",
                                      "a,b\r\n,\r\r\n,,x",
                                      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n1,2,3\r\n",
                                      "x," + std::string(70000, ',') + "\n,y",
                                      "\r"};
    for (const Case& c : lineCases())
        contents.push_back(c.content);
    for (const std::string& content : contents) {
        const std::string path = dir.write("split.csv", content);
        const std::vector<Split> expected = expectedSplits(content);
        for (const std::size_t chunkSize : {1, 2, 7, 64, 1000, 16384, 1 << 20}) {
            const std::vector<Split> actual = splitInChunks(path, chunkSize);
            ASSERT_EQ(actual.size(), expected.size()) << "chunk size " << chunkSize;
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(actual[i], expected[i]) << "line " << i << ", chunk size " << chunkSize;
        }
    }
}

TEST(CsvChunkTest, AReadFailureComesAfterTheLinesBeforeIt) {
    const TempDir dir;
    // Reading a folder fails at the first read.
    FileHandle folder = FileHandle::open(dir.path().string(), O_RDONLY);
    FileSource source(folder);
    CsvChunk chunk(4096);
    chunk.read(source, nullptr);
    EXPECT_TRUE(chunk.last());
    EXPECT_EQ(MessageOf([&] { chunk.nextLine(); }), "File access denied");
    EXPECT_FALSE(chunk.nextLine());
}

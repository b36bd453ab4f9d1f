#include "import/csv_chunk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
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

// How the chunks are read: one after another, or each at its offset.
enum class Reading { InOrder, AtOffsets };

// Chunks of `chunkSize` read as the importer does, each split on its own
// (every chunk read before any is split, as other threads might), their
// first lines completed in order.
std::vector<Split> splitInChunks(const std::string& path, std::size_t chunkSize, Reading reading) {
    FileHandle file = FileHandle::open(path, O_RDONLY);
    FileSource source(file);
    const std::unique_ptr<OffsetReader> reader = source.offsetReader();
    std::vector<std::unique_ptr<CsvChunk>> chunks;
    do {
        chunks.push_back(std::make_unique<CsvChunk>(chunkSize));
        if (reading == Reading::AtOffsets)
            chunks.back()->readAt(*reader, (chunks.size() - 1) * chunkSize);
        else
            chunks.back()->read(source);
    } while (!chunks.back()->last());
    std::vector<Split> lines;
    const auto collect = [&lines](const LineSplit& s) {
        lines.push_back({s.hasComma, std::string(s.tail), {s.commas, s.commas + s.commaCount}});
    };
    PartialLine carried;
    for (const auto& chunk : chunks) {
        if (const LineSplit* first = chunk->firstLine(carried))
            collect(*first);
        while (chunk->nextLine())
            collect(chunk->line());
    }
    return lines;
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
        for (const std::size_t chunkSize : {1, 2, 7, 64, 1000, 16384, 1 << 20})
            for (const Reading reading : {Reading::InOrder, Reading::AtOffsets}) {
                const std::vector<Split> actual = splitInChunks(path, chunkSize, reading);
                ASSERT_EQ(actual.size(), expected.size()) << "chunk size " << chunkSize;
                for (std::size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(actual[i], expected[i])
                        << "line " << i << ", chunk size " << chunkSize;
            }
    }
}

TEST(CsvChunkTest, AReadFailureComesAfterTheLinesBeforeIt) {
    const TempDir dir;
    // Reading a folder fails at the first read.
    FileHandle folder = FileHandle::open(dir.path().string(), O_RDONLY);
    FileSource source(folder);
    CsvChunk chunk(4096);
    chunk.read(source);
    EXPECT_TRUE(chunk.last());
    EXPECT_EQ(MessageOf([&] { chunk.nextLine(); }), "File access denied");
    EXPECT_FALSE(chunk.nextLine());
}

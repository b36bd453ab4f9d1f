#include <gtest/gtest.h>

#include <fcntl.h>

#include "input/compressed_input.h"
#include "input/decompress_ahead.h"
#include "input/gzip_source.h"
#include "input/split_inflate.h"
#include "support/compressed_fixtures.h"
#include "support/temp_dir.h"

namespace {

struct SplitRead {
    ReadResult result;
    uint64_t partsUsed = 0;
};

// As the import reads a gzip file, with parts split off as `sharing` says;
// the helpers see `helpersSee` where it is given.
SplitRead ReadSplit(const std::string& gzip, SplitSharing sharing,
                    const std::string& helpersSee = {}) {
    MemorySource file(gzip);
    file.offsetBytes = helpersSee;
    auto source = std::make_unique<GzipSource>(file, CompressedInput::kPieceSize, sharing);
    const GzipSource& counted = *source;
    SplitRead read;
    {
        DecompressAhead ahead(std::move(source));
        read.result = ReadAll(ahead, 100000);
        read.partsUsed = counted.partsUsed(); // the thread is done: it filled the last piece
    }
    return read;
}

} // namespace

// Every kind of block zlib makes, split into parts of several sizes among one
// or more helpers: the text comes out whole, and parts were used wherever
// the data has dynamic blocks to find.
TEST(SplitInflateTest, GivesTheTextWhateverTheBlocksAndParts) {
    struct Case {
        const char* name;
        int level;
        int strategy;
        bool findable; // has dynamic blocks
    };
    const Case cases[] = {
        {"level 6", 6, Z_DEFAULT_STRATEGY, true}, {"level 1", 1, Z_DEFAULT_STRATEGY, true},
        {"level 9", 9, Z_DEFAULT_STRATEGY, true}, {"Huffman only", 6, Z_HUFFMAN_ONLY, true},
        {"run lengths", 6, Z_RLE, true},          {"fixed codes", 6, Z_FIXED, false},
        {"stored", 0, Z_DEFAULT_STRATEGY, false},
    };
    for (const Case& c : cases) {
        const std::string gzip = Zlib(LongText(), c.level, c.strategy, 31);
        for (const std::size_t partSize : {std::size_t{16384}, std::size_t{65536}})
            for (const unsigned helpers : {1u, 3u}) {
                SCOPED_TRACE(std::string(c.name) + ", parts of " + std::to_string(partSize) +
                             ", helpers " + std::to_string(helpers));
                const SplitRead read = ReadSplit(gzip, {partSize, helpers, true});
                EXPECT_EQ(read.result.error, "");
                EXPECT_TRUE(read.result.text == LongText());
                if (c.findable) {
                    EXPECT_GT(read.partsUsed, 0u);
                }
            }
    }
    // Two members, each split on its own; a part never reaches into the next.
    const std::string two = Zlib(LongText(), 6, Z_DEFAULT_STRATEGY, 31, 2) +
                            Zlib(LongText(), 1, Z_DEFAULT_STRATEGY, 31, 2);
    const SplitRead read = ReadSplit(two, {4096, 2, true});
    EXPECT_EQ(read.result.error, "");
    EXPECT_TRUE(read.result.text == LongText() + LongText());
    EXPECT_GT(read.partsUsed, 0u);
}

// Read without a thread ahead (as where that thread cannot start), the
// source checks each CRC-32 itself, and ISA-L keeps it only over its own
// output: such a member is never split, though the file could be, and its
// CRC-32 is still checked.
TEST(SplitInflateTest, AMemberWhoseCrcIsCheckedHereIsNotSplit) {
    const std::string gzip = Zlib(LongText(), 6, Z_DEFAULT_STRATEGY, 31, 2);
    std::string wrongCrc = gzip;
    wrongCrc[wrongCrc.size() - 8] ^= 0x01;
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {{gzip, ""}, {wrongCrc, "Compressed data is damaged"}};
    for (const auto& c : cases) {
        MemorySource file(c.bytes);
        GzipSource here(file, CompressedInput::kPieceSize, {4096, 2, true});
        const ReadResult read = ReadAll(here, 100000);
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.text == LongText());
        EXPECT_EQ(here.partsUsed(), 0u);
    }
    // The same file with the checks left to the reader is split.
    EXPECT_GT(ReadSplit(gzip, {4096, 2, true}).partsUsed, 0u);
}

// Damage anywhere, also inside parts a helper decodes: the same failure as
// ISA-L alone gives, after the same text up to where either stopped.
TEST(SplitInflateTest, DamagedDataFailsAsIsaLAloneFails) {
    const std::string gzip = Zlib(LongText(), 6, Z_DEFAULT_STRATEGY, 31);
    for (const std::size_t at : {std::size_t{30}, gzip.size() / 3, gzip.size() / 2 + 7,
                                 gzip.size() - 40, gzip.size() - 6}) {
        for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x5a}}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(flip));
            std::string damaged = gzip;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            MemorySource file(damaged);
            GzipSource alone(file); // no thread: ISA-L alone, its own CRC-32
            const ReadResult expected = ReadAll(alone, 100000);
            const SplitRead split = ReadSplit(damaged, {4096, 2, true});
            EXPECT_EQ(split.result.error, expected.error);
            EXPECT_EQ(expected.error, "Compressed data is damaged");
            const std::size_t common = std::min(split.result.text.size(), expected.text.size());
            EXPECT_TRUE(split.result.text.compare(0, common, expected.text, 0, common) == 0);
        }
    }
    // Cut short inside a part.
    const SplitRead cut = ReadSplit(gzip.substr(0, gzip.size() / 2), {4096, 2, true});
    EXPECT_EQ(cut.result.error, "The compressed data ends early");
    EXPECT_TRUE(LongText().starts_with(cut.result.text));
}

// A part that a helper got wrong, so that the stream fails after it, only
// means that ISA-L inflates the member again alone before anything is
// reported: here the helpers see a block in the middle of the stream as its
// last, and the stream ended there. ISA-L passes over what was given already
// and gives the rest.
TEST(SplitInflateTest, AFailureAfterAHelpersPartIsIsaLsToConfirm) {
    constexpr std::size_t kPartSize = 4096;
    constexpr std::size_t kHeader = 10; // zlib's gzip header
    // Small blocks: many in each part.
    const std::string gzip = Zlib(LongText(), 6, Z_DEFAULT_STRATEGY, 31, 2);
    std::vector<uint8_t> data(gzip.begin() + kHeader, gzip.end());
    const std::size_t size = data.size();
    data.resize(size + deflate_blocks::kPadding);
    // A block well inside a part, never the first a helper finds in it.
    const uint64_t middle = size / 2 / kPartSize * kPartSize;
    const uint64_t block =
        deflate_blocks::FindBlockStart(data.data(), size, (middle + 1500) * 8, (middle + 3500) * 8);
    ASSERT_LT(block, (middle + 3500) * 8);
    std::string wrong = gzip;
    wrong[kHeader + block / 8] = static_cast<char>(wrong[kHeader + block / 8] | 1 << (block % 8));

    const SplitRead read = ReadSplit(gzip, {kPartSize, 2, true}, wrong);
    EXPECT_EQ(read.result.error, "");
    EXPECT_TRUE(read.result.text == LongText());
    EXPECT_GT(read.partsUsed, 0u);
}

// A read error of the file where a helper reads ahead only means ISA-L reads
// that stretch itself, and fails there with the file's own message.
TEST(SplitInflateTest, AReadErrorAheadIsTheFilesOwnWhereIsaLGetsThere) {
    const std::string gzip = Zlib(LongText(), 6, Z_DEFAULT_STRATEGY, 31);
    MemorySource file(gzip);
    file.failAt = gzip.size() / 2;
    DecompressAhead ahead(std::make_unique<GzipSource>(file, CompressedInput::kPieceSize,
                                                       SplitSharing{4096, 2, true}));
    const ReadResult read = ReadAll(ahead, 100000);
    EXPECT_EQ(read.error, "I/O error 5");
    EXPECT_TRUE(LongText().starts_with(read.text));
}

// The helpers read the file after the import may have closed it, and its
// descriptor's number may then be another file's: their reader keeps its
// own way into the first file, from where the data starts.
TEST(OffsetReaderTest, ReadsItsFileAfterTheFileIsClosedAndItsNumberReused) {
    TempDir dir;
    const std::string path = dir.write("month.csv.gz", "HEADdata of the month");
    FileHandle file = FileHandle::open(path, O_RDONLY);
    char head[4];
    ASSERT_EQ(file.readSome(head, 4), 4u); // the data starts after these
    FileSource source(file);
    const std::unique_ptr<OffsetReader> reader = source.offsetReader();
    ASSERT_NE(reader, nullptr);
    const int number = file.fd();
    file.close();
    FileHandle other =
        FileHandle::open(dir.write("other.csv", "something else entirely"), O_RDONLY);
    EXPECT_EQ(other.fd(), number);
    char data[8] = {};
    EXPECT_EQ(reader->readAt(5, data, sizeof data), 8u);
    EXPECT_EQ(std::string(data, 8), "of the m");

    // A pipe has none.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FileHandle readEnd(ends[0]);
    FileHandle writeEnd(ends[1]);
    FileSource piped(readEnd);
    EXPECT_EQ(piped.offsetReader(), nullptr);
}

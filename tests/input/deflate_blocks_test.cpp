#include <gtest/gtest.h>

#include "input/compressed_input.h"
#include "input/deflate_blocks.h"
#include "input/deflate_stream.h"
#include "support/compressed_fixtures.h"

namespace {

using deflate_blocks::BlockDecoder;
using deflate_blocks::BlockEnd;
using deflate_blocks::Symbols;

// Raw deflate data as the decoder takes it: the decoder reads eight bytes
// ahead, which a stream's last block has in its container's trailer.
struct Padded {
    explicit Padded(const std::string& deflate)
        : bytes(deflate + std::string(8 + deflate_blocks::kPadding, '\0')),
          size(deflate.size() + 8) {}
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    std::string bytes;
    std::size_t size;
};

// The block boundaries of raw deflate data, from its start on.
std::vector<uint64_t> BlockStarts(const std::string& deflate) {
    const Padded padded(deflate);
    BlockDecoder decoder(padded.data(), padded.size);
    Symbols symbols;
    std::vector<uint64_t> starts{0};
    for (;;) {
        uint64_t end = 0;
        const BlockEnd result = decoder.decode(starts.back(), symbols, &end);
        if (result == BlockEnd::Final)
            return starts;
        if (result != BlockEnd::Ended)
            throw std::runtime_error("undecodable test data");
        starts.push_back(end);
    }
}

std::string Inflate(DeflateStream& stream, CompressedInput& in) {
    std::string out;
    char buffer[4096];
    while (const std::size_t n = stream.inflate(in, buffer, sizeof buffer))
        out.append(buffer, n);
    return out;
}

} // namespace

// ISA-L stops exactly at a bit: between two blocks it says so, and the stream
// goes on from there, or from the same place restarted with its window; a
// bit later, inside the block, it says not, and goes on as if never stopped.
TEST(DeflateStreamTest, StopsExactlyBetweenBlocksAndGoesOn) {
    const std::string deflate = Zlib(LongText(), 6, Z_DEFAULT_STRATEGY, -15, 2);
    const std::vector<uint64_t> starts = BlockStarts(deflate);
    ASSERT_GT(starts.size(), 20u);
    int unaligned = 0;
    for (std::size_t i = 1; i < starts.size(); i += 3) {
        unaligned += starts[i] % 8 != 0;
        for (const uint64_t offBy : {uint64_t{0}, uint64_t{1}, uint64_t{9}}) {
            SCOPED_TRACE("block " + std::to_string(i) + ", bit " + std::to_string(starts[i]) +
                         " + " + std::to_string(offBy));
            MemorySource file(deflate);
            CompressedInput in(file, 1000);
            DeflateStream stream;
            stream.reset(false);
            stream.stopAt(starts[i] + offBy);
            const std::string before = Inflate(stream, in);
            ASSERT_TRUE(stream.stopped());
            EXPECT_EQ(stream.atBlockStart(), offBy == 0);
            EXPECT_TRUE(LongText().starts_with(before));
            if (offBy == 0) {
                EXPECT_EQ(stream.position(in), starts[i]);
                // Restarted where it stands, with the last 32 KiB it gave.
                MemorySource again(deflate);
                CompressedInput in2(again, 1000);
                DeflateStream restarted;
                restarted.reset(false);
                const std::size_t window = std::min<std::size_t>(before.size(), 32768);
                restarted.restartAt(in2, starts[i],
                                    reinterpret_cast<const uint8_t*>(before.data()) +
                                        before.size() - window,
                                    window);
                EXPECT_TRUE(before + Inflate(restarted, in2) == LongText());
            }
            stream.goOn(in);
            EXPECT_TRUE(before + Inflate(stream, in) == LongText());
        }
    }
    EXPECT_GT(unaligned, 0);
}

// From any block, with the window unknown: the finder finds the block, and
// what the decoder gives, resolved with the window, is the text from there.
TEST(DeflateBlocksTest, DecodesFromAFoundBlockWithoutItsWindow) {
    const std::string deflate = Zlib(LongText(), 6, Z_DEFAULT_STRATEGY, -15, 2);
    const Padded padded(deflate);
    const uint8_t* data = padded.data();
    const std::vector<uint64_t> starts = BlockStarts(deflate);
    std::size_t offset = 0; // of the block's output in the text
    BlockDecoder whole(data, padded.size);
    Symbols all;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::size_t before = all.size();
        uint64_t end = 0;
        ASSERT_EQ(whole.decode(starts[i], all, &end), BlockEnd::Ended);
        if (i == 0) {
            offset = all.size();
            continue; // the first block has no window to leave out
        }
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_EQ(deflate_blocks::FindBlockStart(data, padded.size, starts[i], starts[i + 1]),
                  starts[i]);
        BlockDecoder decoder(data, padded.size);
        Symbols symbols;
        ASSERT_EQ(decoder.decode(starts[i], symbols, &end), BlockEnd::Ended);
        EXPECT_EQ(end, starts[i + 1]);
        EXPECT_EQ(symbols.size(), all.size() - before);
        deflate_blocks::SymbolBytes bytes;
        const std::size_t window = std::min<std::size_t>(offset, 32768);
        bytes.setWindow(reinterpret_cast<const uint8_t*>(LongText().data()) + offset - window,
                        window);
        ASSERT_TRUE(bytes.knows(decoder.lowestWindowIndex()));
        std::string text(symbols.size(), '\0');
        bytes.resolve(symbols.data(), symbols.size(), reinterpret_cast<uint8_t*>(text.data()));
        EXPECT_TRUE(text == LongText().substr(offset, text.size()));
        offset += text.size();
    }
}

// Blocks the decoder refuses, leaving them to ISA-L; and one it decodes only
// with a window it cannot have. (The decoder reads eight bytes ahead: the
// data goes on with zeros where a case is not about its end.)
TEST(DeflateBlocksTest, RefusesWhatIsNotPlainlyValid) {
    const std::string zeros(16, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        BlockEnd expected;
    };
    const Case cases[] = {
        {"stored, length and its complement disagree",
         std::string("\x01\x05\x00\xfb\xff", 5) + "abcde" + zeros, BlockEnd::Invalid},
        {"stored, cut short", std::string("\x01\x05\x00\xfa\xff", 5) + "abc", BlockEnd::OutOfData},
        {"the reserved block type", std::string("\x07", 1) + zeros, BlockEnd::Invalid},
        // Dynamic, 287 length codes (HLIT 30).
        {"too many length codes", std::string("\xf5", 1) + zeros, BlockEnd::Invalid},
        // Dynamic, every code-length code 0: no code at all.
        {"an empty code-length code", std::string("\x05", 1) + zeros, BlockEnd::Invalid},
        {"nothing after the header", std::string("\x03", 1), BlockEnd::OutOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string padded = c.bytes + std::string(deflate_blocks::kPadding, '\0');
        BlockDecoder decoder(reinterpret_cast<const uint8_t*>(padded.data()), c.bytes.size());
        Symbols symbols;
        uint64_t end = 0;
        EXPECT_EQ(decoder.decode(0, symbols, &end), c.expected);
        EXPECT_EQ(symbols.size(), 0u);
    }
    // Fixed codes: the last block, length 3 at distance 1, end of block; the
    // bytes come from before the data, which a stream's start does not have.
    const std::string match = std::string("\x03\x02\x00", 3) + zeros;
    const std::string padded = match + std::string(deflate_blocks::kPadding, '\0');
    BlockDecoder decoder(reinterpret_cast<const uint8_t*>(padded.data()), match.size());
    Symbols symbols;
    uint64_t end = 0;
    ASSERT_EQ(decoder.decode(0, symbols, &end), BlockEnd::Final);
    EXPECT_EQ(end, 22u);
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(decoder.lowestWindowIndex(), deflate_blocks::kWindowSize - 1);
    deflate_blocks::SymbolBytes bytes;
    bytes.setWindow(nullptr, 0);
    EXPECT_FALSE(bytes.knows(decoder.lowestWindowIndex()));
    const uint8_t x = 'x';
    bytes.setWindow(&x, 1);
    ASSERT_TRUE(bytes.knows(decoder.lowestWindowIndex()));
    uint8_t out[3] = {};
    bytes.resolve(symbols.data(), 3, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "xxx");
}

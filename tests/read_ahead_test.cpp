/*
 * Drains ReadAhead piece by piece and compares the result with the file's bytes, for sizes on and
 * around chunk boundaries; a second test pins down which call reports a read error.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include "error_message.h"
#include "import/read_ahead.h"
#include "temp_dir.h"

namespace {

// Everything the read-ahead hands out, in pieces of `piece` bytes.
std::string readAll(const std::string& path, std::size_t piece) {
    FileHandle file = FileHandle::open(path, O_RDONLY);
    ReadAhead ahead;
    ahead.start(file);
    std::string out;
    bool shortPiece = false;
    for (;;) {
        std::size_t got = 0;
        const char* data = ahead.next(piece, got);
        if (got == 0)
            return out;
        // The flag still describes the previous piece here, so a short piece passes only if the
        // next call yields zero bytes.
        EXPECT_FALSE(shortPiece) << "only the last piece may be short";
        shortPiece = got < piece;
        out.append(data, got);
    }
}

} // namespace

TEST(ReadAheadTest, HandsOutEveryByteInOrderAcrossChunks) {
    const TempDir dir;
    const std::size_t chunk = ReadAhead::kChunkSize;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1,
                                   2 * chunk, 3 * chunk + 16385}) {
        std::string content(size, '\0');
        // The i / 4099 term shifts the 26-letter cycle: byte 4099 is 'q', not 'p', so misplaced
        // data shows up.
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
        const std::string path = dir.write("data", content);
        EXPECT_TRUE(readAll(path, 16384) == content) << size;
    }
}

TEST(ReadAheadTest, AReadFailureComesWhenItsDataIsWanted) {
    const TempDir dir;
    // Reading a folder fails at the first read.
    FileHandle folder = FileHandle::open(dir.path().string(), O_RDONLY);
    ReadAhead ahead;
    // Outside MessageOf, so an error thrown already by start() would fail the test.
    ahead.start(folder);
    std::size_t got = 0;
    EXPECT_EQ(MessageOf([&] { ahead.next(16384, got); }), "File access denied");
}

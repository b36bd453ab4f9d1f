#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>

#include "input/decompress_ahead.h"
#include "input/read_ahead.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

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
        EXPECT_FALSE(shortPiece) << "only the last piece may be short";
        shortPiece = got < piece;
        out.append(data, got);
    }
}

// Byte i of a stream in which no two megabytes are alike.
char PatternByte(std::size_t i) {
    return static_cast<char>(i % 251 + (i >> 20) * 17);
}

// `size` bytes of the pattern, in pieces of changing sizes.
class PatternSource final : public ByteSource {
public:
    explicit PatternSource(std::size_t size) : size_(size) {}
    std::size_t readSome(void* data, std::size_t size) override {
        const std::size_t n = std::min({size, size_ - offset_, 1 + (++calls_ * 7919) % 200000});
        for (std::size_t i = 0; i < n; ++i)
            static_cast<char*>(data)[i] = PatternByte(offset_ + i);
        offset_ += n;
        return n;
    }

private:
    std::size_t size_;
    std::size_t offset_ = 0;
    std::size_t calls_ = 0;
};

} // namespace

// The inflating thread fills every piece of its ring while the reader sleeps:
// it must wait for the reader, not write over a piece not yet read.
TEST(DecompressAheadTest, ASlowReaderGetsEveryByteIntact) {
    constexpr std::size_t kPiece = DecompressAhead::kPieceSize;
    constexpr std::size_t kSize = kPiece * (2 * DecompressAhead::kPieces + 1) + 12345;
    DecompressAhead ahead(std::make_unique<PatternSource>(kSize));
    std::string buffer(100003, '\0');
    std::size_t offset = 0;
    std::size_t wrong = 0;
    std::size_t nextPause = 0;
    while (const std::size_t n = ahead.readSome(buffer.data(), buffer.size())) {
        for (std::size_t i = 0; i < n; ++i)
            wrong += buffer[i] != PatternByte(offset + i);
        offset += n;
        if (offset >= nextPause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            nextPause += kPiece;
        }
    }
    EXPECT_EQ(offset, kSize);
    EXPECT_EQ(wrong, 0u);
}

TEST(ReadAheadTest, HandsOutEveryByteInOrderAcrossChunks) {
    const TempDir dir;
    const std::size_t chunk = ReadAhead::kChunkSize;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1,
                                   2 * chunk, 3 * chunk + 16385}) {
        std::string content(size, '\0');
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
    ahead.start(folder);
    std::size_t got = 0;
    EXPECT_EQ(MessageOf([&] { ahead.next(16384, got); }), "File access denied");
}

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "input/decompress_ahead.h"

namespace {

// Zero bytes that the test lets through a given number at a time, as a slow
// inflater would produce them.
class ReleasedBytes final : public ByteSource {
public:
    explicit ReleasedBytes(std::size_t total) : total_(total) {}

    void release(std::size_t bytes) {
        {
            const std::lock_guard lock(mutex_);
            released_ = std::min(total_, released_ + bytes);
        }
        changed_.notify_all();
    }

    std::size_t readSome(void* data, std::size_t size) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return released_ > offset_ || offset_ == total_; });
        const std::size_t n = std::min(size, released_ - offset_);
        std::memset(data, 0, n);
        offset_ += n;
        return n;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::size_t total_;
    std::size_t released_ = 0;
    std::size_t offset_ = 0;
};

// Waits up to ten seconds for the decompressor's thread to get ahead.
bool becomesBacklogged(const DecompressAhead& ahead) {
    for (int i = 0; i < 10000 && !ahead.backlogged(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ahead.backlogged();
}

void readPiece(DecompressAhead& ahead) {
    std::string piece(DecompressAhead::kPieceSize, '\0');
    std::size_t got = 0;
    while (got < piece.size())
        got += ahead.readSome(piece.data() + got, piece.size() - got);
}

} // namespace

// The import puts a second thread to converting only while the inflater is
// ahead: all but one of its pieces filled, or the data inflated to its end.
TEST(DecompressAheadTest, BackloggedWhileAllButOnePieceWaitOrTheDataHasEnded) {
    constexpr std::size_t kPiece = DecompressAhead::kPieceSize;
    constexpr std::size_t kPieces = DecompressAhead::kPieces;
    auto owned = std::make_unique<ReleasedBytes>(kPiece * (kPieces + 2) + 100);
    ReleasedBytes& source = *owned;
    DecompressAhead ahead(std::move(owned));
    EXPECT_FALSE(ahead.backlogged()); // nothing inflated yet

    source.release(kPiece * (kPieces - 1));
    EXPECT_TRUE(becomesBacklogged(ahead));
    readPiece(ahead); // one piece fewer waits, and no more comes meanwhile
    EXPECT_FALSE(ahead.backlogged());

    // Two pieces are left after these, the last one short: fewer than the
    // count, but nothing more will come.
    source.release(SIZE_MAX / 2);
    for (std::size_t i = 0; i < kPieces; ++i)
        readPiece(ahead);
    EXPECT_TRUE(becomesBacklogged(ahead));
}

// A reader that ran out of pieces sleeps until several are filled, but a
// slow source (a download through a pipe) must not keep a filled piece from
// it: after a short wait, one piece is enough.
TEST(DecompressAheadTest, ASlowSourcesFirstPieceIsReadWithoutTheNext) {
    constexpr std::size_t kPiece = DecompressAhead::kPieceSize;
    auto owned = std::make_unique<ReleasedBytes>(kPiece * DecompressAhead::kPieces * 2);
    ReleasedBytes& source = *owned;
    DecompressAhead ahead(std::move(owned));

    std::mutex mutex;
    std::condition_variable changed;
    bool read = false;
    std::thread reader([&] {
        readPiece(ahead);
        {
            const std::lock_guard lock(mutex);
            read = true;
        }
        changed.notify_all();
    });
    // The reader asleep by now, one piece comes, and nothing more for now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source.release(kPiece);
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return read; }));
    }
    source.release(SIZE_MAX / 2); // lets a reader still waiting, and the thread, end
    reader.join();
}

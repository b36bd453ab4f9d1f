#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "input/byte_source.h"
#include "input/crc_checks.h"

// A decompressor run on a thread of its own, a few pieces ahead of its
// reader: inflating, the slow half of a compressed import, goes on without a
// pause while the conversion's threads convert what it gave, and no hand-over
// between them holds it up. What the reader sees is what reading the
// decompressor itself would give: the same bytes, and a failure only once
// the bytes before it have been read. Where the system gives no thread, the
// reader's thread decompresses.
//
// The reader also checks the data's CRC-32 where the decompressor leaves that
// to it (leaveCrcChecksTo): it copies every byte anyway, and inflating sets
// the pace; a CRC-32 that is wrong fails the read after its member's bytes,
// as the decompressor's own check would.
//
// Each side that finds nothing to do sleeps until the other has done several
// pieces' worth, not one: waking a sleeping thread costs the waker some tens
// of microseconds on a virtual machine, and where converting outpaces
// inflating, a wake-up for every piece took a fifteenth of the inflater's time.
class DecompressAhead final : public ByteSource, private CrcChecks {
public:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    static constexpr std::size_t kPieces = 4;
    // A reader that ran out of pieces goes on once this many are filled, or
    // once the first has waited kReaderPatience (a slow pipe), or at the end.
    static constexpr std::size_t kReaderResumesAt = kPieces - 1;
    // The thread, finding every piece filled, goes on once this many are
    // free again.
    static constexpr std::size_t kThreadResumesAt = kPieces / 2;
    static constexpr std::chrono::milliseconds kReaderPatience{20};

    explicit DecompressAhead(std::unique_ptr<ByteSource> source);
    // Stops the thread, wherever it stands.
    ~DecompressAhead() override;

    std::size_t readSome(void* data, std::size_t size) override;
    void verifyRest() override;
    // True when all but one piece are filled and waiting to be read, or the
    // thread has reached the end of the data (or there is no thread).
    bool backlogged() const override;
    // True unless the reader's thread decompresses.
    bool producedAhead() const override { return !inline_; }
    // As far as the reader has been given: the source's checks, and the
    // CRC-32 checks made here.
    uint64_t verifiedEnd() const override;

private:
    struct CrcCheck {
        uint64_t end; // in the data
        uint32_t crc;
    };
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t filled = 0;
        bool last = false;          // the data ends in it, or a read failed
        std::exception_ptr failure; // the read after `filled` bytes failed
        uint64_t verifiedEnd = 0;   // the source's, once the piece was filled
        // Told while the piece was filled, in the order of their ends; each
        // ends within the piece or where it starts.
        std::vector<CrcCheck> crcChecks;
    };

    void run();
    void fill(Piece& piece);
    void expect(uint64_t end, uint32_t crc) override;
    void checkCrcsUpTo(const Piece& piece);
    // The reader is done with the piece's bytes.
    void handedOutAll(const Piece& piece);
    std::size_t handOut(Piece& piece, char* data, std::size_t size);

    void waitForPieces();
    bool readerCanGoOn() const;

    std::unique_ptr<ByteSource> source_;
    Piece pieces_[kPieces];
    mutable std::mutex mutex_;
    std::condition_variable pieceFilled_; // the reader waits on it
    std::condition_variable pieceTaken_;  // the thread waits on it
    std::size_t filled_ = 0;              // pieces the thread has filled
    std::size_t taken_ = 0;               // pieces the reader is done with
    std::size_t offset_ = 0;              // bytes of the reader's piece handed out
    Piece* filling_ = nullptr;            // the thread's piece
    // The reader's CRC-32 checks: whether it makes them, the bytes it has
    // handed out, their CRC-32 since the last check, the next check of its
    // piece, and the first that failed; and where the data it handed out
    // stands verified.
    uint64_t verifiedEnd_ = 0;
    bool checksCrc_ = false;
    uint64_t handedOut_ = 0;
    uint32_t crc_ = 0;
    std::size_t nextCrcCheck_ = 0;
    std::exception_ptr crcFailure_;
    // Filled pieces a sleeping reader waits for, 0 while it is awake; and
    // whether the thread sleeps until kThreadResumesAt pieces are free.
    std::size_t readerWants_ = 0;
    bool threadWaits_ = false;
    bool stop_ = false;
    bool finished_ = false; // the thread has filled the last piece
    bool inline_ = false;   // no thread: readSome reads the source
    std::thread thread_;    // last: started when the rest is ready
};

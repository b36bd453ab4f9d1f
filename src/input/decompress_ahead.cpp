#include "input/decompress_ahead.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <isa-l/crc.h>

#include "core/errors.h"

DecompressAhead::DecompressAhead(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
    for (Piece& piece : pieces_)
        piece.bytes = std::make_unique_for_overwrite<char[]>(kPieceSize);
    // Before the thread reads: from its first byte on, the source tells
    // the checks instead of making them.
    checksCrc_ = source_->leaveCrcChecksTo(this);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        inline_ = true;
        source_->leaveCrcChecksTo(nullptr); // read on this thread, checked there
        checksCrc_ = false;
    }
}

DecompressAhead::~DecompressAhead() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    pieceTaken_.notify_all();
    thread_.join();
}

// Fills the piece as far as the data goes; a failure is kept for the reader.
void DecompressAhead::fill(Piece& piece) {
    piece.crcChecks.clear();
    filling_ = &piece;
    piece.filled = ReadAsFarAsItGoes(*source_, piece.bytes.get(), kPieceSize, piece.failure);
    piece.last = piece.filled < kPieceSize;
    piece.verifiedEnd = source_->verifiedEnd();
}

// On the thread, from within the source's read: the check goes with the
// piece being filled.
void DecompressAhead::expect(uint64_t end, uint32_t crc) {
    filling_->crcChecks.push_back({end, crc});
}

// The checks that end where the reader stands, made before anything after
// them is handed out; a failed one fails every read from then on.
void DecompressAhead::checkCrcsUpTo(const Piece& piece) {
    for (; nextCrcCheck_ < piece.crcChecks.size(); ++nextCrcCheck_) {
        const CrcCheck& check = piece.crcChecks[nextCrcCheck_];
        if (check.end != handedOut_)
            return;
        if (check.crc != crc_)
            crcFailure_ = std::make_exception_ptr(AppError(kCompressedDataDamaged));
        crc_ = 0;
        if (crcFailure_)
            std::rethrow_exception(crcFailure_);
        verifiedEnd_ = check.end;
    }
}

// What the source had verified when it had filled the piece lies within the
// bytes handed out by now.
void DecompressAhead::handedOutAll(const Piece& piece) {
    verifiedEnd_ = std::max(verifiedEnd_, piece.verifiedEnd);
}

// Copies the piece's next bytes, up to the next check's end, into `data`.
std::size_t DecompressAhead::handOut(Piece& piece, char* data, std::size_t size) {
    std::size_t n = std::min(size, piece.filled - offset_);
    if (nextCrcCheck_ < piece.crcChecks.size())
        n = std::min<std::size_t>(n, piece.crcChecks[nextCrcCheck_].end - handedOut_);
    std::memcpy(data, piece.bytes.get() + offset_, n);
    if (checksCrc_)
        crc_ = crc32_gzip_refl(crc_, reinterpret_cast<const unsigned char*>(data), n);
    offset_ += n;
    handedOut_ += n;
    return n;
}

void DecompressAhead::run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (filled_ - taken_ == kPieces) {
                threadWaits_ = true;
                pieceTaken_.wait(lock, [this] {
                    return stop_ || kPieces - (filled_ - taken_) >= kThreadResumesAt;
                });
                threadWaits_ = false;
            }
            if (stop_)
                return;
        }
        // The piece is the thread's until it counts as filled.
        Piece& piece = pieces_[filled_ % kPieces];
        fill(piece);
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            ++filled_;
            finished_ = piece.last;
            wake = readerWants_ > 0 && (finished_ || filled_ - taken_ >= readerWants_);
        }
        if (wake)
            pieceFilled_.notify_one();
        if (piece.last)
            return;
    }
}

// Under the lock: whether the reader, asleep, has been given enough.
bool DecompressAhead::readerCanGoOn() const {
    return finished_ || filled_ - taken_ >= readerWants_;
}

// Waits until a piece is filled, and where none is, for several: a reader
// that would sleep again after every piece would wake each time.
void DecompressAhead::waitForPieces() {
    std::unique_lock lock(mutex_);
    if (filled_ > taken_)
        return;
    readerWants_ = kReaderResumesAt;
    if (!pieceFilled_.wait_for(lock, kReaderPatience, [this] { return readerCanGoOn(); })) {
        // A slow source (a download through a pipe): the first piece does.
        readerWants_ = 1;
        pieceFilled_.wait(lock, [this] { return readerCanGoOn(); });
    }
    readerWants_ = 0;
}

std::size_t DecompressAhead::readSome(void* data, std::size_t size) {
    if (inline_)
        return source_->readSome(data, size);
    if (crcFailure_)
        std::rethrow_exception(crcFailure_);
    waitForPieces();
    // The piece is the reader's until it counts as taken.
    Piece& piece = pieces_[taken_ % kPieces];
    checkCrcsUpTo(piece);
    if (offset_ == piece.filled) {
        handedOutAll(piece);
        if (piece.failure)
            std::rethrow_exception(piece.failure);
        return 0; // a piece is read up only when it is the last
    }
    const std::size_t n = handOut(piece, static_cast<char*>(data), size);
    if (offset_ == piece.filled)
        handedOutAll(piece);
    if (offset_ == piece.filled && !piece.last) {
        nextCrcCheck_ = 0;
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            ++taken_;
            wake = threadWaits_ && kPieces - (filled_ - taken_) >= kThreadResumesAt;
        }
        offset_ = 0;
        if (wake)
            pieceTaken_.notify_one();
    }
    return n;
}

uint64_t DecompressAhead::verifiedEnd() const {
    return inline_ ? source_->verifiedEnd() : verifiedEnd_;
}

bool DecompressAhead::backlogged() const {
    if (inline_)
        return true;
    const std::lock_guard lock(mutex_);
    return finished_ || filled_ - taken_ >= kPieces - 1;
}

void DecompressAhead::verifyRest() {
    const auto scratch = std::make_unique_for_overwrite<char[]>(kPieceSize);
    while (readSome(scratch.get(), kPieceSize) > 0) {
    }
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "input/byte_source.h"

// The compressed file as its readers (the gzip and zip containers, the
// inflater) take it: a piece of it at hand, and the count of the bytes
// consumed so far. Where a container needs a byte that is not there, the
// data has been cut short: "The compressed data ends early".
class CompressedInput {
public:
    static constexpr std::size_t kPieceSize = std::size_t{256} << 10;
    // The last bytes consumed that can be given back, also across pieces.
    static constexpr std::size_t kHistory = 16;

    // Reads `file` in pieces of at most `pieceSize` bytes.
    explicit CompressedInput(RewindableSource& file, std::size_t pieceSize = kPieceSize);

    // The bytes at hand, read on when none are left; none only at the end of
    // the data. Read errors throw the file's message.
    const uint8_t* data();
    std::size_t size();
    void consume(std::size_t n) {
        begin_ += n;
        position_ += n;
    }
    bool atEnd() { return size() == 0; }
    // Gives back the last `n` bytes consumed, at most kHistory of them: the
    // next read starts with them again, whichever piece they came from.
    void unconsume(std::size_t n);
    // Bytes consumed since the data's start.
    uint64_t position() const { return position_; }

    // Up to `n` bytes into `out`, fewer only where the data ends; returns
    // how many.
    std::size_t readUpTo(void* out, std::size_t n);
    // Exactly `n` bytes into `out`.
    void read(void* out, std::size_t n);
    uint8_t readByte();
    uint16_t readLe16();
    uint32_t readLe32();
    uint64_t readLe64();
    void skip(uint64_t n);
    // Reads on from `offset`; false when the file cannot be read again.
    bool rewind(uint64_t offset);

private:
    RewindableSource& file_;
    std::size_t pieceSize_;
    // The piece from kHistory on, the last bytes consumed before it in front.
    std::unique_ptr<uint8_t[]> buffer_;
    std::size_t begin_ = kHistory;
    std::size_t end_ = kHistory;
    uint64_t position_ = 0;
};

// Throws "Compressed data is damaged".
[[noreturn]] void ThrowDamaged();
// Throws "The compressed data ends early".
[[noreturn]] void ThrowEndsEarly();
// Throws "Unsupported zip archive".
[[noreturn]] void ThrowUnsupportedZip();

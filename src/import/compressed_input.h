#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "import/byte_source.h"

// The compressed file as its readers (the gzip and zip containers, the
// inflater) take it: a buffer of it at hand, and the count of the bytes
// consumed so far. Where a container needs a byte that is not there, the
// data has been cut short: "Compressed data is damaged".
class CompressedInput {
public:
    explicit CompressedInput(FileSource& file);

    // The bytes at hand, read on when none are left; none only at the end of
    // the data. Read errors throw the file's message.
    const uint8_t* data();
    std::size_t size();
    void consume(std::size_t n) {
        begin_ += n;
        position_ += n;
    }
    bool atEnd() { return size() == 0; }
    // Puts up to kMaxPutBack bytes that were consumed last back in front.
    void putBack(const uint8_t* bytes, std::size_t n);
    static constexpr std::size_t kMaxPutBack = 8;
    // Bytes consumed since the data's start.
    uint64_t position() const { return position_; }

    // Exactly `n` bytes into `out`.
    void read(void* out, std::size_t n);
    uint8_t readByte();
    uint16_t readLe16();
    uint32_t readLe32();
    uint64_t readLe64();
    void skip(uint64_t n);
    // Reads on from `offset`; false when the file cannot seek.
    bool rewind(uint64_t offset);

private:
    static constexpr std::size_t kBufferSize = std::size_t{256} << 10;

    FileSource& file_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    uint64_t position_ = 0;
};

// Throws "Compressed data is damaged".
[[noreturn]] void ThrowDamaged();
// Throws "Unsupported zip archive".
[[noreturn]] void ThrowUnsupportedZip();

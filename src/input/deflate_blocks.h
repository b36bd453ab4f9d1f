#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Deflate blocks decoded without the 32 KiB of output that came before them:
// a part of one long stream inflated on a thread of its own, from a block
// found by searching, while the part before it is still being inflated.
// Whatever the unknown window would give is kept as a reference into it
// (kWindowRef + its index among the window's 32 KiB), resolved once the
// window is known.
//
// Stricter than deflate itself: codes must be complete and every header
// field within its range. Whatever this decoder refuses is inflated by
// ISA-L after all, which then gives its own verdict on it.
namespace deflate_blocks {

constexpr std::size_t kWindowSize = 32768;
// Symbols below this are bytes; from it on, window[symbol - kWindowRef].
constexpr uint16_t kWindowRef = 256;
// The data given to a decoder or to FindBlockStart is followed by this many
// readable bytes (of any value): the bit reader loads eight at a time.
constexpr std::size_t kPadding = 16;

enum class BlockEnd {
    Ended,     // a block that is not the last
    Final,     // the stream's last block
    OutOfData, // the block goes on past the data given
    Invalid,
};

// Decoded symbols, in a buffer that grows without setting what it does not
// hold yet.
class Symbols {
public:
    const uint16_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // Room for `n` more symbols after the last, where they are written.
    uint16_t* room(std::size_t n);
    void resize(std::size_t size) { size_ = size; }

private:
    std::unique_ptr<uint16_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class BlockDecoder {
public:
    // `data` holds `size` bytes of deflate data, kPadding more after them.
    BlockDecoder(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Decodes the block that starts `bit` bits into the data, appending its
    // output to `out`; where it ended, *endBit tells the bit after it. On
    // OutOfData and Invalid, `out` keeps what it had before.
    BlockEnd decode(uint64_t bit, Symbols& out, uint64_t* endBit);

    // The lowest window index referred to so far; kWindowSize when none was.
    std::size_t lowestWindowIndex() const { return lowestWindowIndex_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t lowestWindowIndex_ = kWindowSize;
};

// The first bit in [from, to) where a block header of the dynamic kind, not
// the stream's last block, starts with complete codes and lengths within
// their ranges; `to` when there is none. `data` as for BlockDecoder.
uint64_t FindBlockStart(const uint8_t* data, std::size_t size, uint64_t from, uint64_t to);

// What the symbols stand for, once the output before them is known.
class SymbolBytes {
public:
    // `window` holds the last `size` bytes of output before the symbols;
    // with `size` under kWindowSize, the bytes before those do not exist.
    void setWindow(const uint8_t* window, std::size_t size);
    // Whether every window index from `lowestWindowIndex` on is known.
    bool knows(std::size_t lowestWindowIndex) const {
        return lowestWindowIndex + size_ >= kWindowSize;
    }
    void resolve(const uint16_t* symbols, std::size_t n, uint8_t* out) const;

private:
    uint8_t bytes_[kWindowRef + kWindowSize] = {};
    std::size_t size_ = 0;
};

} // namespace deflate_blocks

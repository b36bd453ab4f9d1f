#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "import/compressed_input.h"

struct inflate_state;

// One raw deflate stream inflated with ISA-L, and the CRC-32 of what it gave.
// The stream ends itself (its last block says so); the bytes after it stay in
// the input for the container's trailer.
class DeflateStream {
public:
    DeflateStream();
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // Starts a new stream, keeping the CRC-32 of its output unless
    // `withCrc` is false.
    void reset(bool withCrc = true);
    // Inflates from `in` into `out` until `size` bytes are there or the
    // stream ends; returns how many. Invalid deflate data, or input that ends
    // before the stream does, throws "Compressed data is damaged", and a read
    // error of the input its own message, but only once the bytes inflated
    // before it have been returned.
    std::size_t inflate(CompressedInput& in, void* out, std::size_t size);
    bool ended() const { return ended_; }
    // CRC-32 (when kept) and length of everything inflated since reset().
    uint32_t crc() const;
    uint64_t length() const { return length_; }

private:
    void returnUnusedBytes(CompressedInput& in);

    std::unique_ptr<inflate_state> state_;
    uint64_t length_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_; // found while there were bytes to return first
};

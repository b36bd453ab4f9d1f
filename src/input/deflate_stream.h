#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "input/compressed_input.h"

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
    // stream ends; returns how many. Invalid deflate data throws "Compressed
    // data is damaged", input that ends before the stream does "The
    // compressed data ends early", and a read error of the input its own
    // message, but only once the bytes inflated before it have been returned.
    std::size_t inflate(CompressedInput& in, void* out, std::size_t size);
    bool ended() const { return ended_; }
    // A failure is waiting to be thrown, once the bytes before it are given.
    bool failed() const { return failure_ != nullptr; }

    // Inflates no further than `bit` bits into the compressed data (as the
    // input counts them): inflate() gives what comes before it, then
    // stopped() says it is there. Where a block starts exactly there,
    // atBlockStart() says so, and the stream can go on from another place
    // (restartAt) as well as from here (goOn).
    void stopAt(uint64_t bit);
    bool stopped() const { return stopped_; }
    bool atBlockStart() const { return atBlockStart_; }
    // Inflates on past the stop.
    void goOn(CompressedInput& in);
    // Inflates on from `bit` bits into the compressed data, where a block
    // starts, with `window` (`size` bytes, the last of the output before).
    void restartAt(CompressedInput& in, uint64_t bit, const uint8_t* window, std::size_t size);
    // Bits of the compressed data consumed so far.
    uint64_t position(const CompressedInput& in) const;
    // CRC-32 (when kept) and length of everything inflated since reset().
    uint32_t crc() const;
    uint64_t length() const { return length_; }

private:
    void returnUnusedBytes(CompressedInput& in, std::size_t givenBack);
    void arriveAtStop(CompressedInput& in);
    std::size_t handOutTrial(uint8_t* out, std::size_t size);

    std::unique_ptr<inflate_state> state_;
    std::unique_ptr<inflate_state> trial_; // the state tried at a stop within a byte
    static constexpr uint64_t kNoStop = UINT64_MAX;
    uint64_t stopBit_ = kNoStop;
    bool stopped_ = false;
    bool atBlockStart_ = false;
    bool stopByteTaken_ = false; // the bits before the stop in its byte are in the state
    // Output of the last bits before a stop within a byte, still to give.
    std::unique_ptr<uint8_t[]> trialOut_;
    std::size_t trialBegin_ = 0;
    std::size_t trialEnd_ = 0;
    uint64_t length_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_; // found while there were bytes to return first
};

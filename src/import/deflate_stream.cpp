#include "import/deflate_stream.h"

#include <algorithm>
#include <limits>

#include <isa-l/igzip_lib.h>

#include "core/errors.h"

DeflateStream::DeflateStream() : state_(std::make_unique<inflate_state>()) {
    reset();
}

DeflateStream::~DeflateStream() = default;

void DeflateStream::reset(bool withCrc) {
    isal_inflate_init(state_.get());
    // Raw deflate; ISA-L keeps the gzip CRC-32 of the output, which zip uses
    // too, unless the reader of the output checks it.
    state_->crc_flag = withCrc ? ISAL_GZIP_NO_HDR : ISAL_DEFLATE;
    length_ = 0;
    ended_ = false;
    failure_ = nullptr;
}

uint32_t DeflateStream::crc() const {
    return state_->crc;
}

// ISA-L reads ahead into a bit buffer, past the end of the stream; the whole
// bytes still there are the last ones consumed, and belong to the container's
// trailer. (Newer versions give them back themselves, through avail_in.)
void DeflateStream::returnUnusedBytes(CompressedInput& in) {
    inflate_state& s = *state_;
    if (s.read_in_length >= 8)
        in.unconsume(static_cast<std::size_t>(s.read_in_length / 8));
    s.read_in_length = 0;
    s.read_in = 0;
}

std::size_t DeflateStream::inflate(CompressedInput& in, void* out, std::size_t size) {
    if (failure_)
        std::rethrow_exception(failure_);
    inflate_state& s = *state_;
    s.next_out = static_cast<uint8_t*>(out);
    s.avail_out = static_cast<uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    const uint32_t wanted = s.avail_out;
    while (s.avail_out > 0 && !ended_) {
        std::size_t available = 0;
        try {
            available = in.size();
        } catch (...) {
            failure_ = std::current_exception(); // a read error: like damage
            break;
        }
        if (available == 0) {
            failure_ = std::make_exception_ptr(AppError(kCompressedDataDamaged));
            break; // the data ends inside the stream
        }
        s.next_in = const_cast<uint8_t*>(in.data());
        s.avail_in = static_cast<uint32_t>(std::min<std::size_t>(available, UINT32_MAX));
        const int64_t given = s.avail_in;
        const int status = isal_inflate(&s);
        // A library that gives back its read-ahead at the stream's end may
        // return more than this call was given: bytes of an earlier piece.
        const int64_t consumed = given - int64_t{s.avail_in};
        if (consumed >= 0)
            in.consume(static_cast<std::size_t>(consumed));
        else
            in.unconsume(static_cast<std::size_t>(-consumed));
        if (status != ISAL_DECOMP_OK) {
            failure_ = std::make_exception_ptr(AppError(kCompressedDataDamaged));
            break;
        }
        ended_ = s.block_state == ISAL_BLOCK_FINISH;
        if (ended_)
            returnUnusedBytes(in);
    }
    const std::size_t produced = wanted - s.avail_out;
    length_ += produced;
    if (failure_ && produced == 0)
        std::rethrow_exception(failure_);
    return produced;
}

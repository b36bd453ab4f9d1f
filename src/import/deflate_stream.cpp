#include "import/deflate_stream.h"

#include <algorithm>
#include <limits>

#include <isa-l/igzip_lib.h>

DeflateStream::DeflateStream() : state_(std::make_unique<inflate_state>()) {
    reset();
}

DeflateStream::~DeflateStream() = default;

void DeflateStream::reset() {
    isal_inflate_init(state_.get());
    // Raw deflate; ISA-L keeps the gzip CRC-32 of the output, which zip uses too.
    state_->crc_flag = ISAL_GZIP_NO_HDR;
    length_ = 0;
    ended_ = false;
    damaged_ = false;
}

uint32_t DeflateStream::crc() const {
    return state_->crc;
}

// ISA-L reads ahead into a bit buffer, past the end of the stream; the whole
// bytes still there belong to the container's trailer.
void DeflateStream::returnUnusedBytes(CompressedInput& in) {
    inflate_state& s = *state_;
    if (s.read_in_length <= 0)
        return;
    const auto length = static_cast<unsigned>(s.read_in_length);
    const uint64_t bits = s.read_in >> (length % 8); // the last byte's unused bits go
    uint8_t bytes[CompressedInput::kMaxPutBack];
    const std::size_t count = std::min<std::size_t>(length / 8, sizeof bytes);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    in.putBack(bytes, count);
    s.read_in_length = 0;
}

std::size_t DeflateStream::inflate(CompressedInput& in, void* out, std::size_t size) {
    if (damaged_)
        ThrowDamaged();
    inflate_state& s = *state_;
    s.next_out = static_cast<uint8_t*>(out);
    s.avail_out = static_cast<uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    const uint32_t wanted = s.avail_out;
    while (s.avail_out > 0 && !ended_) {
        const std::size_t available = in.size();
        if (available == 0) {
            damaged_ = true; // the data ends inside the stream
            break;
        }
        s.next_in = const_cast<uint8_t*>(in.data());
        s.avail_in = static_cast<uint32_t>(std::min<std::size_t>(available, UINT32_MAX));
        const uint32_t given = s.avail_in;
        const int status = isal_inflate(&s);
        in.consume(given - s.avail_in);
        if (status != ISAL_DECOMP_OK) {
            damaged_ = true;
            break;
        }
        ended_ = s.block_state == ISAL_BLOCK_FINISH;
        if (ended_)
            returnUnusedBytes(in);
    }
    const std::size_t produced = wanted - s.avail_out;
    length_ += produced;
    if (damaged_ && produced == 0)
        ThrowDamaged();
    return produced;
}

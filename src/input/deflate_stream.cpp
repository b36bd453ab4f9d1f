#include "input/deflate_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <isa-l/igzip_lib.h>

#include "core/errors.h"

namespace {

// Room for what the bits a state holds, and the few of a stop's byte, can
// still give: at most 71 bits, each match at least two of them.
constexpr std::size_t kTrialOutSize = 16 << 10;

// Between two blocks: everything before decoded and given out, nothing of
// the next block read yet.
bool AtBlockStart(const inflate_state& s) {
    return (s.block_state == ISAL_BLOCK_NEW_HDR ||
            (s.block_state == ISAL_BLOCK_HDR && s.tmp_in_size == 0)) &&
           s.read_in_length == 0 && s.tmp_out_valid == s.tmp_out_processed;
}

// Lets the state decode what the bits it holds give, with no more input.
int InflateHeldBits(inflate_state& s) {
    static uint8_t none = 0;
    s.next_in = &none;
    s.avail_in = 0;
    return isal_inflate(&s);
}

} // namespace

DeflateStream::DeflateStream()
    : state_(std::make_unique<inflate_state>()), trial_(std::make_unique<inflate_state>()) {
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
    stopBit_ = kNoStop;
    stopped_ = atBlockStart_ = stopByteTaken_ = false;
    trialBegin_ = trialEnd_ = 0;
}

uint64_t DeflateStream::position(const CompressedInput& in) const {
    const uint64_t taken = stopByteTaken_ ? stopBit_ % 8 : 0;
    return in.position() * 8 + taken - static_cast<uint64_t>(state_->read_in_length);
}

void DeflateStream::stopAt(uint64_t bit) {
    stopBit_ = bit;
    stopped_ = atBlockStart_ = false;
}

// All the whole bytes before the stop are inflated. Where the stop is within
// a byte, a copy of the state is given that byte's bits before the stop; if
// it then stands between two blocks it becomes the state, else the state
// goes on as if it had not been tried.
void DeflateStream::arriveAtStop(CompressedInput& in) {
    stopped_ = true;
    atBlockStart_ = false;
    const auto bits = static_cast<unsigned>(stopBit_ % 8);
    inflate_state& s = *state_;
    if (bits == 0) {
        atBlockStart_ = AtBlockStart(s);
        return;
    }
    // In a header that began before the stop, or holding more bits than
    // any one symbol takes: not between two blocks.
    if (s.tmp_in_size > 0 || s.read_in_length > 56)
        return;
    try {
        if (in.size() == 0)
            return;
    } catch (...) {
        return; // the read error comes again when the stream goes on
    }
    inflate_state& t = *trial_;
    t = s;
    t.read_in |= uint64_t{in.data()[0] & ((1u << bits) - 1)} << t.read_in_length;
    t.read_in_length += static_cast<int32_t>(bits);
    if (!trialOut_)
        trialOut_ = std::make_unique_for_overwrite<uint8_t[]>(kTrialOutSize);
    t.next_out = trialOut_.get();
    t.avail_out = kTrialOutSize;
    if (InflateHeldBits(t) != ISAL_DECOMP_OK || !AtBlockStart(t))
        return;
    std::swap(state_, trial_);
    trialBegin_ = 0;
    trialEnd_ = kTrialOutSize - state_->avail_out;
    stopByteTaken_ = true;
    atBlockStart_ = true;
}

void DeflateStream::goOn(CompressedInput& in) {
    if (stopByteTaken_) { // the state stands between blocks: no bits held
        const auto bits = static_cast<unsigned>(stopBit_ % 8);
        state_->read_in = in.data()[0] >> bits;
        state_->read_in_length = static_cast<int32_t>(8 - bits);
        in.consume(1);
        stopByteTaken_ = false;
    }
    stopBit_ = kNoStop;
    stopped_ = atBlockStart_ = false;
}

void DeflateStream::restartAt(CompressedInput& in, uint64_t bit, const uint8_t* window,
                              std::size_t size) {
    inflate_state& s = *state_;
    const uint32_t crcFlag = s.crc_flag;
    isal_inflate_init(&s);
    s.crc_flag = crcFlag;
    if (isal_inflate_set_dict(&s, const_cast<uint8_t*>(window), static_cast<uint32_t>(size)) !=
            COMP_OK ||
        !in.rewind(bit / 8))
        ThrowDamaged();
    if (const auto bits = static_cast<unsigned>(bit % 8); bits != 0) {
        s.read_in = in.readByte() >> bits;
        s.read_in_length = static_cast<int32_t>(8 - bits);
    }
    stopBit_ = kNoStop;
    stopped_ = atBlockStart_ = stopByteTaken_ = false;
    trialBegin_ = trialEnd_ = 0;
}

std::size_t DeflateStream::handOutTrial(uint8_t* out, std::size_t size) {
    const std::size_t n = std::min(size, trialEnd_ - trialBegin_);
    if (n == 0)
        return 0;
    std::memcpy(out, trialOut_.get() + trialBegin_, n);
    trialBegin_ += n;
    return n;
}

uint32_t DeflateStream::crc() const {
    return state_->crc;
}

// ISA-L reads ahead into a bit buffer, past the end of the stream; the whole
// bytes still there are the last ones consumed, and belong to the container's
// trailer. Newer versions (2.32) give them back themselves, through avail_in:
// `givenBack` is how many more bytes it left there than it was given.
void DeflateStream::returnUnusedBytes(CompressedInput& in, std::size_t givenBack) {
    inflate_state& s = *state_;
    in.unconsume(givenBack);
    if (s.read_in_length >= 8)
        in.unconsume(static_cast<std::size_t>(s.read_in_length / 8));
    s.read_in_length = 0;
    s.read_in = 0;
}

std::size_t DeflateStream::inflate(CompressedInput& in, void* out, std::size_t size) {
    if (failure_)
        std::rethrow_exception(failure_);
    if (const std::size_t n = handOutTrial(static_cast<uint8_t*>(out), size); n > 0) {
        length_ += n;
        return n;
    }
    inflate_state& s = *state_;
    s.next_out = static_cast<uint8_t*>(out);
    s.avail_out = static_cast<uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    const uint32_t wanted = s.avail_out;
    while (s.avail_out > 0 && !ended_ && !stopped_) {
        // The last block read, output still to give: no more input needed.
        const bool inputDone = s.block_state == ISAL_BLOCK_INPUT_DONE;
        if (inputDone || (stopBit_ != kNoStop && in.position() >= stopBit_ / 8)) {
            const uint32_t room = s.avail_out;
            if (InflateHeldBits(s) != ISAL_DECOMP_OK) {
                failure_ = std::make_exception_ptr(AppError(kCompressedDataDamaged));
                break;
            }
            ended_ = s.block_state == ISAL_BLOCK_FINISH;
            if (ended_) {
                // Given no input, all that it leaves in avail_in is given back.
                returnUnusedBytes(in, s.avail_in);
            } else if (s.avail_out == room) {
                if (inputDone) { // stuck: never seen, but not to loop on
                    failure_ = std::make_exception_ptr(AppError(kCompressedDataDamaged));
                    break;
                }
                arriveAtStop(in); // nothing more before the stop
            }
            continue;
        }
        std::size_t available = 0;
        try {
            available = in.size();
        } catch (...) {
            failure_ = std::current_exception(); // a read error: like damage
            break;
        }
        if (stopBit_ != kNoStop)
            available = std::min<std::size_t>(available, stopBit_ / 8 - in.position());
        if (available == 0) {
            failure_ = std::make_exception_ptr(AppError(kCompressedDataEndsEarly));
            break; // the data ends inside the stream
        }
        s.next_in = const_cast<uint8_t*>(in.data());
        s.avail_in = static_cast<uint32_t>(std::min<std::size_t>(available, UINT32_MAX));
        const int64_t given = s.avail_in;
        const int status = isal_inflate(&s);
        // On damaged data ISA-L 2.30 can leave avail_in wrapped below zero:
        // the input stays where it was, the stream fails there.
        if (status != ISAL_DECOMP_OK) {
            failure_ = std::make_exception_ptr(AppError(kCompressedDataDamaged));
            break;
        }
        // A library that gives back its read-ahead at the stream's end may
        // return more than this call was given: bytes of an earlier piece.
        const int64_t consumed = given - int64_t{s.avail_in};
        if (consumed >= 0)
            in.consume(static_cast<std::size_t>(consumed));
        else
            in.unconsume(static_cast<std::size_t>(-consumed));
        ended_ = s.block_state == ISAL_BLOCK_FINISH;
        if (ended_)
            returnUnusedBytes(in, 0);
    }
    // (A trial taken at the stop gave its output to a buffer of its own.)
    const std::size_t produced = wanted > s.avail_out
                                     ? wanted - s.avail_out
                                     : handOutTrial(static_cast<uint8_t*>(out), size);
    length_ += produced;
    if (failure_ && produced == 0)
        std::rethrow_exception(failure_);
    return produced;
}

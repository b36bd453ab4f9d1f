#include "input/compressed_input.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/errors.h"

void ThrowDamaged() {
    throw AppError(kCompressedDataDamaged);
}

void ThrowEndsEarly() {
    throw AppError(kCompressedDataEndsEarly);
}

void ThrowUnsupportedZip() {
    throw AppError(kUnsupportedZip);
}

CompressedInput::CompressedInput(RewindableSource& file, std::size_t pieceSize)
    : file_(file), pieceSize_(pieceSize),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(kHistory + pieceSize)) {
    std::memset(buffer_.get(), 0, kHistory);
}

void CompressedInput::unconsume(std::size_t n) {
    assert(n <= kHistory && n <= begin_ && n <= position_);
    begin_ -= n;
    position_ -= n;
}

const uint8_t* CompressedInput::data() {
    size();
    return buffer_.get() + begin_;
}

std::size_t CompressedInput::size() {
    if (begin_ == end_) {
        // The piece's last bytes go in front of the next one, where
        // unconsume() finds them.
        std::memmove(buffer_.get(), buffer_.get() + end_ - kHistory, kHistory);
        begin_ = end_ = kHistory;
        end_ += file_.readSome(buffer_.get() + kHistory, pieceSize_);
    }
    return end_ - begin_;
}

std::size_t CompressedInput::readUpTo(void* out, std::size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t available = size();
        if (available == 0)
            break;
        const std::size_t take = std::min(n - done, available);
        std::memcpy(bytes + done, buffer_.get() + begin_, take);
        consume(take);
        done += take;
    }
    return done;
}

void CompressedInput::read(void* out, std::size_t n) {
    if (readUpTo(out, n) < n)
        ThrowEndsEarly();
}

uint8_t CompressedInput::readByte() {
    uint8_t b = 0;
    read(&b, 1);
    return b;
}

uint16_t CompressedInput::readLe16() {
    uint8_t b[2];
    read(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t CompressedInput::readLe32() {
    const uint32_t low = readLe16();
    return low | uint32_t{readLe16()} << 16;
}

uint64_t CompressedInput::readLe64() {
    const uint64_t low = readLe32();
    return low | uint64_t{readLe32()} << 32;
}

void CompressedInput::skip(uint64_t n) {
    while (n > 0) {
        const std::size_t available = size();
        if (available == 0)
            ThrowEndsEarly();
        const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(n, available));
        consume(take);
        n -= take;
    }
}

bool CompressedInput::rewind(uint64_t offset) {
    if (!file_.rewind(offset))
        return false;
    begin_ = end_ = kHistory;
    position_ = offset;
    return true;
}

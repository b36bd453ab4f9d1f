#include "import/compressed_input.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"

void ThrowDamaged() {
    throw AppError(kCompressedDataDamaged);
}

void ThrowUnsupportedZip() {
    throw AppError(kUnsupportedZip);
}

CompressedInput::CompressedInput(FileSource& file)
    : file_(file), buffer_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize + kMaxPutBack)) {}

void CompressedInput::putBack(const uint8_t* bytes, std::size_t n) {
    if (begin_ < n) {
        // They came from the buffer before this one: room in front.
        std::memmove(buffer_.get() + n, buffer_.get() + begin_, end_ - begin_);
        end_ = end_ - begin_ + n;
        begin_ = n;
    }
    begin_ -= n;
    std::memcpy(buffer_.get() + begin_, bytes, n);
    position_ -= n;
}

const uint8_t* CompressedInput::data() {
    size();
    return buffer_.get() + begin_;
}

std::size_t CompressedInput::size() {
    if (begin_ == end_) {
        begin_ = 0;
        end_ = file_.readSome(buffer_.get(), kBufferSize);
    }
    return end_ - begin_;
}

void CompressedInput::read(void* out, std::size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    while (n > 0) {
        const std::size_t available = size();
        if (available == 0)
            ThrowDamaged();
        const std::size_t take = std::min(n, available);
        std::memcpy(bytes, buffer_.get() + begin_, take);
        consume(take);
        bytes += take;
        n -= take;
    }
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
            ThrowDamaged();
        const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(n, available));
        consume(take);
        n -= take;
    }
}

bool CompressedInput::rewind(uint64_t offset) {
    if (!file_.rewind(offset))
        return false;
    begin_ = end_ = 0;
    position_ = offset;
    return true;
}

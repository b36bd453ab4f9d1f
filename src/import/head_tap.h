#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "import/byte_source.h"

// Hands on the bytes of another source unchanged and keeps a copy of the
// first `kHeadSize` of them, where the first line (and its time stamp) is:
// what an import's summary names its month by. Reads are in order, one at a
// time, as ByteSource's are.
class HeadTap final : public ByteSource {
public:
    static constexpr std::size_t kHeadSize = 256;

    explicit HeadTap(ByteSource& source) : source_(source) {}

    std::size_t readSome(void* data, std::size_t size) override {
        const std::size_t n = source_.readSome(data, size);
        if (head_.size() < kHeadSize)
            head_.append(static_cast<const char*>(data), std::min(n, kHeadSize - head_.size()));
        return n;
    }
    void verifyRest() override { source_.verifyRest(); }
    bool backlogged() const override { return source_.backlogged(); }
    bool producedAhead() const override { return source_.producedAhead(); }

    const std::string& head() const { return head_; }

private:
    ByteSource& source_;
    std::string head_;
};

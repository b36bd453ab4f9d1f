#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "input/byte_source.h"

// Hands on the bytes of another source unchanged, its first `kHeadSize` read
// ahead and kept: the first line is there, which tells whether the data is a
// spot archive at all before anything is written from it (archive_shape), and
// whose time stamp names an import's month in its summary. Reads are in
// order, one at a time, as ByteSource's are.
class HeadTap final : public ByteSource {
public:
    // Some forty times an archive's line, and one page of a file.
    static constexpr std::size_t kHeadSize = 4096;

    explicit HeadTap(ByteSource& source) : source_(source) {}

    // The data's first bytes, up to kHeadSize (fewer only where the data
    // ends, or a read fails: readSome reports that failure once they have
    // been handed out). Read at the first call, before the first readSome.
    const std::string& readHead() {
        if (!headRead_) {
            headRead_ = true;
            head_.resize(kHeadSize);
            head_.resize(ReadAsFarAsItGoes(source_, head_.data(), kHeadSize, failure_));
        }
        return head_;
    }

    std::size_t readSome(void* data, std::size_t size) override {
        readHead();
        if (handedOut_ < head_.size()) {
            const std::size_t n = std::min(size, head_.size() - handedOut_);
            std::memcpy(data, head_.data() + handedOut_, n);
            handedOut_ += n;
            return n;
        }
        if (failure_)
            std::rethrow_exception(failure_);
        return head_.size() < kHeadSize ? 0 : source_.readSome(data, size);
    }
    void verifyRest() override {
        if (failure_)
            std::rethrow_exception(failure_);
        source_.verifyRest();
    }
    bool backlogged() const override { return source_.backlogged(); }
    bool producedAhead() const override { return source_.producedAhead(); }
    // The head's bytes are the data's own, read again at their offsets.
    std::unique_ptr<OffsetReader> offsetReader() override { return source_.offsetReader(); }

    // The first bytes, once read (readHead).
    const std::string& head() const { return head_; }

private:
    ByteSource& source_;
    std::string head_;
    std::size_t handedOut_ = 0;
    bool headRead_ = false;
    std::exception_ptr failure_; // the read after the head's bytes failed
};

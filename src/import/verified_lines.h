#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "import/line_scan.h"
#include "input/byte_source.h"

// Hands on the bytes of a compressed source unchanged and counts their lines:
// all of them, and those that end within the data the source has verified
// (ByteSource::verifiedEnd). Each line makes one record, so when the data
// fails a check later on, the records of verified members are the first
// verifiedLines() of them.
class VerifiedLines final : public ByteSource {
public:
    explicit VerifiedLines(ByteSource& source) : source_(source) {}

    std::size_t readSome(void* data, std::size_t size) override {
        std::size_t n = 0;
        try {
            n = source_.readSome(data, size);
        } catch (...) {
            count(data, 0); // a check that passed before the failure counts
            throw;
        }
        count(data, n);
        return n;
    }
    // Read through here, so that the lines after a bad one are counted too.
    void verifyRest() override {
        constexpr std::size_t kScratchSize = std::size_t{256} << 10;
        const auto scratch = std::make_unique_for_overwrite<char[]>(kScratchSize);
        while (readSome(scratch.get(), kScratchSize) > 0) {
        }
    }
    bool backlogged() const override { return source_.backlogged(); }
    bool producedAhead() const override { return source_.producedAhead(); }
    uint64_t verifiedEnd() const override { return source_.verifiedEnd(); }

    // The line feeds handed out within the verified data.
    uint64_t verifiedLines() const { return verifiedLines_; }

private:
    // The `n` bytes just read; the verified end moved, if at all, to where
    // the read started or into these bytes.
    void count(const void* data, std::size_t n) {
        const auto* bytes = static_cast<const char*>(data);
        const uint64_t start = position_;
        position_ += n;
        const uint64_t verified = source_.verifiedEnd();
        if (verified > verifiedAt_ && verified >= start && verified <= position_) {
            const auto before = static_cast<std::size_t>(verified - start);
            verifiedLines_ = lines_ + CountLineFeeds(bytes, before);
            verifiedAt_ = verified;
            lines_ = verifiedLines_ + CountLineFeeds(bytes + before, n - before);
            return;
        }
        lines_ += CountLineFeeds(bytes, n);
    }

    ByteSource& source_;
    uint64_t position_ = 0;   // bytes handed out
    uint64_t lines_ = 0;      // line feeds among them
    uint64_t verifiedAt_ = 0; // the verified end counted so far
    uint64_t verifiedLines_ = 0;
};

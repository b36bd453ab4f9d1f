#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "input/byte_source.h"

// What the gzip and zip readers share: a failure stays, so that every later
// read reports the same one, and the rest of the data can be checked after
// the conversion failed.
class CompressedSource : public ByteSource {
public:
    std::size_t readSome(void* data, std::size_t size) final;
    void verifyRest() final;
    uint64_t verifiedEnd() const final { return verifiedEnd_; }

protected:
    // The next bytes of the uncompressed data, as readSome.
    virtual std::size_t produce(void* data, std::size_t size) = 0;
    // The data up to `end` has passed its checks (verifiedEnd).
    void verifiedUpTo(uint64_t end) { verifiedEnd_ = end; }

private:
    std::exception_ptr failure_;
    uint64_t verifiedEnd_ = 0;
};

#pragma once

#include <cstddef>
#include <exception>

#include "import/byte_source.h"

// What the gzip and zip readers share: a failure stays, so that every later
// read reports the same one, and the rest of the data can be checked after
// the conversion failed.
class CompressedSource : public ByteSource {
public:
    std::size_t readSome(void* data, std::size_t size) final;
    void verifyRest() final;

protected:
    // The next bytes of the uncompressed data, as readSome.
    virtual std::size_t produce(void* data, std::size_t size) = 0;

private:
    std::exception_ptr failure_;
};

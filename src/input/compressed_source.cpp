#include "input/compressed_source.h"

#include <memory>

std::size_t CompressedSource::readSome(void* data, std::size_t size) {
    if (failure_)
        std::rethrow_exception(failure_);
    try {
        return produce(data, size);
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
}

void CompressedSource::verifyRest() {
    constexpr std::size_t kScratchSize = std::size_t{256} << 10;
    const auto scratch = std::make_unique_for_overwrite<char[]>(kScratchSize);
    while (readSome(scratch.get(), kScratchSize) > 0) {
    }
}

#include "input/byte_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "core/errors.h"

FileSource::FileSource(FileHandle& file) : file_(file), start_(lseek(file.fd(), 0, SEEK_CUR)) {}

std::string_view FileSource::peek() {
    if (!peeked_) {
        peeked_ = true;
        headEnd_ = ReadAsFarAsItGoes(file_, head_, kPeekSize, failure_);
    }
    return {head_ + headBegin_, headEnd_ - headBegin_};
}

// The peeked bytes first, and the file's right after them, so that a reader
// in large pieces meets the same piece edges as without the peek. One test
// per call, none per byte.
std::size_t FileSource::readSome(void* data, std::size_t size) {
    if (headBegin_ == headEnd_) {
        if (failure_)
            std::rethrow_exception(failure_);
        return file_.readSome(data, size);
    }
    const std::size_t n = std::min(size, headEnd_ - headBegin_);
    std::memcpy(data, head_ + headBegin_, n);
    headBegin_ += n;
    if (n == size || failure_ || headEnd_ < kPeekSize)
        return n; // the data ended in the head, or the read after it failed
    try {
        return n + file_.readSome(static_cast<char*>(data) + n, size - n);
    } catch (const AppError&) {
        failure_ = std::current_exception();
        return n;
    }
}

bool FileSource::rewind(uint64_t offset) {
    if (start_ < 0 || failure_)
        return false;
    if (lseek(file_.fd(), start_ + static_cast<off_t>(offset), SEEK_SET) < 0)
        ThrowFileError(errno);
    headBegin_ = headEnd_ = 0;
    return true;
}

namespace {

class DescriptorReader final : public OffsetReader {
public:
    DescriptorReader(FileHandle file, off_t start) : file_(std::move(file)), start_(start) {}

    std::size_t readAt(uint64_t offset, void* data, std::size_t size) override {
        return file_.readAt(static_cast<uint64_t>(start_) + offset, data, size);
    }

private:
    FileHandle file_; // a duplicate of the source's descriptor
    off_t start_;
};

} // namespace

std::unique_ptr<OffsetReader> FileSource::offsetReader() {
    if (start_ < 0)
        return nullptr;
    FileHandle duplicate(fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0));
    if (!duplicate.isOpen())
        return nullptr; // no descriptor to spare: read on one thread
    return std::make_unique<DescriptorReader>(std::move(duplicate), start_);
}

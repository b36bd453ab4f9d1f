#include "import/byte_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    DescriptorReader(int fd, off_t start) : fd_(fd), start_(start) {}
    ~DescriptorReader() override { ::close(fd_); }
    DescriptorReader(const DescriptorReader&) = delete;
    DescriptorReader& operator=(const DescriptorReader&) = delete;

    std::size_t readAt(uint64_t offset, void* data, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pread(fd_, static_cast<char*>(data) + done, size - done,
                                    start_ + static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ThrowFileError(errno);
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    int fd_;
    off_t start_;
};

} // namespace

std::unique_ptr<OffsetReader> FileSource::offsetReader() {
    if (start_ < 0)
        return nullptr;
    const int fd = fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr; // no descriptor to spare: read on one thread
    return std::make_unique<DescriptorReader>(fd, start_);
}

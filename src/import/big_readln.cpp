#include "import/big_readln.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/errors.h"
#include "import/line_scan.h"

namespace {

const char* findByte(const char* begin, const char* end, char c) {
    return static_cast<const char*>(std::memchr(begin, c, static_cast<std::size_t>(end - begin)));
}

// Collects a whole line.
struct WholeLineSink {
    std::string& line;
    void take(const char* begin, const char* end) {
        AppendWithoutCr(line, begin, end, line.max_size());
    }
};

} // namespace

void BigReadln::openHandle(FileHandle file) {
    ahead_.stop();
    // Sequential read-ahead helps a multi-gigabyte file; a refusal changes nothing.
    (void)posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    file_ = std::move(file);
    pos_ = 0;
    size_ = kBlockSize;
}

void BigReadln::big_open(const std::string& path) {
    openHandle(FileHandle::openToRead(path));
}

void BigReadln::big_open_stdin() {
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowFileError(errno);
    openHandle(FileHandle(fd));
}

void BigReadln::big_close() {
    ahead_.stop();
    file_.close();
}

// The next block, whole unless the data ends in it. The first one starts the
// read-ahead, so that opening alone reads nothing.
void BigReadln::readBlock() {
    if (pos_ == 0)
        ahead_.start(file_);
    std::size_t got = 0;
    block_ = ahead_.next(kBlockSize, got);
    size_ = static_cast<int32_t>(got);
}

// Hands the bytes of the next line, without its line feed, to `sink` in one
// or more pieces, refilling the block after its last byte. False when not a
// single byte was left.
template <class Sink> bool BigReadln::streamLine(Sink& sink) {
    if (pos_ == 0) {
        readBlock();
        pos_ = 1;
    }
    if (pos_ > size_)
        return false;
    for (;;) {
        const char* start = block_ + (pos_ - 1);
        const char* dataEnd = block_ + size_;
        const char* lf = findByte(start, dataEnd, '\n');
        const char* end = lf != nullptr ? lf : dataEnd;
        sink.take(start, end);
        pos_ += static_cast<int32_t>(end - start) + (lf != nullptr ? 1 : 0);
        if (pos_ > kBlockSize) {
            readBlock();
            pos_ = 1;
        }
        if (lf != nullptr || pos_ > size_)
            return true;
    }
}

bool BigReadln::big_read_line() {
    big_line.clear();
    WholeLineSink sink{big_line};
    return streamLine(sink);
}

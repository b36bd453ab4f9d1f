#include "import/big_readln.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "main/errors.h"

namespace {

const char* findByte(const char* begin, const char* end, char c) {
    return static_cast<const char*>(std::memchr(begin, c, static_cast<std::size_t>(end - begin)));
}

// Appends [begin, end) without its carriage returns to `out`, until `out`
// holds `limit` characters. Returns the first byte not looked at.
const char* appendWithoutCr(std::string& out, const char* begin, const char* end,
                            std::size_t limit) {
    while (begin < end && out.size() < limit) {
        if (*begin == '\r') {
            ++begin;
            continue;
        }
        const char* cr = findByte(begin, end, '\r');
        const char* runEnd = cr != nullptr ? cr : end;
        const std::size_t n =
            std::min(static_cast<std::size_t>(runEnd - begin), limit - out.size());
        out.append(begin, n);
        begin += n;
    }
    return begin;
}

// Collects a whole line.
struct WholeLineSink {
    std::string& line;
    void take(const char* begin, const char* end) {
        appendWithoutCr(line, begin, end, line.max_size());
    }
};

// Keeps only the text after the first comma, up to `keep` characters; the
// bytes before the comma and beyond the cut are passed over unstored.
struct SplitSink {
    std::string& tail;
    std::size_t keep;
    bool hasComma = false;
    void take(const char* begin, const char* end) {
        if (!hasComma) {
            const char* comma = findByte(begin, end, ',');
            if (comma == nullptr)
                return;
            hasComma = true;
            begin = comma + 1;
        }
        appendWithoutCr(tail, begin, end, keep);
    }
};

} // namespace

BigReadln::BigReadln() : buf_(std::make_unique<char[]>(kBlockSize)) {}

void BigReadln::openHandle(FileHandle file) {
    // Sequential read-ahead helps a multi-gigabyte file; a refusal changes nothing.
    (void)posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    file_ = std::move(file);
    pos_ = 0;
    size_ = kBlockSize;
}

void BigReadln::big_open(const std::string& path) {
    openHandle(FileHandle::open(path, O_RDWR));
}

void BigReadln::big_open_stdin() {
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowFileError(errno);
    openHandle(FileHandle(fd));
}

void BigReadln::big_close() {
    file_.close();
}

// Fills the block as far as the data goes: a pipe may deliver a block in
// several pieces, and only the end of the data may make a block short.
void BigReadln::readBlock() {
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(kBlockSize)) {
        const std::size_t n = file_.readSome(buf_.get() + got, kBlockSize - got);
        if (n == 0)
            break;
        got += n;
    }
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
        const char* start = buf_.get() + (pos_ - 1);
        const char* dataEnd = buf_.get() + size_;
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

// The common case of big_read_split: the line ends inside the block, short of
// its last byte (consuming that byte reads the next block over the bytes a
// view would point to). False when the line does not qualify; nothing is
// consumed then.
bool BigReadln::splitWithinBlock(std::size_t keep, LineSplit& out) {
    const char* block = buf_.get();
    const char* start = block + (pos_ - 1);
    const char* lf = findByte(start, block + size_, '\n');
    if (lf == nullptr || lf == block + kBlockSize - 1)
        return false;
    const char* end = lf;
    while (end > start && end[-1] == '\r')
        --end;
    const char* comma = findByte(start, end, ',');
    out.hasComma = comma != nullptr;
    out.tail = {};
    if (comma != nullptr) {
        const char* tail = comma + 1;
        const std::size_t n = std::min(keep, static_cast<std::size_t>(end - tail));
        if (findByte(tail, tail + n, '\r') == nullptr) {
            out.tail = {tail, n};
        } else {
            scratch_.clear();
            appendWithoutCr(scratch_, tail, end, keep);
            out.tail = scratch_;
        }
    }
    pos_ = static_cast<int32_t>(lf - block) + 2;
    return true;
}

bool BigReadln::big_read_split(std::size_t keep, LineSplit& out) {
    if (pos_ == 0) {
        readBlock();
        pos_ = 1;
    }
    if (pos_ <= size_ && splitWithinBlock(keep, out))
        return true;
    scratch_.clear();
    SplitSink sink{scratch_, keep};
    out = {};
    if (!streamLine(sink))
        return false;
    out.hasComma = sink.hasComma;
    out.tail = scratch_;
    return true;
}

#include "import/big_readln.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/line_scan.h"
#include "main/errors.h"

namespace {

const char* findByte(const char* begin, const char* end, char c) {
    return static_cast<const char*>(std::memchr(begin, c, static_cast<std::size_t>(end - begin)));
}

// Appends [begin, end) without its carriage returns to `out`, until `out`
// holds `limit` characters.
void appendWithoutCr(std::string& out, const char* begin, const char* end, std::size_t limit) {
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

void BigReadln::openHandle(FileHandle file) {
    ahead_.stop();
    // Sequential read-ahead helps a multi-gigabyte file; a refusal changes nothing.
    (void)posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    file_ = std::move(file);
    pos_ = 0;
    size_ = kBlockSize;
}

// Read and write access, as the import has always opened its file, so that
// a file that may not be written is refused. A named pipe is the exception:
// holding its writing end would keep its data from ever ending.
void BigReadln::big_open(const std::string& path) {
    struct stat st {};
    const bool pipe = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    openHandle(FileHandle::open(path, pipe ? O_RDONLY : O_RDWR));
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

// The common case of big_read_split, in one pass over the line: it ends
// inside the block, short of the block's last byte (consuming that byte reads
// the next block over the bytes a view would point to), and holds no carriage
// return but perhaps one right before its line feed. False when the line does
// not qualify; nothing is consumed then.
bool BigReadln::splitWithinBlock(std::size_t keep, LineSplit& out) {
    const char* block = block_;
    const char* start = block + (pos_ - 1);
    const LineScan scan =
        ScanLine(start, static_cast<std::size_t>(size_ - pos_ + 1), out.commas, LineSplit::kCommas);
    if (scan.lineFeed == kNoOffset || start + scan.lineFeed == block + kBlockSize - 1)
        return false;
    const bool crlf = scan.carriageReturn + 1 == scan.lineFeed;
    if (scan.carriageReturn != kNoOffset && !crlf)
        return false;
    const std::size_t lineEnd = crlf ? scan.carriageReturn : scan.lineFeed;
    out.hasComma = scan.firstComma != kNoOffset;
    out.tail = {};
    out.commaCount = 0;
    if (out.hasComma) {
        const std::size_t tailStart = scan.firstComma + 1;
        const std::size_t tailLength = std::min(keep, lineEnd - tailStart);
        out.tail = {start + tailStart, tailLength};
        // Commas beyond the cut do not count.
        std::size_t count = scan.commas;
        while (count > 0 && out.commas[count - 1] >= tailLength)
            --count;
        out.commaCount = count;
    }
    pos_ += static_cast<int32_t>(scan.lineFeed) + 1;
    return true;
}

bool BigReadln::big_read_split(std::size_t keep, LineSplit& out) {
    if (pos_ == 0) {
        readBlock();
        pos_ = 1;
    }
    if (pos_ <= size_ && splitWithinBlock(keep, out))
        return true;
    // Lines across a block edge, or with carriage returns inside: gathered in
    // scratch_, which never holds more than `keep` bytes.
    scratch_.clear();
    SplitSink sink{scratch_, keep};
    out = {};
    if (!streamLine(sink))
        return false;
    out.hasComma = sink.hasComma;
    const std::size_t length = scratch_.size();
    out.commaCount = FindCommas(scratch_.data(), length, out.commas, LineSplit::kCommas);
    // Readable bytes after the tail, as a block has them.
    scratch_.append(LineSplit::kReadableAfterTail, '\0');
    out.tail = {scratch_.data(), length};
    return true;
}

#include "import/csv_chunk.h"

#include <algorithm>
#include <cstring>

#include "import/line_scan.h"

namespace {

// Room after the chunk's bytes for scans that read whole 64-byte pieces.
constexpr std::size_t kSlack = 64;
// Lines up to this long are split in one pass over their bytes; the archive's
// are about a fiftieth of it. Longer ones are gathered piece by piece.
constexpr std::size_t kOnePassLine = 4096;
static_assert(kOnePassLine < 65536 && kCsvTailLength < 65536, "offsets in a line are 16-bit");

} // namespace

void PartialLine::take(const char* begin, const char* end) {
    if (begin == end)
        return;
    started_ = true;
    if (!hasComma_) {
        const auto* comma = static_cast<const char*>(
            std::memchr(begin, ',', static_cast<std::size_t>(end - begin)));
        if (comma == nullptr)
            return;
        hasComma_ = true;
        begin = comma + 1;
    }
    AppendWithoutCr(tail_, begin, end, kCsvTailLength);
}

void PartialLine::splitInto(std::string& storage, LineSplit& out) const {
    storage.assign(tail_);
    const std::size_t length = storage.size();
    out.hasComma = hasComma_;
    out.commaCount = FindCommas(storage.data(), length, out.commas, LineSplit::kCommas);
    // Readable bytes after the tail, as a chunk has them.
    storage.append(LineSplit::kReadableAfterTail, '\0');
    out.tail = {storage.data(), length};
}

CsvChunk::CsvChunk(std::size_t size)
    : size_(size), bytes_(std::make_unique_for_overwrite<char[]>(size + kSlack)) {}

// Fills the chunk as far as the data goes; a pipe may deliver it in many
// pieces, and only the end of the data (or a failed read) leaves it short.
void CsvChunk::read(FileHandle& file, const CsvChunk* previous) {
    filled_ = 0;
    failure_ = nullptr;
    try {
        while (filled_ < size_) {
            const std::size_t n = file.readSome(bytes_.get() + filled_, size_ - filled_);
            if (n == 0)
                break;
            filled_ += n;
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    last_ = filled_ < size_;
    stage_ = Stage::FirstLine;
    carriedIn_ = previous != nullptr ? previous->carriedOut_ : PartialLine();
    const char* begin = bytes_.get();
    const char* end = begin + filled_;
    const auto* first = static_cast<const char*>(std::memchr(begin, '\n', filled_));
    if (first == nullptr) {
        // The whole chunk is the middle of a line.
        firstLineFeed_ = lastLineFeed_ = filled_;
        carriedOut_ = carriedIn_;
        carriedOut_.take(begin, end);
        return;
    }
    firstLineFeed_ = static_cast<std::size_t>(first - begin);
    lastLineFeed_ =
        static_cast<std::size_t>(static_cast<const char*>(memrchr(begin, '\n', filled_)) - begin);
    carriedOut_ = PartialLine();
    carriedOut_.take(begin + lastLineFeed_ + 1, end);
}

bool CsvChunk::nextLine() {
    if (stage_ == Stage::FirstLine && firstLineFeed_ < filled_) {
        // The line the chunk before left unfinished ends here.
        PartialLine first = carriedIn_;
        first.take(bytes_.get(), bytes_.get() + firstLineFeed_);
        first.splitInto(storage_, split_);
        next_ = firstLineFeed_ + 1;
        stage_ = Stage::MoreLines;
        return true;
    }
    if (stage_ == Stage::MoreLines && next_ <= lastLineFeed_) {
        next_ = splitLine(next_);
        return true;
    }
    if (stage_ == Stage::Done)
        return false;
    stage_ = Stage::Done;
    if (failure_)
        std::rethrow_exception(failure_);
    if (last_ && carriedOut_.started()) {
        carriedOut_.splitInto(storage_, split_);
        return true;
    }
    return false;
}

// The common line is split in one pass over its bytes: it is not too long and
// holds no carriage return but perhaps one right before its line feed.
std::size_t CsvChunk::splitLine(std::size_t pos) {
    const char* start = bytes_.get() + pos;
    const std::size_t rest = lastLineFeed_ + 1 - pos;
    const LineScan scan =
        ScanLine(start, std::min(rest, kOnePassLine), split_.commas, LineSplit::kCommas);
    const bool crlf = scan.carriageReturn != kNoOffset && scan.carriageReturn + 1 == scan.lineFeed;
    if (scan.lineFeed != kNoOffset && (scan.carriageReturn == kNoOffset || crlf)) {
        const std::size_t lineEnd = crlf ? scan.carriageReturn : scan.lineFeed;
        split_.hasComma = scan.firstComma != kNoOffset;
        split_.tail = {};
        split_.commaCount = 0;
        if (split_.hasComma) {
            const std::size_t tailStart = scan.firstComma + 1;
            const std::size_t tailLength = std::min(kCsvTailLength, lineEnd - tailStart);
            split_.tail = {start + tailStart, tailLength};
            // Commas beyond the cut do not count.
            std::size_t count = scan.commas;
            while (count > 0 && split_.commas[count - 1] >= tailLength)
                --count;
            split_.commaCount = count;
        }
        return pos + scan.lineFeed + 1;
    }
    // Long lines, or carriage returns inside: gathered piece by piece.
    const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', rest));
    PartialLine line;
    line.take(start, lineFeed);
    line.splitInto(storage_, split_);
    return pos + static_cast<std::size_t>(lineFeed - start) + 1;
}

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

// Fills the chunk as far as the data goes: only the end of the data (or a
// failed read) leaves it short.
void CsvChunk::read(ByteSource& source) {
    filled_ = ReadAsFarAsItGoes(source, bytes_.get(), size_, failure_);
    findLineFeeds();
}

void CsvChunk::readAt(OffsetReader& reader, uint64_t offset) {
    failure_ = nullptr;
    try {
        filled_ = reader.readAt(offset, bytes_.get(), size_);
    } catch (...) {
        failure_ = std::current_exception();
        // A read one after another would have handed out the bytes before
        // the failing place first: the longest start that can be read.
        std::size_t readable = 0;
        std::size_t unreadable = size_;
        while (unreadable - readable > 1) {
            const std::size_t middle = readable + (unreadable - readable) / 2;
            try {
                if (reader.readAt(offset, bytes_.get(), middle) < middle)
                    unreadable = middle; // the data ends before: as good as a failure here
                else
                    readable = middle;
            } catch (...) {
                unreadable = middle;
            }
        }
        filled_ = readable > 0 ? reader.readAt(offset, bytes_.get(), readable) : 0;
    }
    findLineFeeds();
}

void CsvChunk::findLineFeeds() {
    last_ = filled_ < size_;
    stage_ = Stage::Start;
    // Most archives hold none; their lines are then scanned for two kinds
    // of byte instead of three.
    anyCarriageReturn_ = std::memchr(bytes_.get(), '\r', filled_) != nullptr;
    const char* begin = bytes_.get();
    const char* end = begin + filled_;
    carriedOut_ = PartialLine();
    const auto* first = static_cast<const char*>(std::memchr(begin, '\n', filled_));
    if (first == nullptr) {
        // The whole chunk is the middle of a line.
        firstLineFeed_ = lastLineFeed_ = filled_;
        return;
    }
    firstLineFeed_ = static_cast<std::size_t>(first - begin);
    lastLineFeed_ =
        static_cast<std::size_t>(static_cast<const char*>(memrchr(begin, '\n', filled_)) - begin);
    carriedOut_.take(begin + lastLineFeed_ + 1, end);
}

const LineSplit* CsvChunk::firstLine(PartialLine& carried) {
    const char* begin = bytes_.get();
    if (firstLineFeed_ == filled_) {
        carried.take(begin, begin + filled_);
        // The data ends in the line the chunks before began: its last line,
        // unless a failed read cut it.
        if (!last_ || failure_ || !carried.started())
            return nullptr;
        carried.splitInto(firstStorage_, firstSplit_);
        carried = PartialLine();
        return &firstSplit_;
    }
    carried.take(begin, begin + firstLineFeed_);
    carried.splitInto(firstStorage_, firstSplit_);
    carried = carriedOut_;
    return &firstSplit_;
}

bool CsvChunk::nextLine() {
    const bool anyLineFeed = firstLineFeed_ < filled_;
    if (stage_ == Stage::Start) {
        stage_ = Stage::MoreLines;
        next_ = firstLineFeed_ + 1;
        if (anyLineFeed && next_ <= lastLineFeed_)
            seek(next_);
    }
    if (stage_ == Stage::MoreLines && anyLineFeed && next_ <= lastLineFeed_) {
        next_ = splitLine(next_);
        return true;
    }
    if (stage_ == Stage::Done)
        return false;
    stage_ = Stage::Done;
    if (failure_)
        std::rethrow_exception(failure_);
    // The data's last line, where it starts after a line feed of this chunk.
    if (last_ && anyLineFeed && carriedOut_.started()) {
        carriedOut_.splitInto(storage_, split_);
        return true;
    }
    return false;
}

template <bool kCarriageReturns> inline void CsvChunk::loadWord() {
    const WordClasses<kCarriageReturns> c(bytes_.get() + wordStart_);
    // The buffer past the data holds no line.
    const uint64_t inData =
        filled_ - wordStart_ >= 64 ? ~uint64_t{0} : (uint64_t{1} << (filled_ - wordStart_)) - 1;
    lineFeedBits_ = c.lineFeeds & inData;
    commaBits_ = c.commas & inData;
    carriageReturnBits_ = c.carriageReturns & inData;
}

void CsvChunk::seek(std::size_t pos) {
    wordStart_ = pos / 64 * 64;
    if (anyCarriageReturn_)
        loadWord<true>();
    else
        loadWord<false>();
    const uint64_t fromPos = ~uint64_t{0} << (pos % 64);
    lineFeedBits_ &= fromPos;
    commaBits_ &= fromPos;
    carriageReturnBits_ &= fromPos;
}

void CsvChunk::splitGathered(std::size_t pos, std::size_t lineFeed) {
    PartialLine line;
    line.take(bytes_.get() + pos, bytes_.get() + lineFeed);
    line.splitInto(storage_, split_);
}

std::size_t CsvChunk::splitLine(std::size_t pos) {
    return anyCarriageReturn_ ? splitLineScanning<true>(pos) : splitLineScanning<false>(pos);
}

// The common line is split as the scan passes over its bytes: it is not too
// long and holds no carriage return but perhaps one right before its line
// feed. Its commas are picked off the scan's bits word by word.
template <bool kCarriageReturns> std::size_t CsvChunk::splitLineScanning(std::size_t pos) {
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t firstComma = kNone;
    std::size_t carriageReturn = kNone;
    std::size_t tailStart = 0;
    std::size_t count = 0;
    for (;;) {
        const uint64_t lf = lineFeedBits_;
        const uint64_t lowest = lf & -lf;
        // Only what stands before the line feed belongs to the line.
        const uint64_t inLine = lf == 0 ? ~uint64_t{0} : lowest - 1;
        if constexpr (kCarriageReturns) {
            const uint64_t cr = carriageReturnBits_ & inLine;
            if (cr != 0 && carriageReturn == kNone)
                carriageReturn = wordStart_ + static_cast<unsigned>(__builtin_ctzll(cr));
        }
        uint64_t comma = commaBits_ & inLine;
        if (comma != 0 && firstComma == kNone) {
            firstComma = wordStart_ + static_cast<unsigned>(__builtin_ctzll(comma));
            tailStart = firstComma + 1;
            comma &= comma - 1;
        }
        for (; comma != 0 && count < LineSplit::kCommas; comma &= comma - 1)
            split_.commas[count++] = static_cast<uint16_t>(
                wordStart_ + static_cast<unsigned>(__builtin_ctzll(comma)) - tailStart);
        if (lf != 0) {
            const std::size_t lineFeed = wordStart_ + static_cast<unsigned>(__builtin_ctzll(lf));
            // The bits up to the line feed are this line's.
            const uint64_t after = ~(inLine | lowest);
            lineFeedBits_ &= after;
            commaBits_ &= after;
            carriageReturnBits_ &= after;
            const bool crlf = carriageReturn != kNone && carriageReturn + 1 == lineFeed;
            if (carriageReturn != kNone && !crlf) {
                splitGathered(pos, lineFeed); // carriage returns inside
                return lineFeed + 1;
            }
            const std::size_t lineEnd = crlf ? carriageReturn : lineFeed;
            split_.hasComma = firstComma != kNone;
            split_.tail = {};
            split_.commaCount = 0;
            if (split_.hasComma) {
                const std::size_t tailLength = std::min(kCsvTailLength, lineEnd - tailStart);
                split_.tail = {bytes_.get() + tailStart, tailLength};
                // Commas beyond the cut do not count.
                while (count > 0 && split_.commas[count - 1] >= tailLength)
                    --count;
                split_.commaCount = count;
            }
            return lineFeed + 1;
        }
        wordStart_ += 64;
        if (wordStart_ - pos >= kOnePassLine) {
            // A long line: gathered piece by piece, the scan moved past it.
            const auto* lineFeed = static_cast<const char*>(
                std::memchr(bytes_.get() + wordStart_, '\n', lastLineFeed_ + 1 - wordStart_));
            const auto end = static_cast<std::size_t>(lineFeed - bytes_.get());
            splitGathered(pos, end);
            seek(end + 1);
            return end + 1;
        }
        loadWord<kCarriageReturns>();
    }
}

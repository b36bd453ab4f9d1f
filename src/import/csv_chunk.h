#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "input/byte_source.h"

// Only this much of a line after its first comma is ever looked at.
inline constexpr std::size_t kCsvTailLength = 999;

// A line split at its first comma, as the importer needs it: `tail` is the
// text after that comma, carriage returns removed, cut to kCsvTailLength, and
// `commas` the offsets in `tail` of its first commas (at most kCommas, enough
// for 13 fields). The tail points into the reader's own storage and stays
// valid until the next line.
struct LineSplit {
    static constexpr std::size_t kCommas = 12;
    // At least this many bytes after the end of `tail` may be read (their
    // contents do not matter), so that short fields can be loaded whole.
    static constexpr std::size_t kReadableAfterTail = 16;
    bool hasComma = false;
    std::string_view tail;
    std::size_t commaCount = 0;
    uint16_t commas[kCommas] = {};
};

// What the importer keeps of a line while its bytes arrive in pieces: whether
// there was any byte at all, whether a comma has come, and the text after the
// first comma without its carriage returns, cut to kCsvTailLength. So a line
// of any length takes at most that much memory.
class PartialLine {
public:
    void take(const char* begin, const char* end);
    bool started() const { return started_; }
    // The line as a split; `storage` holds the tail the split points to.
    void splitInto(std::string& storage, LineSplit& out) const;

private:
    bool started_ = false;
    bool hasComma_ = false;
    std::string tail_;
};

// One piece of a CSV file read whole (`size` bytes, fewer only where the data
// ends), and the lines that end in it. Chunks can be read and split on
// several threads at once, each on its own: every line feed ends a line,
// carriage returns vanish wherever they stand, and the bytes after the last
// line feed of the data make a last line. Only a chunk's first line, which
// the chunks before it began, waits for them: the thread that hands the
// chunks on in order completes it (firstLine).
class CsvChunk {
public:
    explicit CsvChunk(std::size_t size);

    // Reads the next chunk of `source`, which chunks are read from one after
    // another. A failed read is kept for nextLine: the bytes before it count.
    void read(ByteSource& source);
    // Reads the chunk `offset` bytes after the data's start through `reader`,
    // at the same time as other chunks of the same data. A failed read is kept
    // as by read: the bytes that can be read before it count.
    void readAt(OffsetReader& reader, uint64_t offset);
    // True when the data ended in this chunk, or a read failed.
    bool last() const { return last_; }

    // In the order of the chunks: the chunk's first line, the line `carried`
    // began (what the chunks before left unfinished) completed by the bytes
    // up to the chunk's first line feed, or by all of them where the data
    // ends in the chunk without one. nullptr where no line ends in the chunk.
    // `carried` becomes the line the chunk leaves unfinished. The split is
    // valid until the next call; nextLine may be called before or after.
    const LineSplit* firstLine(PartialLine& carried);

    // Moves to the chunk's next line after its first: each line that ends in
    // the chunk, in order, then the data's last line if it starts in the
    // chunk and ends without a line feed. False when there is none left.
    // After the last line, rethrows the read failure, if any: the
    // unfinished line it cut is lost.
    bool nextLine();
    // The line nextLine moved to; valid until the next call.
    const LineSplit& line() const { return split_; }

private:
    enum class Stage { Start, MoreLines, Done };

    // After the bytes have been read: where the lines end.
    void findLineFeeds();

    // Splits the complete line at `pos` (up to lastLineFeed_), where the
    // scan stands, into split_; returns the position after its line feed.
    std::size_t splitLine(std::size_t pos);
    template <bool kCarriageReturns> std::size_t splitLineScanning(std::size_t pos);
    // Gathers the line [pos, lineFeed) piece by piece into split_.
    void splitGathered(std::size_t pos, std::size_t lineFeed);
    // Moves the scan to `pos`, at any place.
    void seek(std::size_t pos);
    // Classifies the 64 bytes at wordStart_ (none past the data).
    template <bool kCarriageReturns> void loadWord();

    std::size_t size_;
    std::unique_ptr<char[]> bytes_; // size_ bytes and some to scan past
    std::size_t filled_ = 0;
    bool last_ = false;
    std::exception_ptr failure_;    // the read after filled_ bytes failed
    PartialLine carriedOut_;        // the line this chunk leaves unfinished, if a line ends in it
    std::size_t firstLineFeed_ = 0; // positions in bytes_; equal to filled_: none
    std::size_t lastLineFeed_ = 0;
    bool anyCarriageReturn_ = false;
    Stage stage_ = Stage::Done;
    std::size_t next_ = 0; // where the next line starts, in stage MoreLines
    // The scan over the lines: the 64-byte word at wordStart_, with the bits
    // of the bytes before next_ cleared. Each byte is classified once.
    std::size_t wordStart_ = 0;
    uint64_t lineFeedBits_ = 0;
    uint64_t commaBits_ = 0;
    uint64_t carriageReturnBits_ = 0;
    LineSplit split_;
    std::string storage_; // the tail of a line gathered from pieces
    LineSplit firstSplit_;
    std::string firstStorage_;
};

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
// ends), and the lines that end in it. Chunks are read one after another, each
// taking over the line the one before left unfinished, so that their lines
// can then be split on several threads at once, each chunk on its own: every
// line feed ends a line, carriage returns vanish wherever they stand, and
// the bytes after the last line feed of the data make a last line.
class CsvChunk {
public:
    explicit CsvChunk(std::size_t size);

    // Reads the chunk of `source` that follows `previous` (nullptr: the first).
    // `previous` must not change meanwhile; it may be split at the same time.
    // A failed read is kept for nextLine: the bytes before it count.
    void read(ByteSource& source, const CsvChunk* previous);
    // True when the data ended in this chunk, or a read failed.
    bool last() const { return last_; }

    // Moves to the chunk's next line: each line that ends in the chunk, in
    // order, then the data's last line if it ends without a line feed. False
    // when there is none left. After the last line, rethrows the read
    // failure, if any: the unfinished line it cut is lost.
    bool nextLine();
    // The line nextLine moved to; valid until the next call.
    const LineSplit& line() const { return split_; }

private:
    enum class Stage { FirstLine, MoreLines, Done };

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
    PartialLine carriedIn_;         // the line that the chunk before left unfinished
    PartialLine carriedOut_;        // the line this chunk leaves unfinished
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
};

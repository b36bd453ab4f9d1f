#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "import/read_ahead.h"
#include "main/file_handle.h"

// A line split at its first comma, as the importer needs it: `tail` is the
// text after that comma, carriage returns removed, cut to the length asked
// for, and `commas` the offsets in `tail` of its first commas (at most
// kCommas, enough for 13 fields). The tail points into the reader's own
// storage and stays valid until the next read.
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

// Reads a large text file line by line through 16384-byte blocks, which are
// pieces of the chunks a helper thread reads ahead (ReadAhead).
// Only a line feed ends a line; carriage returns vanish wherever they stand.
// Blocks are requested whole; the next block is read as soon as the last byte
// of the buffer has been consumed, even when that byte ended a line, so that
// big_eof (position beyond the bytes of the last block) becomes true right
// after the last line. Memory use is the block plus the current line (or,
// for big_read_split, plus the part of the line that is kept).
class BigReadln {
public:
    static constexpr int kBlockSize = 16384;
    static_assert(ReadAhead::kChunkSize % kBlockSize == 0 && ReadAhead::kSlack >= 64,
                  "blocks are whole pieces of the read-ahead's chunks, with room to scan past");

    // Opens an existing file, for reading and writing as the import always
    // has (a named pipe for reading only). Fails with "File not found",
    // "File access denied", ...
    void big_open(const std::string& path);
    // Reads standard input instead of a file (through a duplicate, so closing
    // the reader leaves descriptor 0 alone).
    void big_open_stdin();

    // Next line into big_line. Returns false, with big_line empty, when the
    // data ended before a single byte of a new line: an empty file gives no
    // line at all. Read errors throw AppError.
    bool big_read_line();

    // As big_read_line, but instead of the whole line only what follows the
    // first comma, cut to `keep` characters (below 65536), with the commas in
    // it; big_line is left alone. Memory stays bounded however long the line is.
    bool big_read_split(std::size_t keep, LineSplit& out);

    bool big_eof() const { return pos_ > size_; }
    // Closes the file, reporting a failure.
    void big_close();
    // Closes the file if open; never throws (for clean-up after an error).
    void big_close_quietly() noexcept {
        ahead_.stop();
        file_ = FileHandle();
    }

    std::string big_line; // the current line, without its line end

private:
    void openHandle(FileHandle file);
    void readBlock();
    bool splitWithinBlock(std::size_t keep, LineSplit& out);
    template <class Sink> bool streamLine(Sink& sink);

    FileHandle file_;
    ReadAhead ahead_;             // stops before file_ closes
    const char* block_ = nullptr; // the current block, within the read-ahead's chunk
    int32_t pos_ = 0;             // 1-based position of the next byte; 0: no block read yet
    int32_t size_ = kBlockSize;   // bytes the last block read delivered
    std::string scratch_;         // a split tail that could not be viewed in place
};

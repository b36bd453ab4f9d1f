#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/file_handle.h"
#include "input/read_ahead.h"

// Reads a large text file line by line through 16384-byte blocks, which are
// pieces of the chunks a helper thread reads ahead (ReadAhead).
// Only a line feed ends a line; carriage returns vanish wherever they stand.
// Blocks are requested whole; the next block is read as soon as the last byte
// of the buffer has been consumed, even when that byte ended a line, so that
// big_eof (position beyond the bytes of the last block) becomes true right
// after the last line. Memory use is the block plus the current line.
class BigReadln {
public:
    static constexpr int kBlockSize = 16384;
    static_assert(ReadAhead::kChunkSize % kBlockSize == 0,
                  "blocks are whole pieces of the read-ahead's chunks");

    // Opens an existing file (or named pipe) read-only. Fails with "File not
    // found", "File access denied" (also for a folder), ...
    void big_open(const std::string& path);
    // Reads standard input instead of a file (through a duplicate, so closing
    // the reader leaves descriptor 0 alone).
    void big_open_stdin();

    // Next line into big_line. Returns false, with big_line empty, when the
    // data ended before a single byte of a new line: an empty file gives no
    // line at all. Read errors throw AppError.
    bool big_read_line();

    bool big_eof() const { return pos_ > size_; }
    // Closes the file, reporting a failure.
    void big_close();
    // Closes the file if open; never throws (for clean-up after an error).
    void big_close_quietly() noexcept {
        ahead_.stop();
        file_ = FileHandle();
    }

    // The open file, for a caller that reads it in its own way from the
    // start, before any line has been read here.
    FileHandle& big_file() { return file_; }
    const FileHandle& big_file() const { return file_; }

    std::string big_line; // the current line, without its line end

private:
    void openHandle(FileHandle file);
    void readBlock();
    template <class Sink> bool streamLine(Sink& sink);

    FileHandle file_;
    ReadAhead ahead_;             // stops before file_ closes
    const char* block_ = nullptr; // the current block, within the read-ahead's chunk
    int32_t pos_ = 0;             // 1-based position of the next byte; 0: no block read yet
    int32_t size_ = kBlockSize;   // bytes the last block read delivered
};

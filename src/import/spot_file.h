#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/file_handle.h"

// A locator as stored in a record: a length byte and 6 character bytes, of
// which only the first `length` count (a length above 6 reads as 6).
struct SpotLocator {
    uint8_t length;
    char chars[6];

    std::string_view text() const { return {chars, length > 6 ? 6u : length}; }
};

// One spot, 19 bytes, identical in memory and in the record file.
struct SpotRecord {
    int8_t hour; // UTC hour 0..23
    int8_t day;  // day of month 1..31
    SpotLocator rxLoc;
    int8_t snr; // dB, low 8 bits of the archive value
    SpotLocator txLoc;
    int8_t txDbm; // dBm, low 8 bits
    int8_t band;  // whole MHz, low 8 bits
};

inline constexpr std::size_t SPOT_RECORD_SIZE = 19;
static_assert(sizeof(SpotRecord) == SPOT_RECORD_SIZE, "records are 19 bytes with no gaps");
static_assert(alignof(SpotRecord) == 1);

inline constexpr const char* kSpotFileName = "spotlane.dat";

// Appends records to a freshly created record file (CreateSpotFile,
// WriteSpotRecord, CloseSpotFile). Records are collected in a block and
// written in large transfers; whatever has been handed to write() is in the
// file once flush(), close() or the destructor has run, so an error raised
// later never loses the records before it.
class SpotFileWriter {
public:
    // Creates the file or empties an existing one. Fails with the file message.
    static SpotFileWriter create(const std::string& path);

    SpotFileWriter(SpotFileWriter&&) noexcept = default;
    SpotFileWriter& operator=(SpotFileWriter&&) = delete;
    ~SpotFileWriter(); // flushes what it can, never throws

    void write(const SpotRecord& record);
    // Hands the pending records to the system. A short write leaves only whole
    // records in the file and fails with "Disk full".
    void flush();
    // Flushes and closes, reporting any failure.
    void close();

    uint64_t recordsWritten() const { return written_ + pending_.size() / SPOT_RECORD_SIZE; }

private:
    explicit SpotFileWriter(FileHandle file);
    void flushQuietly() noexcept;

    FileHandle file_;
    uint64_t written_ = 0;
    std::vector<char> pending_;
};

// Reads a record file from the front (OpenSpotFile, ReadSpotRecord,
// SpotFileAtEnd, CloseSpotFile), in large blocks; positions are 64-bit, so
// files past 4 GiB read like any other.
class SpotFileReader {
public:
    // Opens an existing file for reading and writing (the record file is never
    // created here). Fails with "File not found", "File access denied", ...
    static SpotFileReader open(const std::string& path);

    SpotFileReader(SpotFileReader&&) noexcept = default;
    SpotFileReader& operator=(SpotFileReader&&) noexcept = default;

    // Reads the next record; "Read beyond end of file" when fewer than 19
    // bytes remain.
    void read(SpotRecord& record);
    // The next run of whole records, at least one, straight from the block
    // buffer; valid until the next call. Fails as read() when not one whole
    // record remains.
    std::pair<const SpotRecord*, std::size_t> readBatch();
    // True when every byte of the file has been consumed (a partial last
    // record does not count as consumed).
    bool atEnd() const { return position_ >= fileSize_; }
    void close() { file_.close(); }

    uint64_t position() const { return position_; }
    uint64_t fileSize() const { return fileSize_; }

private:
    SpotFileReader(FileHandle file, uint64_t size);
    void refill();

    FileHandle file_;
    uint64_t fileSize_ = 0;
    uint64_t position_ = 0;         // bytes handed out as records
    std::vector<SpotRecord> block_; // filled as raw bytes
    std::size_t blockStart_ = 0;    // next unread byte in block_
    std::size_t blockEnd_ = 0;      // bytes valid in block_
};

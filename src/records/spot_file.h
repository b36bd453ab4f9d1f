#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_handle.h"
#include "core/worker_thread.h"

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
// WriteSpotRecord, CloseSpotFile). Records are collected in blocks; a full
// block is written by a helper thread while the next one fills, so the
// system's copying overlaps the caller's work. Whatever has been handed to
// write() is in the file once flush(), close() or the destructor has run, so
// an error raised later never loses the records before it. After a failed
// write nothing more is written: the file holds whole records, in order, up to
// the failure. The caller is never more than one block past the last record
// in the file: every few thousand records the writer checks on the helper,
// waits for it when it lags that far behind, and reports its failure then,
// so that the caller stops converting soon after a failed write.
class SpotFileWriter {
public:
    // Creates the file or empties an existing one, holding an exclusive lock
    // on it until the writer is closed or destroyed. Fails with the file
    // message, or "File is in use by another command" (and empties nothing)
    // while another command reads or writes it. An old file replaced rather
    // than emptied (FileHandle::createReplacing) is freed a little with
    // each block written, by the thread that writes it, and the rest when
    // the writer is closed: freed all at once it could hold up the first
    // records for the time its space takes to free.
    static SpotFileWriter create(const std::string& path);

    SpotFileWriter(SpotFileWriter&&) noexcept;
    SpotFileWriter& operator=(SpotFileWriter&&) = delete;
    ~SpotFileWriter(); // flushes what it can, never throws

    void write(const SpotRecord& record) {
        slot() = record;
        append();
    }
    void write(const SpotRecord* records, std::size_t count);
    // The place of the next record, to be filled in and then added by
    // append(), for a caller that builds the record right there. It stays
    // readable after append() until the next record after it is appended.
    SpotRecord& slot() { return fill_[filled_]; }
    // The record appended last, where it was built or copied to; for a
    // caller whose append() or write() has just failed.
    const SpotRecord& lastAppended() const {
        return filled_ > 0 ? fill_[filled_ - 1] : spare_[kBlockRecords - 1];
    }
    // Fails with the helper's write failure, if there was one (see above).
    void append() {
        if (++filled_ == checkAt_)
            checkPoint();
    }
    // Writes every pending record. A short write leaves only whole records in
    // the file and fails with "Disk full"; a failure of an earlier block
    // written in the background is reported here too.
    void flush();
    // True once a write has failed: nothing more reaches the file.
    bool failed() const { return failed_; }
    // Records in the file so far: every record handed over, once flush()
    // has succeeded.
    uint64_t written() const { return written_; }
    // Flushes and closes, reporting any failure.
    void close();
    // Flushes, then cuts the file back to its first `records` records (all
    // of them where it holds no more), and reads the last of these back;
    // nothing where none is left. A failure throws the file's message.
    std::optional<SpotRecord> cutBackTo(uint64_t records);

private:
    // Records per block: about 1.2 MB, a whole number of records.
    static constexpr std::size_t kBlockRecords = 65536;
    // Records per write of the helper, and between the caller's checks.
    static constexpr std::size_t kPieceRecords = 8192;
    static_assert(kBlockRecords % kPieceRecords == 0);
    // backgroundWritten_ once the helper's block has failed.
    static constexpr std::size_t kBackgroundFailed = SIZE_MAX;

    explicit SpotFileWriter(FileHandle file);
    void checkPoint();
    void handOver();
    // Waits until the helper has written `records` of its block; rethrows
    // its failure.
    void awaitBackground(std::size_t records);
    void waitForBackground();
    // Writes `count` records, in pieces; the helper publishes its progress.
    void writeBlock(const SpotRecord* records, std::size_t count, bool inBackground);
    void publishBackground(std::size_t records);
    // Frees up to `bytes` more of the old file, from its end.
    void freeOldFile(uint64_t bytes) noexcept;
    // After a block written at `offset`: its writeback started, and the old
    // file freed twice as much, on a thread of their own.
    void startDiskWork(uint64_t offset, std::size_t size);
    void waitForDiskWork() noexcept;
    void flushQuietly() noexcept;

    FileHandle file_;
    uint64_t written_ = 0; // records in the file
    bool failed_ = false;
    std::unique_ptr<SpotRecord[]> fill_; // the block being filled
    std::size_t filled_ = 0;
    std::size_t checkAt_ = kPieceRecords; // the next check, in records of fill_
    std::unique_ptr<SpotRecord[]> spare_; // the block being written, if any
    std::unique_ptr<WorkerThread> background_;
    bool backgroundBusy_ = false;
    // Records of spare_ in the file so far, or kBackgroundFailed.
    std::atomic<std::size_t> backgroundWritten_{0};
    // The old file put aside by create(), if any, and its bytes not freed
    // yet; used by whichever thread writes a block.
    FileHandle oldFile_;
    uint64_t oldSize_ = 0;
    // Runs startDiskWork's calls; destroyed before the files it uses.
    std::unique_ptr<WorkerThread> diskWork_;
};

// Reads a record file (OpenSpotFile, ReadSpotRecord, SpotFileAtEnd,
// CloseSpotFile): one record after another from the front, or large runs of
// records at their place; positions are 64-bit, so files past 4 GiB read like
// any other.
class SpotFileReader {
public:
    // Opens an existing file read-only (the record file is never created
    // here), holding a shared lock on it until it is closed. Fails
    // with "File not found", "File access denied", ..., or "File is in use by
    // another command" while an import writes it.
    static SpotFileReader open(const std::string& path);

    SpotFileReader(SpotFileReader&&) noexcept = default;
    SpotFileReader& operator=(SpotFileReader&&) noexcept = default;

    // Reads the next record; "Read beyond end of file" when fewer than 19
    // bytes remain.
    void read(SpotRecord& record);
    // Up to `count` whole records from record number `index` on, read at
    // their place in the file without moving the position, so that several
    // threads may read at once. Returns how many whole records there were.
    std::size_t readAt(uint64_t index, SpotRecord* out, std::size_t count) const;
    // True when every byte of the file has been consumed (a partial last
    // record does not count as consumed).
    bool atEnd() const { return position_ >= fileSize_; }
    void close() { file_.close(); }

    uint64_t fileSize() const { return fileSize_; }

private:
    SpotFileReader(FileHandle file, uint64_t size);

    FileHandle file_;
    uint64_t fileSize_ = 0;
    uint64_t position_ = 0; // bytes handed out by read()
};

#include "records/spot_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "core/errors.h"

// ---- writer ----------------------------------------------------------------

SpotFileWriter::SpotFileWriter(FileHandle file)
    : file_(std::move(file)), fill_(std::make_unique_for_overwrite<SpotRecord[]>(kBlockRecords)) {}

SpotFileWriter SpotFileWriter::create(const std::string& path) {
    FileHandle old;
    SpotFileWriter writer(FileHandle::createReplacing(path, old));
    if (old.isOpen()) {
        writer.oldSize_ = old.size();
        writer.oldFile_ = std::move(old);
    }
    return writer;
}

SpotFileWriter::SpotFileWriter(SpotFileWriter&& other) noexcept
    : file_(std::move(other.file_)), written_(other.written_), failed_(other.failed_),
      fill_(std::move(other.fill_)), filled_(std::exchange(other.filled_, 0)),
      checkAt_(std::exchange(other.checkAt_, kPieceRecords)), spare_(std::move(other.spare_)),
      background_(std::move(other.background_)),
      backgroundBusy_(std::exchange(other.backgroundBusy_, false)),
      backgroundWritten_(other.backgroundWritten_.load()), oldFile_(std::move(other.oldFile_)),
      oldSize_(other.oldSize_), diskWork_(std::move(other.diskWork_)) {}

SpotFileWriter::~SpotFileWriter() {
    flushQuietly();
    waitForDiskWork();
}

void SpotFileWriter::publishBackground(std::size_t records) {
    backgroundWritten_.store(records, std::memory_order_release);
    backgroundWritten_.notify_one();
}

// Its contents are gone either way: a failure to free it changes nothing.
void SpotFileWriter::freeOldFile(uint64_t bytes) noexcept {
    if (!oldFile_.isOpen())
        return;
    oldSize_ -= std::min(oldSize_, bytes);
    if (oldSize_ == 0 || ftruncate(oldFile_.fd(), static_cast<off_t>(oldSize_)) != 0)
        (void)::close(oldFile_.release());
}

void SpotFileWriter::writeBlock(const SpotRecord* records, std::size_t count, bool inBackground) {
    if (failed_) {
        // Nothing more is written; the caller must not wait for it.
        if (inBackground)
            publishBackground(count);
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(records);
    const std::size_t size = count * SPOT_RECORD_SIZE;
    // The old file goes from its end: as much as the first block holds
    // before that block, then twice what each block held after it. The new
    // file never needs more room than emptying the old one first would have
    // left, an old file up to twice its size is gone by the time the new
    // one is written, and freeing waits for the disk while the caller fills
    // the next block, not while it waits for this one.
    if (written_ == 0) {
        waitForDiskWork(); // it frees the old file too
        freeOldFile(size);
    }
    std::size_t done = 0;
    try {
        while (done < size) {
            const std::size_t piece = std::min(size - done, kPieceRecords * SPOT_RECORD_SIZE);
            done += file_.writeSome(bytes + done, piece);
            if (inBackground)
                publishBackground(done / SPOT_RECORD_SIZE);
        }
    } catch (...) {
        // Keep only whole records: a torn record at the end would shift every
        // later read and break the file's invariant.
        failed_ = true;
        written_ += done / SPOT_RECORD_SIZE;
        const auto end = static_cast<off_t>(written_ * SPOT_RECORD_SIZE);
        if (done % SPOT_RECORD_SIZE != 0 && ftruncate(file_.fd(), end) == 0)
            (void)lseek(file_.fd(), end, SEEK_SET);
        if (inBackground)
            publishBackground(kBackgroundFailed);
        throw;
    }
    written_ += count;
    // Starts writing the block to the disk now, not all at once when the file
    // is closed: the system would otherwise flush the whole rewritten file
    // there, keeping the caller waiting. A refusal changes nothing.
    if (count > 0)
        startDiskWork((written_ - count) * SPOT_RECORD_SIZE, size);
}

// Both calls wait for the file system (the writeback's start, the old file's
// freeing) some two fifths as long as writing the block took: on a thread of
// their own, beside the next block's writing, they do not hold it up. One
// block's at a time.
void SpotFileWriter::startDiskWork(uint64_t offset, std::size_t size) {
    if (!diskWork_)
        diskWork_ = std::make_unique<WorkerThread>();
    diskWork_->wait(); // the block before's; its job never throws
    diskWork_->start([this, offset, size] {
        (void)sync_file_range(file_.fd(), static_cast<off_t>(offset), static_cast<off_t>(size),
                              SYNC_FILE_RANGE_WRITE);
        freeOldFile(2 * uint64_t{size});
    });
}

void SpotFileWriter::waitForDiskWork() noexcept {
    if (!diskWork_)
        return;
    try {
        diskWork_->wait();
    } catch (...) {
        // Its calls' failures change nothing.
    }
}

void SpotFileWriter::waitForBackground() {
    if (!backgroundBusy_)
        return;
    backgroundBusy_ = false;
    background_->wait(); // rethrows the block's failure
}

void SpotFileWriter::awaitBackground(std::size_t records) {
    if (!backgroundBusy_)
        return;
    std::size_t seen = backgroundWritten_.load(std::memory_order_acquire);
    while (seen < records) {
        backgroundWritten_.wait(seen, std::memory_order_acquire);
        seen = backgroundWritten_.load(std::memory_order_acquire);
    }
    if (seen == kBackgroundFailed)
        waitForBackground();
}

// Before the caller fills the next piece, the helper must have written as
// many records of its block as the caller will then hold of the next one.
void SpotFileWriter::checkPoint() {
    if (filled_ == kBlockRecords) {
        handOver();
        return;
    }
    checkAt_ = filled_ + kPieceRecords;
    awaitBackground(checkAt_);
}

// The full block goes to the helper thread; the caller fills the other one.
void SpotFileWriter::write(const SpotRecord* records, std::size_t count) {
    while (count > 0) {
        const std::size_t n = std::min(count, checkAt_ - filled_);
        std::memcpy(fill_.get() + filled_, records, n * sizeof(SpotRecord));
        filled_ += n;
        records += n;
        count -= n;
        if (filled_ == checkAt_)
            checkPoint();
    }
}

void SpotFileWriter::handOver() {
    waitForBackground();
    if (!spare_)
        spare_ = std::make_unique_for_overwrite<SpotRecord[]>(kBlockRecords);
    std::swap(fill_, spare_);
    const std::size_t count = std::exchange(filled_, 0);
    if (!background_)
        background_ = std::make_unique<WorkerThread>();
    backgroundWritten_.store(0, std::memory_order_relaxed);
    background_->start([this, block = spare_.get(), count] { writeBlock(block, count, true); });
    backgroundBusy_ = true;
    checkAt_ = kPieceRecords;
    awaitBackground(checkAt_);
}

void SpotFileWriter::flush() {
    waitForBackground();
    const std::size_t count = std::exchange(filled_, 0);
    checkAt_ = kPieceRecords;
    writeBlock(fill_.get(), count, false);
}

void SpotFileWriter::flushQuietly() noexcept {
    if (!file_.isOpen())
        return;
    try {
        flush();
    } catch (...) {
        // The error already on its way to the user is the one to show.
    }
}

void SpotFileWriter::close() {
    if (!file_.isOpen())
        return;
    flush();
    waitForDiskWork();
    freeOldFile(oldSize_);
    file_.close();
}

std::optional<SpotRecord> SpotFileWriter::cutBackTo(uint64_t records) {
    flush();
    if (records < written_) {
        const auto end = static_cast<off_t>(records * SPOT_RECORD_SIZE);
        if (ftruncate(file_.fd(), end) != 0 || lseek(file_.fd(), end, SEEK_SET) != end)
            ThrowFileError(errno);
        written_ = records;
    }
    if (written_ == 0)
        return std::nullopt;
    SpotRecord last{};
    if (file_.readAt((written_ - 1) * SPOT_RECORD_SIZE, &last, sizeof last) != sizeof last)
        throw AppError(kReadBeyondEnd);
    return last;
}

// ---- reader ----------------------------------------------------------------

SpotFileReader::SpotFileReader(FileHandle file, uint64_t size)
    : file_(std::move(file)), fileSize_(size) {}

SpotFileReader SpotFileReader::open(const std::string& path) {
    // Read-only, so that a month on read-only media can be scanned.
    FileHandle file = FileHandle::openToRead(path);
    // Shared: scans may read together, an import may not rewrite meanwhile.
    file.lockOrFail(false);
    const uint64_t size = file.size();
    return SpotFileReader(std::move(file), size);
}

std::size_t SpotFileReader::readAt(uint64_t index, SpotRecord* out, std::size_t count) const {
    return file_.readAt(index * SPOT_RECORD_SIZE, out, count * SPOT_RECORD_SIZE) / SPOT_RECORD_SIZE;
}

void SpotFileReader::read(SpotRecord& record) {
    if (readAt(position_ / SPOT_RECORD_SIZE, &record, 1) == 0)
        throw AppError(kReadBeyondEnd);
    position_ += SPOT_RECORD_SIZE;
}

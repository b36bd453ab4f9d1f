#include "path/scan.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <mutex>

#include "core/errors.h"
#include "core/file_handle.h"
#include "core/worker_thread.h"
#include "path/block_scan.h"
#include "path/report.h"

namespace {

constexpr const char* kBlankProgress = "       ";

// The scan's running totals, fed block by block in file order.
class ScanProgress {
public:
    ScanProgress(PathGrid& grid, StationTally* stations, SpotRecord& lastRecord,
                 ProgressSink& progress)
        : grid_(grid), stations_(stations), lastRecord_(lastRecord), progress_(progress) {}

    // Adds a scanned block. Every 1000th record shows its day; every
    // 100,000th lets events in.
    void add(const BlockResult& block) {
        grid_.add(block.grid);
        if (stations_ != nullptr)
            stations_->add(block.stations);
        matchCount_ += block.matchCount;
        const int64_t before = read_ / kScanRecordsPerProgress;
        read_ += static_cast<int64_t>(block.count);
        for (int64_t thousands = before + 1; thousands <= read_ / kScanRecordsPerProgress;
             ++thousands) {
            const int day = block.progressDays[static_cast<std::size_t>(thousands - before - 1)];
            progress_.showProgress(ProgressText(thousands, day));
            if (thousands % kThousandsPerEvents == 0)
                progress_.processEvents();
        }
        if (block.count > 0)
            lastRecord_ = block.last;
    }
    ScanTotals totals() const { return {read_ / kScanRecordsPerProgress, matchCount_, read_}; }

private:
    PathGrid& grid_;
    StationTally* stations_;
    SpotRecord& lastRecord_;
    ProgressSink& progress_;
    int64_t read_ = 0;
    int64_t matchCount_ = 0;
};

// The results of the blocks a helper scans ahead of the calling thread, which
// takes them in order. The helper stays at most kAhead blocks ahead, so that
// neither thread waits for the other as long as both keep pace on the whole.
class BlocksAhead {
public:
    static constexpr uint64_t kAhead = 4;

    // The helper's next result to fill; waits for a free one. Null once the
    // calling thread wants no more.
    BlockResult* toFill() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || filled_ - taken_ < kAhead; });
        return closed_ ? nullptr : &results_[filled_ % kAhead];
    }
    void filled() {
        {
            const std::lock_guard lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
    }
    // The next result in order; waits until it is there.
    const BlockResult& next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return filled_ > taken_; });
        return results_[taken_ % kAhead];
    }
    void taken() {
        {
            const std::lock_guard lock(mutex_);
            ++taken_;
        }
        changed_.notify_all();
    }
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    BlockResult results_[kAhead];
    uint64_t filled_ = 0;
    uint64_t taken_ = 0;
    bool closed_ = false;
};

// Tells the helper to end, on every way out of the scan, before its thread is
// waited for.
class CloseOnExit {
public:
    explicit CloseOnExit(BlocksAhead& ahead) : ahead_(ahead) {}
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;
    ~CloseOnExit() { ahead_.close(); }

private:
    BlocksAhead& ahead_;
};

} // namespace

ScanTotals ScanRecords(SpotFileReader& records, const PathSettings& s, PathGrid& grid,
                       SpotRecord& lastRecord, ProgressSink& progress, StationTally* stations) {
    grid.clear();
    if (stations != nullptr)
        stations->clear();
    progress.showProgress(kBlankProgress);
    const uint64_t whole = records.fileSize() / SPOT_RECORD_SIZE;
    const uint64_t blocks = (whole + kScanBlockRecords - 1) / kScanBlockRecords;
    auto wantedIn = [whole](uint64_t block) {
        return static_cast<std::size_t>(
            std::min<uint64_t>(kScanBlockRecords, whole - block * kScanBlockRecords));
    };
    // The calling thread scans the even blocks, a helper the odd ones, each
    // with its own buffer and cache; the blocks are added in file order, so
    // the grid, the progress texts and the early stop are those of reading
    // one record after another.
    BlockScanner mine(records, s, stations != nullptr);
    BlockScanner theirs(records, s, stations != nullptr);
    BlockResult myResult;
    BlocksAhead ahead;
    ScanProgress totals(grid, stations, lastRecord, progress);
    WorkerThread helper; // its destructor waits for the job
    const CloseOnExit closer(ahead);
    const bool helped = blocks > 1 && helper.inBackground();
    if (helped) {
        helper.start([&] {
            for (uint64_t block = 1; block < blocks; block += 2) {
                BlockResult* result = ahead.toFill();
                if (result == nullptr)
                    return;
                try {
                    theirs.scan(block * kScanBlockRecords, wantedIn(block), *result);
                } catch (...) {
                    result->failure = std::current_exception();
                }
                ahead.filled();
                // Nothing after such a block counts.
                if (result->failure || result->stop || result->shortRead)
                    return;
            }
        });
    }
    for (uint64_t block = 0; block < blocks; ++block) {
        const bool theirBlock = helped && block % 2 == 1;
        if (!theirBlock)
            mine.scan(block * kScanBlockRecords, wantedIn(block), myResult);
        const BlockResult& result = theirBlock ? ahead.next() : myResult;
        if (result.failure)
            std::rethrow_exception(result.failure);
        totals.add(result);
        if (result.stop)
            return totals.totals();
        if (result.shortRead)
            throw AppError(kReadBeyondEnd);
        if (theirBlock)
            ahead.taken();
    }
    // Every whole record has been read: a partial one (or none at all) is
    // the next read, and it fails.
    if (whole == 0 || records.fileSize() % SPOT_RECORD_SIZE != 0)
        throw AppError(kReadBeyondEnd);
    return totals.totals();
}

std::string RunScan(const std::filesystem::path& dir, PathSettings settings, PathGrid& grid,
                    SpotRecord& recordBuffer, ProgressSink& progress, ScanTotals* totals,
                    StationTally* stations) {
    SpotFileReader records = SpotFileReader::open(dir / kSpotFileName);
    // Only a scan that holds the record file touches the report, and only one
    // scan at a time writes it.
    FileHandle report = FileHandle::createLocked(dir / kReportFileName, O_WRONLY);
    std::string text = ReportOpening(settings);
    report.writeAll(text.data(), text.size());

    const ScanTotals found = ScanRecords(records, settings, grid, recordBuffer, progress, stations);

    const std::string closing = ReportClosing(settings, found.thousands, found.matchCount, grid);
    report.writeAll(closing.data(), closing.size());
    report.close();
    records.close();
    text += closing;
    if (totals != nullptr)
        *totals = found;
    return text;
}

ScanTotals ScanRecordFile(const std::filesystem::path& dir, const PathSettings& settings,
                          PathGrid& grid, SpotRecord& recordBuffer, ProgressSink& progress) {
    SpotFileReader records = SpotFileReader::open(dir / kSpotFileName);
    const ScanTotals found = ScanRecords(records, settings, grid, recordBuffer, progress);
    records.close();
    return found;
}

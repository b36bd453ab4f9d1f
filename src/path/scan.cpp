#include "path/scan.h"

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <vector>

#include "main/errors.h"
#include "main/file_handle.h"
#include "main/worker_thread.h"
#include "path/region_cache.h"
#include "path/report.h"

namespace {

constexpr int64_t kRecordsPerProgress = 1000;
constexpr int64_t kThousandsPerEvents = 100;
constexpr const char* kBlankProgress = "       ";
// Records per block: about 1.2 MB, read and evaluated by one thread at a time.
constexpr std::size_t kBlockRecords = 65536;

// EvaluateSpot for a run of records, with the region tests remembered per
// locator text and the per-record constants taken out of the loop.
class SpotEvaluator {
public:
    explicit SpotEvaluator(const PathSettings& s)
        : s_(s), regions_(s), marginOffset_(int64_t{30} + s.dbw - s.thresh) {
        for (int code = -128; code < 128; ++code)
            bandIndex_[static_cast<uint8_t>(code)] = static_cast<int8_t>(BandIndex(code));
    }

    // Adds the matches among the records to `grid` and `matchCount`.
    void evaluate(const SpotRecord* records, std::size_t count, PathGrid& grid,
                  int64_t& matchCount) {
        for (std::size_t i = 0; i < count; ++i) {
            const SpotRecord& r = records[i];
            if (r.day < s_.daylo || r.day > s_.dayhi)
                continue;
            if (static_cast<uint8_t>(r.hour) >= kHourCount)
                continue; // only a damaged file has such a record
            // Both lookups always: they overlap in the pipeline, where a branch
            // on the first one would be mispredicted for a good share of spots.
            const uint8_t rx = regions_.receiver(r);
            const uint8_t tx = regions_.transmitter(r);
            if (!RegionCache::matches(rx, tx))
                continue;
            ++matchCount;
            const int band = bandIndex_[static_cast<uint8_t>(r.band)];
            if (band != 0) {
                PathCell& cell = grid.at(r.hour, band);
                cell.sum += int64_t{r.snr} - r.txDbm + marginOffset_;
                ++cell.count;
            }
        }
    }

private:
    const PathSettings& s_;
    RegionCache regions_;
    const int64_t marginOffset_; // margin = snr - txDbm + 30 + dbw - thresh
    int8_t bandIndex_[256];
};

// One block of the record file as one thread handles it: read at its place
// in short runs that stay in the cache while they are evaluated, cut after
// the first record dated after the last day (which ends the scan), and
// evaluated into a grid of its own, to be added only if the scan gets that
// far. Of its records it keeps what the progress display needs.
class BlockScanner {
public:
    BlockScanner(const SpotFileReader& records, const PathSettings& s)
        : records_(records), s_(s), evaluator_(s),
          buffer_(std::make_unique_for_overwrite<SpotRecord[]>(kRunRecords)) {}

    void scan(uint64_t first, std::size_t wanted) {
        count = 0;
        shortRead = false;
        stop = false;
        grid.clear();
        matchCount = 0;
        progressDays_.clear();
        while (count < wanted && !shortRead && !stop) {
            const std::size_t asked = std::min(kRunRecords, wanted - count);
            std::size_t got = records_.readAt(first + count, buffer_.get(), asked);
            shortRead = got < asked;
            for (std::size_t i = 0; i < got; ++i)
                if (buffer_[i].day > s_.dayhi) {
                    stop = true;
                    got = i + 1;
                    break;
                }
            evaluator_.evaluate(buffer_.get(), got, grid, matchCount);
            // The day of every 1000th record of the file.
            for (uint64_t next = ((first + count) / kRecordsPerProgress + 1) * kRecordsPerProgress;
                 next <= first + count + got; next += kRecordsPerProgress)
                progressDays_.push_back(buffer_[next - first - count - 1].day);
            if (got > 0)
                last = buffer_[got - 1];
            count += got;
        }
    }
    // The day of the k-th 1000th record in the block.
    int progressDay(std::size_t k) const { return progressDays_[k]; }

    std::size_t count = 0;  // records read and evaluated
    bool shortRead = false; // the file ended before the block did
    bool stop = false;      // the last record is dated after the last day
    SpotRecord last{};      // the last record, if any
    PathGrid grid;
    int64_t matchCount = 0;

private:
    // Records read at a time: about 150 KB.
    static constexpr std::size_t kRunRecords = 8192;

    const SpotFileReader& records_;
    const PathSettings& s_;
    SpotEvaluator evaluator_;
    std::unique_ptr<SpotRecord[]> buffer_;
    std::vector<int8_t> progressDays_;
};

// The scan's running totals, fed block by block in file order.
class ScanProgress {
public:
    ScanProgress(PathGrid& grid, SpotRecord& lastRecord, ProgressSink& progress)
        : grid_(grid), lastRecord_(lastRecord), progress_(progress) {}

    // Adds a scanned block. Every 1000th record shows its day; every
    // 100,000th lets events in.
    void add(const BlockScanner& block) {
        grid_.add(block.grid);
        matchCount_ += block.matchCount;
        const auto count = static_cast<int64_t>(block.count);
        std::size_t k = 0;
        for (int64_t next = (read_ / kRecordsPerProgress + 1) * kRecordsPerProgress;
             next <= read_ + count; next += kRecordsPerProgress) {
            const int64_t thousands = next / kRecordsPerProgress;
            progress_.showProgress(ProgressText(thousands, block.progressDay(k++)));
            if (thousands % kThousandsPerEvents == 0)
                progress_.processEvents();
        }
        read_ += count;
        if (block.count > 0)
            lastRecord_ = block.last;
    }
    ScanTotals totals() const { return {read_ / kRecordsPerProgress, matchCount_}; }

private:
    PathGrid& grid_;
    SpotRecord& lastRecord_;
    ProgressSink& progress_;
    int64_t read_ = 0;
    int64_t matchCount_ = 0;
};

void waitQuietly(WorkerThread& helper, bool busy) noexcept {
    if (!busy)
        return;
    try {
        helper.wait();
    } catch (...) {
        // An error of a later block: the one already on its way comes first.
    }
}

} // namespace

ScanTotals ScanRecords(SpotFileReader& records, const PathSettings& s, PathGrid& grid,
                       SpotRecord& lastRecord, ProgressSink& progress) {
    grid.clear();
    progress.showProgress(kBlankProgress);
    const uint64_t whole = records.fileSize() / SPOT_RECORD_SIZE;
    const uint64_t blocks = (whole + kBlockRecords - 1) / kBlockRecords;
    auto wantedIn = [whole](uint64_t block) {
        return static_cast<std::size_t>(
            std::min<uint64_t>(kBlockRecords, whole - block * kBlockRecords));
    };
    // The calling thread scans the even blocks, a helper the odd ones, each
    // with its own buffer and cache; the blocks are added in file order, so
    // the grid, the progress texts and the early stop are those of reading
    // one record after another.
    BlockScanner mine(records, s);
    BlockScanner helpers(records, s);
    WorkerThread helper;
    ScanProgress totals(grid, lastRecord, progress);
    for (uint64_t block = 0; block < blocks; block += 2) {
        const bool pair = block + 1 < blocks;
        if (pair)
            helper.start([&helpers, &wantedIn, block] {
                helpers.scan((block + 1) * kBlockRecords, wantedIn(block + 1));
            });
        try {
            mine.scan(block * kBlockRecords, wantedIn(block));
        } catch (...) {
            waitQuietly(helper, pair);
            throw;
        }
        totals.add(mine);
        // The helper's block counts only if the scan gets past this one.
        std::exception_ptr helperFailure;
        if (pair) {
            try {
                helper.wait();
            } catch (...) {
                helperFailure = std::current_exception();
            }
        }
        if (mine.stop)
            return totals.totals();
        if (mine.shortRead)
            throw AppError(kReadBeyondEnd);
        if (!pair)
            break;
        if (helperFailure)
            std::rethrow_exception(helperFailure);
        totals.add(helpers);
        if (helpers.stop)
            return totals.totals();
        if (helpers.shortRead)
            throw AppError(kReadBeyondEnd);
    }
    // Every whole record has been read: a partial one (or none at all) is
    // the next read, and it fails.
    if (whole == 0 || records.fileSize() % SPOT_RECORD_SIZE != 0)
        throw AppError(kReadBeyondEnd);
    return totals.totals();
}

std::string RunScan(const std::filesystem::path& dir, PathSettings settings, PathGrid& grid,
                    SpotRecord& recordBuffer, ProgressSink& progress) {
    SpotFileReader records = SpotFileReader::open(dir / kSpotFileName);
    FileHandle report = FileHandle::open(dir / kReportFileName, O_WRONLY | O_CREAT | O_TRUNC);
    std::string text = ReportOpening(settings);
    report.writeAll(text.data(), text.size());

    const ScanTotals totals = ScanRecords(records, settings, grid, recordBuffer, progress);

    const std::string closing = ReportClosing(settings, totals.thousands, totals.matchCount, grid);
    report.writeAll(closing.data(), closing.size());
    report.close();
    records.close();
    text += closing;
    return text;
}

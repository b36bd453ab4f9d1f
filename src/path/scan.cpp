#include "path/scan.h"

#include <fcntl.h>

#include "main/file_handle.h"
#include "main/worker_thread.h"
#include "path/region_cache.h"
#include "path/report.h"

namespace {

constexpr int64_t kRecordsPerProgress = 1000;
constexpr int64_t kThousandsPerEvents = 100;
constexpr const char* kBlankProgress = "       ";
// Batches at least this long are split between two threads; shorter ones are
// not worth the hand-over.
constexpr std::size_t kSplitRecords = 16384;

// EvaluateSpot for a run of records, with the region tests remembered per
// locator text and the per-record constants taken out of the loop.
class SpotEvaluator {
public:
    SpotEvaluator(const PathSettings& s, PathGrid& grid)
        : s_(s), grid_(grid), regions_(s), marginOffset_(int64_t{30} + s.dbw - s.thresh) {
        for (int code = -128; code < 128; ++code)
            bandIndex_[static_cast<uint8_t>(code)] = static_cast<int8_t>(BandIndex(code));
    }

    void evaluate(const SpotRecord* records, std::size_t count) {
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
            ++matchCount_;
            const int band = bandIndex_[static_cast<uint8_t>(r.band)];
            if (band != 0) {
                PathCell& cell = grid_.at(r.hour, band);
                cell.sum += int64_t{r.snr} - r.txDbm + marginOffset_;
                ++cell.count;
            }
        }
    }

    int64_t matchCount() const { return matchCount_; }

private:
    const PathSettings& s_;
    PathGrid& grid_;
    RegionCache regions_;
    const int64_t marginOffset_; // margin = snr - txDbm + 30 + dbw - thresh
    int8_t bandIndex_[256];
    int64_t matchCount_ = 0;
};

// Records of the batch to read: up to and including the first one dated
// after the last day, which ends the scan.
std::size_t recordsUpToStop(const SpotRecord* batch, std::size_t count, int32_t dayhi, bool& stop) {
    for (std::size_t i = 0; i < count; ++i)
        if (batch[i].day > dayhi) {
            stop = true;
            return i + 1;
        }
    return count;
}

} // namespace

ScanTotals ScanRecords(SpotFileReader& records, const PathSettings& s, PathGrid& grid,
                       SpotRecord& lastRecord, ProgressSink& progress) {
    grid.clear();
    // Two evaluators with their own grids and caches: the sums are exact
    // integers, so splitting the records between threads and adding the grids
    // afterwards gives exactly the single-threaded result.
    SpotEvaluator evaluator(s, grid);
    PathGrid helperGrid;
    SpotEvaluator helperEvaluator(s, helperGrid);
    WorkerThread helper;
    int64_t read = 0;
    progress.showProgress(kBlankProgress);
    for (;;) {
        const auto [batch, available] = records.readBatch();
        bool stop = false;
        const std::size_t count = recordsUpToStop(batch, available, s.dayhi, stop);
        if (count >= kSplitRecords) {
            const std::size_t half = count / 2;
            const SpotRecord* first = batch;
            helper.start(
                [&helperEvaluator, first, half] { helperEvaluator.evaluate(first, half); });
            evaluator.evaluate(batch + half, count - half);
            helper.wait();
        } else {
            evaluator.evaluate(batch, count);
        }
        // Every 1000th record shows its day; every 100,000th lets events in.
        for (int64_t next = (read / kRecordsPerProgress + 1) * kRecordsPerProgress;
             next <= read + static_cast<int64_t>(count); next += kRecordsPerProgress) {
            const int64_t thousands = next / kRecordsPerProgress;
            progress.showProgress(ProgressText(thousands, batch[next - read - 1].day));
            if (thousands % kThousandsPerEvents == 0)
                progress.processEvents();
        }
        read += static_cast<int64_t>(count);
        lastRecord = batch[count - 1];
        if (stop || records.atEnd()) {
            grid.add(helperGrid);
            return {read / kRecordsPerProgress,
                    evaluator.matchCount() + helperEvaluator.matchCount()};
        }
    }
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

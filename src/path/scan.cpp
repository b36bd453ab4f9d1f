#include "path/scan.h"

#include <fcntl.h>

#include "main/file_handle.h"
#include "path/region_cache.h"
#include "path/report.h"

namespace {

constexpr int kRecordsPerProgress = 1000;
constexpr int64_t kThousandsPerEvents = 100;
constexpr const char* kBlankProgress = "       ";

// EvaluateSpot with the region tests remembered per locator text.
void evaluateCached(const SpotRecord& r, const PathSettings& s, RegionCache& regions,
                    PathGrid& grid, int64_t& matchCount) {
    if (r.day < s.daylo || r.day > s.dayhi)
        return;
    if (r.hour < 0 || r.hour >= kHourCount)
        return;
    if (SpotMatches(regions.lookup(r.rxLoc), regions.lookup(r.txLoc)))
        AccumulateSpot(r, s, grid, matchCount);
}

} // namespace

ScanTotals ScanRecords(SpotFileReader& records, const PathSettings& s, PathGrid& grid,
                       SpotRecord& lastRecord, ProgressSink& progress) {
    grid.clear();
    ScanTotals totals;
    int batchCount = 0;
    RegionCache regions(s);
    progress.showProgress(kBlankProgress);
    for (;;) {
        const auto [batch, count] = records.readBatch();
        // Bytes of the file still unread after record i: the batch ends at position().
        const uint64_t batchEnd = records.position();
        for (std::size_t i = 0; i < count; ++i) {
            const SpotRecord& r = batch[i];
            evaluateCached(r, s, regions, grid, totals.matchCount);
            if (++batchCount == kRecordsPerProgress) {
                ++totals.thousands;
                progress.showProgress(ProgressText(totals.thousands, r.day));
                if (totals.thousands % kThousandsPerEvents == 0)
                    progress.processEvents();
                batchCount = 0;
            }
            const uint64_t endOfRecord = batchEnd - (count - 1 - i) * SPOT_RECORD_SIZE;
            if (r.day > s.dayhi || endOfRecord >= records.fileSize()) {
                lastRecord = r;
                return totals;
            }
        }
        lastRecord = batch[count - 1];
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

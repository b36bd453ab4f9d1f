/*
 * Reads a block in runs of at most kRunRecords and gathers its matches, progress days and end
 * conditions in one BlockResult. The result is reset first, so it can be reused; only `last` keeps
 * its old value, and it has meaning only when count is above 0.
 */
#include "path/block_scan.h"

#include <algorithm>

BlockScanner::BlockScanner(const SpotFileReader& records, const PathSettings& s, bool countStations)
    : records_(records), s_(s), evaluator_(s), countStations_(countStations),
      buffer_(std::make_unique_for_overwrite<SpotRecord[]>(kRunRecords)) {}

void BlockScanner::scan(uint64_t first, std::size_t wanted, BlockResult& out) {
    out.count = 0;
    out.shortRead = false;
    out.stop = false;
    out.grid.clear();
    out.matchCount = 0;
    out.stations.clear();
    out.progressDays.clear();
    out.failure = nullptr;
    while (out.count < wanted && !out.shortRead && !out.stop) {
        const uint64_t at = first + out.count;
        const std::size_t asked = std::min(kRunRecords, wanted - out.count);
        const std::size_t read = records_.readAt(at, buffer_.get(), asked);
        out.shortRead = read < asked;
        const std::size_t got = evaluator_.evaluate(buffer_.get(), read, out.grid, out.matchCount,
                                                    countStations_ ? &out.stations : nullptr);
        // The second test is needed when the late record is the last of its run: then got equals
        // read although the scan must end.
        out.stop = got < read || (got > 0 && buffer_[got - 1].day > s_.dayhi);
        // Counts in records of the whole file, not of the block: a run at 8192 starts with the
        // 9000th record, at buffer index 807.
        for (uint64_t next = (at / kScanRecordsPerProgress + 1) * kScanRecordsPerProgress;
             next <= at + got; next += kScanRecordsPerProgress)
            out.progressDays.push_back(buffer_[next - at - 1].day);
        if (got > 0)
            out.last = buffer_[got - 1];
        out.count += got;
    }
}

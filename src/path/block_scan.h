#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "import/spot_file.h"
#include "path/matcher.h"
#include "path/region_cache.h"

// Records per block: about 1.2 MB, read and evaluated by one thread at a time.
inline constexpr std::size_t kScanBlockRecords = 65536;
inline constexpr int64_t kScanRecordsPerProgress = 1000;

// EvaluateSpot for a run of records, with the region tests remembered per
// locator text and the per-record constants taken out of the loop.
class SpotEvaluator {
public:
    explicit SpotEvaluator(const PathSettings& s)
        : s_(s), regions_(s), marginOffset_(int64_t{30} + s.dbw - s.thresh) {
        for (int code = -128; code < 128; ++code)
            bandIndex_[static_cast<uint8_t>(code)] = static_cast<int8_t>(BandIndex(code));
    }

    // Adds the matches among the records to `grid` and `matchCount`, up to
    // and including the first record dated after the last day, which ends
    // the scan; returns how many records that is.
    std::size_t evaluate(const SpotRecord* records, std::size_t count, PathGrid& grid,
                         int64_t& matchCount) {
        for (std::size_t i = 0; i < count; ++i) {
            const SpotRecord& r = records[i];
            if (r.day > s_.dayhi)
                return i + 1;
            if (r.day < s_.daylo)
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
        return count;
    }

private:
    const PathSettings& s_;
    RegionCache regions_;
    const int64_t marginOffset_; // margin = snr - txDbm + 30 + dbw - thresh
    int8_t bandIndex_[256];
};

// What the scan of one block found, to be added to the scan's totals only if
// the scan gets that far.
struct BlockResult {
    std::size_t count = 0;  // records read and evaluated
    bool shortRead = false; // the file ended before the block did
    bool stop = false;      // the last record is dated after the last day
    SpotRecord last{};      // the last record, if any
    PathGrid grid;
    int64_t matchCount = 0;
    std::vector<int8_t> progressDays; // the day of each 1000th record of the file
    std::exception_ptr failure;       // reading failed
};

// Scans blocks of the record file for one thread: reads each at its place in
// short runs that stay in the cache while they are evaluated, cuts it after
// the first record dated after the last day (which ends the scan), and
// evaluates it into the result's own grid.
class BlockScanner {
public:
    BlockScanner(const SpotFileReader& records, const PathSettings& s);

    // The `wanted` records from record number `first` on. Read failures
    // throw.
    void scan(uint64_t first, std::size_t wanted, BlockResult& out);

private:
    // Records read at a time: about 150 KB.
    static constexpr std::size_t kRunRecords = 8192;

    const SpotFileReader& records_;
    const PathSettings& s_;
    SpotEvaluator evaluator_;
    std::unique_ptr<SpotRecord[]> buffer_;
};

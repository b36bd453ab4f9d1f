#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "path/matcher.h"
#include "path/region_cache.h"
#include "path/station_tally.h"
#include "records/spot_file.h"

// Records per block: about 1.2 MB, read and evaluated by one thread at a time.
inline constexpr std::size_t kScanBlockRecords = 65536;
inline constexpr int64_t kScanRecordsPerProgress = 1000;

// EvaluateSpot for a run of records, with the region tests remembered per
// locator text and the per-record constants taken out of the loop.
class SpotEvaluator {
public:
    // `stopAfterLastDay`: the scan of "spotlane.dat" ends at the first
    // record dated after the last day; a month of the library is read whole,
    // its order being of no account, and such records are only skipped.
    explicit SpotEvaluator(const PathSettings& s, bool stopAfterLastDay = true)
        : s_(s), regions_(s), marginOffset_(MarginOffset(s)), stopAfterLastDay_(stopAfterLastDay) {
        for (int code = -128; code < 128; ++code)
            bandRow_[static_cast<uint8_t>(code)] = static_cast<uint8_t>(AnswerBandRow(code));
    }

    // Adds the matches among the records to `grid`, `matchCount` and, when
    // given, `stations`, up to and including the first record dated after
    // the last day, which ends the scan; returns how many records that is.
    std::size_t evaluate(const SpotRecord* records, std::size_t count, PathGrid& grid,
                         int64_t& matchCount, StationTally* stations) {
        if (matched_.size() < count)
            matched_.resize(count);
        // First the places of the matches: each record's place is stored and
        // kept only if it matched, so the outcome costs no branch, which a
        // busy path would often mispredict.
        uint32_t* matched = matched_.data();
        std::size_t n = 0;
        std::size_t evaluated = count;
        for (std::size_t i = 0; i < count; ++i) {
            const SpotRecord& r = records[i];
            if (r.day > s_.dayhi) {
                if (!stopAfterLastDay_)
                    continue;
                evaluated = i + 1;
                break;
            }
            if (r.day < s_.daylo)
                continue;
            if (static_cast<uint8_t>(r.hour) >= kHourCount)
                continue; // only a damaged file has such a record
            // Both lookups always: they overlap in the pipeline.
            const uint8_t rx = regions_.receiver(r);
            const uint8_t tx = regions_.transmitter(r);
            matched[n] = static_cast<uint32_t>(i);
            n += RegionCache::matches(rx, tx) ? 1 : 0;
        }
        matchCount += static_cast<int64_t>(n);
        for (std::size_t k = 0; k < n; ++k) {
            const SpotRecord& r = records[matched[k]];
            PathCell& cell = grid.at(r.hour, bandRow_[static_cast<uint8_t>(r.band)]);
            const int64_t snr = int64_t{r.snr} - r.txDbm;
            cell.sum += snr + marginOffset_;
            cell.snrSquares += snr * snr;
            ++cell.count;
        }
        // Out of line and after the loops, so that counting the stations
        // costs the records that did not match nothing; and only when asked.
        if (stations != nullptr)
            stations->addMatches(records, matched, n);
        return evaluated;
    }

private:
    const PathSettings& s_;
    RegionCache regions_;
    const int64_t marginOffset_; // margin = snr - txDbm + 30 + dbw - thresh
    const bool stopAfterLastDay_;
    uint8_t bandRow_[256];
    std::vector<uint32_t> matched_;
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
    StationTally stations;
    std::vector<int8_t> progressDays; // the day of each 1000th record of the file
    std::exception_ptr failure;       // reading failed
};

// Scans blocks of the record file for one thread: reads each at its place in
// short runs that stay in the cache while they are evaluated, cuts it after
// the first record dated after the last day (which ends the scan), and
// evaluates it into the result's own grid (and, with `countStations`, its
// stations).
class BlockScanner {
public:
    BlockScanner(const SpotFileReader& records, const PathSettings& s, bool countStations);

    // The `wanted` records from record number `first` on. Read failures
    // throw.
    void scan(uint64_t first, std::size_t wanted, BlockResult& out);

private:
    // Records read at a time: about 150 KB.
    static constexpr std::size_t kRunRecords = 8192;

    const SpotFileReader& records_;
    const PathSettings& s_;
    SpotEvaluator evaluator_;
    const bool countStations_;
    std::unique_ptr<SpotRecord[]> buffer_;
};

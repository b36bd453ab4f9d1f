#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/progress.h"
#include "core/settings.h"
#include "path/matcher.h"
#include "path/station_tally.h"
#include "records/spot_file.h"

// What a scan found, besides the grid.
struct ScanTotals {
    int64_t thousands = 0;  // records read / 1000
    int64_t matchCount = 0; // records that travelled between the regions
    int64_t records = 0;    // records read
};

// Reads records from the front, evaluates each into `grid` (cleared first),
// stops after the first record dated after settings.dayhi or at the end of
// the file. `lastRecord` receives every record read, so it holds the last one
// afterwards. Progress: seven spaces at the start, then after every 1000th
// record; events after every 100,000th. Fails with "Read beyond end of file"
// when a partial record is reached. `stations`, when given, is cleared and
// receives the matched spots' locators; a scan without it counts none.
ScanTotals ScanRecords(SpotFileReader& records, const PathSettings& settings, PathGrid& grid,
                       SpotRecord& lastRecord, ProgressSink& progress,
                       StationTally* stations = nullptr);

// The scan command in folder `dir`: opens "spotlane.dat" (a shared lock),
// creates "spotlane.txt" (an exclusive lock), writes the report while
// scanning, and closes both files on every path. A file that another command
// holds fails with "File is in use by another command" before anything is
// written. `settings` is a snapshot: the report describes exactly it. Returns
// the complete report text, which is in the file when this returns, the
// scan's totals in `*totals` and the matched spots' locators in `*stations`
// when given.
std::string RunScan(const std::filesystem::path& dir, PathSettings settings, PathGrid& grid,
                    SpotRecord& recordBuffer, ProgressSink& progress, ScanTotals* totals = nullptr,
                    StationTally* stations = nullptr);

// RunScan without the report: "spotlane.dat" in `dir` (a shared lock) into
// `grid`, for a scan that is one side of a comparison. Fails as RunScan.
ScanTotals ScanRecordFile(const std::filesystem::path& dir, const PathSettings& settings,
                          PathGrid& grid, SpotRecord& recordBuffer, ProgressSink& progress);

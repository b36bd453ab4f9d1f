#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"
#include "core/year_month.h"
#include "import/big_readln.h"
#include "records/spot_file.h"

// What one input gave the library.
struct AddResult {
    struct Month {
        YearMonth month;
        int64_t records = 0;  // this input's spots in the month
        std::string replaced; // the earlier input of the call whose month this replaced
    };
    std::vector<Month> months; // the months stored, oldest first
    int64_t lines = 0;         // records the input made
    int64_t strays = 0;        // dated spots of months under the 1% share
    int64_t undated = 0;       // lines without a time the record file can date
};

// The months the inputs of one call stored so far, with the input that
// stored each (its source name).
using MonthsOfCall = std::map<YearMonth, std::string>;

// Adds one archive (a path, or "-" for standard input; plain, gzip or zip as
// the import reads them) to the library in `dir`. Every spot goes to the
// month its own time falls in; each month the input holds at least 1% of its
// spots in replaces the library's month whole, also one that an earlier
// input of the same call stored (`monthsOfCall`, which this input's months
// join): a month is what its last input holds, and its sources name that
// input. The caller holds the library's exclusive lock.
// The input is one unit: its records are converted into a file beside the
// library and split into new month files under names the manifest does not
// use, each flushed to the disk; then one rename of the manifest puts them
// all in (WriteLibrary), and only after that are the files they replaced
// removed. A failure or kill before that rename leaves the library as it
// was; a failure removes what the input had written, a kill leaves it to
// the next command that takes the lock.
// `sourceName` is the input as the manifest remembers it.
AddResult AddToLibrary(const std::string& csvPath, const std::string& sourceName,
                       const std::filesystem::path& dir, MonthsOfCall& monthsOfCall,
                       BigReadln& reader, ProgressSink& progress);

// What the user is told when an input fails after `inputsBefore` inputs of
// the same call went in: "<input>[, line N]: <failure>. Nothing of it was
// stored; the input before it is in the library", the line being that of a
// field that did not convert.
std::string AddFailureText(const std::string& input, const AppError& failure,
                           std::size_t inputsBefore);

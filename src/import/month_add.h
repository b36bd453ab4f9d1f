#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/progress.h"
#include "core/year_month.h"
#include "import/big_readln.h"
#include "import/spot_file.h"

// An input stores a month only when at least this share of its spots, in
// percent, falls in it: strays at a month's edge never replace a real month.
inline constexpr int64_t kMonthSharePercent = 1;

// What one input gave the library.
struct AddResult {
    struct Month {
        YearMonth month;
        int64_t records = 0; // this input's spots in the month
        bool joined = false; // added to the month an earlier input of the call gave
    };
    std::vector<Month> months; // the months stored, oldest first
    int64_t lines = 0;         // records the input made
    int64_t strays = 0;        // dated spots of months under the 1% share
    int64_t undated = 0;       // lines without a time the record file can date
};

// Adds one archive (a path, or "-" for standard input; plain, gzip or zip as
// the import reads them) to the library in `dir`. Every spot goes to the
// month its own time falls in; each month the input holds at least 1% of its
// spots in replaces the library's month whole, except a month that an
// earlier input of the same call (`monthsOfCall`) stored: that one keeps
// those spots and gains these. The caller holds the library's exclusive lock.
// The input is one unit: its records are converted into a file beside the
// library and split into new month files, and only once all of them are
// complete are they renamed over the months and the manifest rewritten. A
// failure before that leaves the library as it was, and removes what the
// input had written.
// `sourceName` is the input as the manifest remembers it.
AddResult AddToLibrary(const std::string& csvPath, const std::string& sourceName,
                       const std::filesystem::path& dir, std::set<YearMonth>& monthsOfCall,
                       BigReadln& reader, ProgressSink& progress);

// What the user is told when an input fails after `inputsBefore` inputs of
// the same call went in: "<input>[, line N]: <failure>. Nothing of it was
// stored; the input before it is in the library", the line being that of a
// field that did not convert.
std::string AddFailureText(const std::string& input, const AppError& failure,
                           std::size_t inputsBefore);

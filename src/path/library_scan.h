#pragma once

#include <filesystem>

#include "core/progress.h"
#include "core/settings.h"
#include "core/year_month.h"
#include "path/range_answer.h"

// Scans every month of the library in `dir` from `from` to `to` (both
// included) with `settings`: each month's record file is read whole (its
// order does not matter), under a shared lock, its days limited to
// daylo..dayhi; months and parts of months are independent and scanned on
// every core. The answer holds one MonthGrid per held month and lists the
// months the library lacks. Fails with AppError when no month of the library
// lies in the range, or with a file's message.
RangeAnswer ScanLibrary(const std::filesystem::path& dir, const PathSettings& settings,
                        YearMonth from, YearMonth to, ProgressSink& progress);

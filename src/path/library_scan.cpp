#include "path/library_scan.h"

#include "core/errors.h"

RangeAnswer ScanLibrary(const std::filesystem::path&, const PathSettings&, YearMonth from,
                        YearMonth to, ProgressSink&) {
    RangeAnswer answer;
    answer.from = from;
    answer.to = to;
    throw AppError("not yet");
}

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_handle.h"
#include "core/year_month.h"

// The library of months: one record file per month in the working folder,
// "spotlane-YYYY-MM.dat", in the format of "spotlane.dat", and a manifest,
// "spotlane-months.txt", that remembers each month's sources, when it was
// added, and what its records hold.

inline constexpr const char* kManifestFileName = "spotlane-months.txt";

// "spotlane-2024-03.dat".
std::string MonthFileName(YearMonth month);

// One month of the library, as the manifest tells it.
struct LibraryMonth {
    YearMonth month;
    int64_t records = 0;
    int firstDay = 0;                 // the first and last day of the month that hold spots
    int lastDay = 0;                  // (0 when the month holds none)
    std::string added;                // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::vector<std::string> sources; // the archives' names as given
};

// The library's months, oldest first; empty when there is none. Fails with
// AppError when the manifest cannot be read or is damaged.
std::vector<LibraryMonth> ReadLibrary(const std::filesystem::path& dir);

// What the listing of the library shows of one month, for both front ends.
struct MonthListing {
    YearMonth month;
    int64_t spots = 0;
    std::string days;    // "3-28", the first and last day with spots; "-" when none
    std::string bytes;   // the record file's size, "missing" when it is gone
    std::string sources; // the sources as given, joined by ", "
};

// The library's months, oldest first, read under the library's shared lock.
std::vector<MonthListing> ListMonths(const std::filesystem::path& dir);

// Replaces the manifest with `months` (written beside it, then renamed over
// it, so that it is always whole).
void WriteLibrary(const std::filesystem::path& dir, const std::vector<LibraryMonth>& months);

// Whether `path` (relative to `dir` or absolute) is a file of the library:
// a month's record file or the manifest. An output of that name is refused.
bool IsLibraryFile(const std::filesystem::path& dir, const std::string& path);

// The library's lock: the working folder itself is locked (flock), shared by
// a scan of months and exclusive for an add, so that no scan reads a month
// that an add is replacing and two adds never interleave. Fails with "File
// is in use by another command" without waiting.
FileHandle LockLibrary(const std::filesystem::path& dir, bool exclusive);

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_handle.h"
#include "core/year_month.h"

// The library of months: one record file per month in the working folder,
// "spotlane-YYYY-MM.dat" or "spotlane-YYYY-MM.b.dat", in the format of
// "spotlane.dat", and a manifest, "spotlane-months.txt", that names each
// month's file and remembers its sources, when it was added, and what its
// records hold. The manifest is the library: a month is replaced by writing
// its new file under the name the manifest does not use, and the one rename
// of a new manifest over the old puts every month of an input in at once.

inline constexpr const char* kManifestFileName = "spotlane-months.txt";
// Where an add converts its input, beside the library.
inline constexpr const char* kAddScratchFileName = "spotlane-add.tmp";

// "spotlane-2024-03.dat", the name of a month's first file (and of every
// month of a library written before the manifest named the files).
std::string MonthFileName(YearMonth month);

// One month of the library, as the manifest tells it.
struct LibraryMonth {
    YearMonth month;
    int64_t records = 0;
    int firstDay = 0;                 // the first and last day of the month that hold spots
    int lastDay = 0;                  // (0 when the month holds none)
    std::string added;                // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::string file;                 // the record file's name in the folder
    std::vector<std::string> sources; // the archives' names as given
};

// The library's months, oldest first; empty when there is none. Fails with
// AppError when the manifest cannot be read or is damaged ("The library's
// list of months is damaged": a line it cannot read, a month listed twice, a
// file name that is no name of its month).
std::vector<LibraryMonth> ReadLibrary(const std::filesystem::path& dir);

// The name a new file of `month` gets: of the month's two names, the one
// that `library` does not use, so that the month's file stays as it is
// until a new manifest names the new one.
std::string NewMonthFileName(YearMonth month, const std::vector<LibraryMonth>& library);

// Fails with "The library is damaged: ..." when the month's file holds
// other than the records its manifest tells (records = size / 19; a partial
// record at its end is left to the reader, which fails on it). A missing
// file passes: its readers tell it.
void CheckMonthFile(const std::filesystem::path& dir, const LibraryMonth& month);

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

// Replaces the manifest with `months`: written beside it and flushed to the
// disk, the folder flushed (the names of the months' new files, which the
// caller has flushed), renamed over the old manifest, and the folder flushed
// again. The rename is the one moment the library changes: a kill before it
// leaves the old library, one after it the new.
void WriteLibrary(const std::filesystem::path& dir, const std::vector<LibraryMonth>& months);

// Whether `path` (relative to `dir` or absolute) is a file of the library:
// a month's record file or the manifest. An output of that name is refused.
bool IsLibraryFile(const std::filesystem::path& dir, const std::string& path);

// The library's lock: the working folder itself is locked (flock), shared by
// a scan of months and exclusive for an add, so that no scan reads a month
// that an add is replacing and two adds never interleave. Fails with "File
// is in use by another command" without waiting. Once locked, what an add
// that was killed left is removed: its scratch file, ".new" files and
// month files the manifest does not name (never without a lock, when the
// file system has none, as an add may be writing them).
FileHandle LockLibrary(const std::filesystem::path& dir, bool exclusive);

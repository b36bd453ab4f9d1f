#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/progress.h"
#include "import/big_readln.h"
#include "import/line_months.h"
#include "import/loose_real.h"
#include "input/byte_source.h"
#include "records/spot_file.h"

// The CSV is read in chunks of this size, several under way at once. A chunk
// small enough to stay in the core's own cache between its read (the
// system's copy) and its conversion costs less processor time than one of
// 1 MiB, which the copy of the next one pushes out before it is split.
inline constexpr std::size_t kCsvChunkSize = std::size_t{1} << 17;

// Reads every line of `csv` from where it stands and appends one record per
// line to `out`, building each in `recordBuffer`, which is never cleared: a
// field a line does not supply keeps its last value. Bytes after the last
// line feed make a last line. Progress after every 1000th record ("25k  3"),
// events after every 100,000th, on the calling thread. The first failure (a
// field 5, 9 or 13 that is no integer, a read or write error) ends the
// conversion; the records of the lines before it have been handed to `out`,
// and `recordBuffer` holds what the lines up to the failing one put there.
// With `months`, appends to it the month of each line made a record of.
void ConvertCsv(ByteSource& csv, SpotFileWriter& out, SpotRecord& recordBuffer,
                ProgressSink& progress, LineMonths* months = nullptr,
                std::size_t chunkSize = kCsvChunkSize);

// What an import converted, for a front end's summary.
struct ImportSummary {
    uint64_t spots = 0;
    std::string head; // the data's first bytes (HeadTap), the first line's time stamp among them
    int lastDay = 0;  // the day of the last record; 0 without records
};

// The import command in folder `dir`: opens the CSV (the path "-" reads
// standard input), creates "spotlane.dat" there, locked for the whole run
// (another command's lock fails with "File is in use by another command",
// the file untouched), and appends one record per line, building each in
// `recordBuffer`. The CSV may be gzip-compressed or the first ".csv" member
// of a zip archive, as its first bytes tell (OpenDecompressor); its records
// are those of the plain CSV. Both files are closed on every path; the
// records of all whole lines before a failure are in the file, but where
// compressed data fails a check: "Compressed data is damaged" keeps only the
// records of the members whose checks passed before it (also where a line it
// garbled failed first). Compressed data that ends early fails with "The
// compressed data ends early"; an archive that cannot be read with
// "Unsupported zip archive"; a bzip2, xz or zstd file with
// UnreadableFormatMessage, before the record file is touched. A field that
// does not convert gives the error its line (AppError::line, from 1),
// compressed data that failed a note of the spots kept and the day of the last.
ImportSummary RunImport(const std::string& csvPath, const std::filesystem::path& dir,
                        SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress);

// RunImport into the record file `recordFile`; with `months`, appends to it
// the month of each line made a record of.
ImportSummary ImportCsvFile(const std::string& csvPath, const std::filesystem::path& recordFile,
                            SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress,
                            LineMonths* months);

// The import of any byte string as a CSV file (but for the first bytes of a
// gzip file or a zip archive): one whose first line is not of the archive's
// shape is refused before the record file is created; else it succeeds with
// one record per line, or fails with the integer message of a field of the
// line after the last record written (so does the conversion alone of a
// refused one); every record written has hour 0..23, day 1..31 and
// locator lengths of at most 6. The conversion in chunks of a few bytes, where
// lines cross chunk edges and the helper thread converts every other chunk
// ahead of the records before it, gives the same records, error and record
// buffer, and tells the same month of each line made a record of.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "fuzz_check.h"
#include "fuzz_work_dir.h"
#include "import/archive_shape.h"
#include "import/csv_import.h"
#include "import/line_months.h"
#include "input/decompressor.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines the reader delivers: every line feed ends one, and bytes after
// the last line feed make one more.
std::size_t countLines(std::string_view csv) {
    std::size_t lines = 0;
    for (const char c : csv)
        if (c == '\n')
            ++lines;
    if (!csv.empty() && csv.back() != '\n')
        ++lines;
    return lines;
}

// Line `index` (0-based) without its line feed and carriage returns.
std::string lineAt(std::string_view csv, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start = csv.find('\n', start) + 1;
    const std::size_t end = std::min(csv.find('\n', start), csv.size());
    std::string line;
    for (const char c : csv.substr(start, end - start))
        if (c != '\r')
            line.push_back(c);
    return line;
}

// The field text of "'<text>' is not a valid integer value"; aborts on any
// other message.
std::string integerFieldOf(const std::string& message) {
    static const std::string suffix = "' is not a valid integer value";
    if (message.size() < suffix.size() + 1 || message.front() != '\'' ||
        message.compare(message.size() - suffix.size(), suffix.size(), suffix) != 0) {
        std::fprintf(stderr, "unexpected message: %s\n", message.c_str());
        std::abort();
    }
    return message.substr(1, message.size() - suffix.size() - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view csv(reinterpret_cast<const char*>(data), size);
    // The import reads these first bytes as a gzip file or a zip archive, or
    // refuses them as bzip2, xz or zstd: fuzz_compressed_import's ground.
    if (ContainerOf(csv.substr(0, FileSource::kPeekSize)) != CsvContainer::Plain)
        return 0;
    // Fresh files rather than emptied ones: ext4 writes an emptied file back
    // to disk when it is closed, which would make every run wait for the disk.
    const std::filesystem::path csvPath = FuzzWorkDir() / "month.csv";
    std::filesystem::remove(csvPath);
    std::filesystem::remove(FuzzWorkDir() / kSpotFileName);
    std::ofstream(csvPath, std::ios::binary | std::ios::trunc)
        .write(csv.data(), static_cast<std::streamsize>(csv.size()));

    // The buffer starts as at program start, all zeros: lines that supply no
    // time stamp before the first one that does must still be dated.
    SpotRecord buffer{};
    BigReadln reader;
    NullProgress progress;
    std::string error;
    LineMonths months;
    bool refused = false;
    try {
        ImportCsvFile(csvPath.string(), FuzzWorkDir() / kSpotFileName, buffer, reader, progress,
                      &months);
    } catch (const AppError& e) {
        error = e.message();
        refused = IsNotAnArchive(e);
    }
    FUZZ_CHECK(refused == !StartsLikeAnArchive(csv));
    if (refused) {
        FUZZ_CHECK(!std::filesystem::exists(FuzzWorkDir() / kSpotFileName));
        // The conversion alone, in the import's chunks, for the checks below.
        error.clear();
        FileHandle file = FileHandle::open(csvPath.string(), O_RDONLY);
        FileSource source(file);
        SpotFileWriter writer = SpotFileWriter::create((FuzzWorkDir() / kSpotFileName).string());
        try {
            ConvertCsv(source, writer, buffer, progress, &months);
            writer.close();
        } catch (const AppError& e) {
            error = e.message();
        }
    }

    const std::string records = readFile(FuzzWorkDir() / kSpotFileName);

    const std::filesystem::path chunkedPath = FuzzWorkDir() / "chunked.dat";
    std::filesystem::remove(chunkedPath);
    SpotRecord chunkedBuffer{};
    std::string chunkedError;
    LineMonths chunkedMonths;
    {
        FileHandle file = FileHandle::open(csvPath.string(), O_RDONLY);
        FileSource source(file);
        SpotFileWriter writer = SpotFileWriter::create(chunkedPath.string());
        try {
            ConvertCsv(source, writer, chunkedBuffer, progress, &chunkedMonths, 1 + size % 97);
            writer.close();
        } catch (const AppError& e) {
            chunkedError = e.message();
        }
    }
    FUZZ_CHECK(chunkedError == error);
    FUZZ_CHECK(readFile(chunkedPath) == records);
    FUZZ_CHECK(std::memcmp(&chunkedBuffer, &buffer, sizeof buffer) == 0);
    FUZZ_CHECK(chunkedMonths.runs() == months.runs());
    FUZZ_CHECK(records.size() % SPOT_RECORD_SIZE == 0);
    const std::size_t count = records.size() / SPOT_RECORD_SIZE;
    FUZZ_CHECK(std::accumulate(months.runs().begin(), months.runs().end(), uint64_t{0},
                               [](uint64_t sum, const LineMonths::Run& run) {
                                   return sum + run.lines;
                               }) == count);
    for (std::size_t i = 0; i < count; ++i) {
        SpotRecord r;
        std::memcpy(&r, records.data() + i * SPOT_RECORD_SIZE, SPOT_RECORD_SIZE);
        FUZZ_CHECK(r.hour >= 0 && r.hour <= 23);
        FUZZ_CHECK(r.day >= 1 && r.day <= 31);
        FUZZ_CHECK(r.rxLoc.length <= 6 && r.txLoc.length <= 6);
    }

    const std::size_t lines = countLines(csv);
    if (error.empty()) {
        FUZZ_CHECK(count == lines);
    } else {
        // The line after the last record is the one with the bad field.
        FUZZ_CHECK(count < lines);
        FUZZ_CHECK(lineAt(csv, count).find(integerFieldOf(error)) != std::string::npos);
    }
    return 0;
}

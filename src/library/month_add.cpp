#include "library/month_add.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

#include <fcntl.h>

#include "core/errors.h"
#include "core/file_handle.h"
#include "import/archive_shape.h"
#include "import/csv_import.h"
#include "import/line_months.h"
#include "records/month_library.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyRecords = 65536;

// Files the input has written beside the library, removed unless kept.
class Scratch {
public:
    explicit Scratch(fs::path dir) : dir_(std::move(dir)) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ignored;
        for (const fs::path& file : files_)
            fs::remove(file, ignored);
    }
    fs::path add(const std::string& name) {
        files_.push_back(dir_ / name);
        return files_.back();
    }
    void keep(const fs::path& file) { std::erase(files_, file); }

private:
    fs::path dir_;
    std::vector<fs::path> files_;
};

// The file's data on the disk, before a manifest names it.
void SyncFile(const fs::path& path) {
    FileHandle file = FileHandle::open(path.string(), O_RDONLY);
    file.sync();
    file.close();
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A month's records as they pass: how many, and the days they hold. With
// `out`, they are also written there.
struct MonthRecords {
    SpotFileWriter* out = nullptr;
    int64_t records = 0;
    int firstDay = 0;
    int lastDay = 0;

    void take(const SpotRecord* run, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const int day = run[i].day;
            firstDay = firstDay == 0 ? day : std::min(firstDay, day);
            lastDay = std::max(lastDay, day);
        }
        if (out != nullptr)
            out->write(run, count);
        records += static_cast<int64_t>(count);
    }
};

// Hands records [first, first + count) of `in` to `to`.
void passRecords(const SpotFileReader& in, uint64_t first, uint64_t count, MonthRecords& to,
                 SpotRecord* buffer) {
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(count, kCopyRecords));
        const std::size_t got = in.readAt(first, buffer, want);
        if (got != want)
            throw AppError("Read beyond end of file");
        to.take(buffer, got);
        first += got;
        count -= got;
    }
}

} // namespace

AddResult AddToLibrary(const std::string& csvPath, const std::string& sourceName,
                       const fs::path& dir, MonthsOfCall& monthsOfCall, BigReadln& reader,
                       ProgressSink& progress) {
    Scratch scratch(dir);
    const fs::path converted = scratch.add(kAddScratchFileName);
    LineMonths months;
    SpotRecord recordBuffer{};
    ImportCsvFile(csvPath, converted, recordBuffer, reader, progress, &months);

    AddResult result;
    const std::vector<LineMonths::Run>& runs = months.runs();
    std::map<int32_t, int64_t> perMonth;
    for (const LineMonths::Run& run : runs) {
        const auto lines = static_cast<int64_t>(run.lines);
        result.lines += lines;
        if (run.monthKey == LineMonths::kUndated)
            result.undated += lines;
        else
            perMonth[run.monthKey] += lines;
    }
    const SpotFileReader records = SpotFileReader::open(converted.string());
    if (records.fileSize() != static_cast<uint64_t>(result.lines) * SPOT_RECORD_SIZE)
        throw AppError("The archive's lines and records do not agree: " + csvPath);

    std::vector<LibraryMonth> library = ReadLibrary(dir);
    const std::string added = utcNow();
    const auto buffer = std::make_unique<SpotRecord[]>(kCopyRecords);
    std::vector<LibraryMonth> stored;
    for (const auto& [key, count] : perMonth) {
        if (!StoresMonth(count, result.lines)) {
            result.strays += count;
            continue;
        }
        const YearMonth month = YearMonth::fromKey(key);
        // Never a name the manifest uses: the month's file stays as it is
        // until the new manifest names this one.
        const std::string name = NewMonthFileName(month, library);
        const fs::path fresh = scratch.add(name);
        MonthRecords taken;
        if (count == result.lines) {
            // The whole input is this month: its record file is the month's.
            passRecords(records, 0, static_cast<uint64_t>(count), taken, buffer.get());
            SyncFile(converted);
            if (std::rename(converted.c_str(), fresh.c_str()) != 0)
                ThrowFileError(errno);
        } else {
            RemoveQuietly(fresh); // no month's file: never written through a link
            SpotFileWriter out = SpotFileWriter::create(fresh.string());
            taken.out = &out;
            uint64_t line = 0;
            for (const LineMonths::Run& run : runs) {
                if (run.monthKey == key)
                    passRecords(records, line, run.lines, taken, buffer.get());
                line += run.lines;
            }
            out.close();
            SyncFile(fresh);
        }
        stored.push_back(
            {month, taken.records, taken.firstDay, taken.lastDay, added, name, {sourceName}});
        const auto earlier = monthsOfCall.find(month);
        result.months.push_back(
            {month, count, earlier == monthsOfCall.end() ? std::string() : earlier->second});
    }
    if (stored.empty())
        return result;

    // The commit: one rename of the manifest that names the new files, all
    // of them complete and on the disk. Only then do the files it replaced
    // go; a kill before that leaves them to the next command (LockLibrary).
    std::vector<std::string> replaced;
    for (LibraryMonth& info : stored) {
        for (const LibraryMonth& m : library)
            if (m.month == info.month)
                replaced.push_back(m.file);
        std::erase_if(library, [&info](const LibraryMonth& m) { return m.month == info.month; });
        library.push_back(std::move(info));
    }
    std::sort(library.begin(), library.end(),
              [](const LibraryMonth& a, const LibraryMonth& b) { return a.month < b.month; });
    WriteLibrary(dir, library);
    for (const LibraryMonth& m : library)
        scratch.keep(dir / m.file);
    for (const std::string& file : replaced)
        RemoveQuietly(dir / file);
    for (const AddResult::Month& m : result.months)
        monthsOfCall[m.month] = sourceName;
    return result;
}

std::string AddFailureText(const std::string& input, const AppError& failure,
                           std::size_t inputsBefore) {
    // A failure whose message names the input needs no name before it.
    std::string message = IsNotAnArchive(failure) ? "" : input;
    if (failure.line() > 0)
        message += ", line " + std::to_string(failure.line());
    message += (message.empty() ? "" : ": ") + failure.message() + ". Nothing of it was stored";
    if (inputsBefore == 1)
        message += "; the input before it is in the library";
    else if (inputsBefore > 1)
        message += "; the " + std::to_string(inputsBefore) + " inputs before it are in the library";
    return message;
}

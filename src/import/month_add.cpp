#include "import/month_add.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

#include "core/errors.h"
#include "import/csv_import.h"
#include "import/month_tags.h"
#include "records/month_library.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kConvertedName = "spotlane-add.tmp";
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

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A month's new file and the days its records hold.
struct MonthWriter {
    SpotFileWriter out;
    int64_t records = 0;
    int firstDay = 0;
    int lastDay = 0;

    void write(const SpotRecord* records_, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const int day = records_[i].day;
            firstDay = firstDay == 0 ? day : std::min(firstDay, day);
            lastDay = std::max(lastDay, day);
        }
        out.write(records_, count);
        records += static_cast<int64_t>(count);
    }
};

// Copies records [first, first + count) of `in` to `to`.
void copyRecords(const SpotFileReader& in, uint64_t first, uint64_t count, MonthWriter& to,
                 SpotRecord* buffer) {
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(count, kCopyRecords));
        const std::size_t got = in.readAt(first, buffer, want);
        if (got != want)
            throw AppError("Read beyond end of file");
        to.write(buffer, got);
        first += got;
        count -= got;
    }
}

} // namespace

AddResult AddToLibrary(const std::string& csvPath, const fs::path& dir,
                       std::set<YearMonth>& monthsOfCall, BigReadln& reader,
                       ProgressSink& progress) {
    Scratch scratch(dir);
    const fs::path converted = scratch.add(kConvertedName);
    std::unique_ptr<MonthTags> tags;
    SpotRecord recordBuffer{};
    ImportCsvFile(csvPath, converted, recordBuffer, reader, progress,
                  [&tags](ByteSource& csv) -> ByteSource& {
                      tags = std::make_unique<MonthTags>(csv);
                      return *tags;
                  });

    AddResult result;
    const std::vector<MonthTags::Run>& runs = tags->finish();
    std::map<int32_t, int64_t> perMonth;
    for (const MonthTags::Run& run : runs) {
        result.lines += run.lines;
        if (run.monthKey == MonthTags::kUndated)
            result.undated += run.lines;
        else
            perMonth[run.monthKey] += run.lines;
    }
    const SpotFileReader records = SpotFileReader::open(converted.string());
    if (records.fileSize() != static_cast<uint64_t>(result.lines) * SPOT_RECORD_SIZE)
        throw AppError("The archive's lines and records do not agree: " + csvPath);

    std::vector<LibraryMonth> library = ReadLibrary(dir);
    const std::string added = utcNow();
    const auto buffer = std::make_unique<SpotRecord[]>(kCopyRecords);
    std::vector<std::pair<fs::path, fs::path>> renames; // new file -> month file
    std::vector<LibraryMonth> stored;
    for (const auto& [key, count] : perMonth) {
        if (count * 100 < result.lines * kMonthSharePercent) {
            result.strays += count;
            continue;
        }
        const YearMonth month = YearMonth::fromKey(key);
        const fs::path file = dir / MonthFileName(month);
        const fs::path fresh = scratch.add(MonthFileName(month) + ".new");
        MonthWriter writer{SpotFileWriter::create(fresh.string())};
        const bool joined = monthsOfCall.contains(month);
        auto entry = std::find_if(library.begin(), library.end(),
                                  [month](const LibraryMonth& m) { return m.month == month; });
        LibraryMonth info{month, 0, 0, 0, added, {}};
        if (joined && entry != library.end()) {
            const SpotFileReader earlier = SpotFileReader::open(file.string());
            copyRecords(earlier, 0, earlier.fileSize() / SPOT_RECORD_SIZE, writer, buffer.get());
            info.sources = entry->sources;
        }
        uint64_t line = 0;
        for (const MonthTags::Run& run : runs) {
            if (run.monthKey == key)
                copyRecords(records, line, run.lines, writer, buffer.get());
            line += run.lines;
        }
        writer.out.close();
        info.records = writer.records;
        info.firstDay = writer.firstDay;
        info.lastDay = writer.lastDay;
        info.sources.push_back(csvPath == "-" ? "(standard input)" : csvPath);
        stored.push_back(std::move(info));
        renames.emplace_back(fresh, file);
        result.months.push_back({month, count, joined});
    }

    // Every new month file is complete: now they replace the old ones, and
    // the manifest says so. No scan runs meanwhile (the library's lock).
    for (const auto& [fresh, file] : renames) {
        if (std::rename(fresh.c_str(), file.c_str()) != 0)
            ThrowFileError(errno);
        scratch.keep(fresh);
    }
    for (LibraryMonth& info : stored) {
        monthsOfCall.insert(info.month);
        std::erase_if(library, [&info](const LibraryMonth& m) { return m.month == info.month; });
        library.push_back(std::move(info));
    }
    std::sort(library.begin(), library.end(),
              [](const LibraryMonth& a, const LibraryMonth& b) { return a.month < b.month; });
    WriteLibrary(dir, library);
    return result;
}

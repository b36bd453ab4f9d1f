/*
 * Keeps the month note in step with the record file across an import. The record file's identity
 * is taken before the import runs and is looked at again only if the import throws, to tell
 * whether the note still describes the file. On success the runs gathered in the LineMonths are
 * totalled per month, and the winner goes into the note.
 */
#include "import/import_month.h"

#include <map>
#include <sys/stat.h>

#include "records/month_note.h"
#include "records/spot_file.h"

namespace {

// What tells a record file apart from the one it replaced: a new file, or
// the old one emptied and written again.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileIdentity& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileIdentity identityOf(const std::filesystem::path& file) {
    struct stat st {};
    // When stat fails the default identity comes back, so a file absent both before and after the
    // import compares equal and the note stays.
    if (stat(file.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

} // namespace

std::optional<YearMonth> MostLinesMonth(const LineMonths& months) {
    std::map<int32_t, uint64_t> lines;
    for (const LineMonths::Run& run : months.runs())
        if (run.monthKey != LineMonths::kUndated)
            lines[run.monthKey] += run.lines;
    std::optional<YearMonth> most;
    uint64_t mostLines = 0;
    // Keys come in ascending order and only a larger count wins, so with 500 lines each in two
    // months the first one stays.
    for (const auto& [key, count] : lines)
        if (count > mostLines) {
            most = YearMonth::fromKey(key);
            mostLines = count;
        }
    return most;
}

ImportSummary NotingImportMonth(const std::filesystem::path& dir,
                                const std::function<ImportSummary(LineMonths*)>& import) {
    const std::filesystem::path records = dir / kSpotFileName;
    const FileIdentity before = identityOf(records);
    LineMonths months;
    ImportSummary summary;
    try {
        summary = import(&months);
    } catch (...) {
        if (!(identityOf(records) == before)) {
            try {
                WriteMonthNote(dir, std::nullopt);
            } catch (const AppError&) {
                // The import's failure is the one to tell.
            }
        }
        throw;
    }
    WriteMonthNote(dir, MostLinesMonth(months));
    return summary;
}

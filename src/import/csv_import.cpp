#include "import/csv_import.h"

#include <cstdint>

#include "import/csv_line.h"
#include "main/errors.h"

namespace {

constexpr int kRecordsPerProgress = 1000;
constexpr int64_t kThousandsPerEvents = 100;
static_assert(kCsvTailLength <= UINT16_MAX, "comma offsets in the tail are 16-bit");

// Closes the reader when the import leaves early; the error on its way out is
// the one to show, so closing stays quiet.
class ReaderCloser {
public:
    explicit ReaderCloser(BigReadln& reader) : reader_(reader) {}
    ReaderCloser(const ReaderCloser&) = delete;
    ReaderCloser& operator=(const ReaderCloser&) = delete;
    ~ReaderCloser() { reader_.big_close_quietly(); }

private:
    BigReadln& reader_;
};

// A time that no line has supplied yet (the buffer starts as zeros, or holds
// what a scan of a damaged file left) counts as an empty time field does:
// 1970-01-01 00:00 UTC, day 1, hour 0. So every record written is dated.
void keepDateInRange(SpotRecord& record) {
    if (record.day < 1 || record.day > 31 || record.hour < 0 || record.hour > 23) {
        record.day = 1;
        record.hour = 0;
    }
}

} // namespace

void ConvertCsv(BigReadln& reader, SpotFileWriter& out, SpotRecord& recordBuffer,
                ProgressSink& progress) {
    CsvLineConverter converter;
    LineSplit line;
    int batchCount = 0;
    int64_t thousands = 0;
    while (!reader.big_eof()) {
        if (!reader.big_read_split(kCsvTailLength, line))
            break;
        if (line.hasComma)
            converter.convert(line.tail, line.commas, line.commaCount, recordBuffer);
        keepDateInRange(recordBuffer);
        out.write(recordBuffer);
        if (++batchCount == kRecordsPerProgress) {
            ++thousands;
            progress.showProgress(ProgressText(thousands, recordBuffer.day));
            if (thousands % kThousandsPerEvents == 0)
                progress.processEvents();
            batchCount = 0;
        }
    }
}

void RunImport(const std::string& csvPath, const std::filesystem::path& dir,
               SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress) {
    // The CSV first: one that cannot be opened leaves the record file alone.
    if (csvPath == "-")
        reader.big_open_stdin();
    else
        reader.big_open(csvPath);
    const ReaderCloser closer(reader);
    // On an error the writer's destructor hands every pending record to the
    // file before the error leaves this function.
    SpotFileWriter out = SpotFileWriter::create(dir / kSpotFileName);
    try {
        ConvertCsv(reader, out, recordBuffer, progress);
    } catch (const AppError&) {
        // Records are written in the background: a write that failed there
        // came before this line's error, and is the one to report.
        out.flush();
        throw;
    }
    reader.big_close();
    out.close();
}

#include "import/csv_import.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <semaphore>

#include "core/errors.h"
#include "core/worker_thread.h"
#include "import/chunk_records.h"
#include "import/csv_chunk.h"
#include "import/csv_line.h"
#include "import/decompressor.h"

namespace {

constexpr int kRecordsPerProgress = 1000;
// The helper stores one record per this many bytes of its chunk at most: an
// archive's lines are ten times as long.
constexpr std::size_t kBytesPerStoredRecord = 8;
constexpr int64_t kThousandsPerEvents = 100;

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

// Appends records to the file and reports progress after every 1000th.
class RecordOutput {
public:
    RecordOutput(SpotFileWriter& out, ProgressSink& progress, SpotRecord& recordBuffer)
        : out_(out), progress_(progress), recordBuffer_(recordBuffer) {}

    // Converts the chunk's remaining lines into records right where the file
    // takes them, each starting as a copy of the one before: built in place,
    // a record is never copied again straight after its fields were stored
    // one by one, which would cost the processor a wait. `recordBuffer` is
    // the record before the first and ends as the last (or as the failing
    // line left it).
    void convertRest(CsvChunk& chunk, CsvLineConverter& converter, SpotRecord& recordBuffer) {
        // The record the buffer holds by now: the last one built, complete or
        // cut short by a failure.
        const SpotRecord* last = &recordBuffer;
        try {
            while (chunk.nextLine()) {
                SpotRecord& record = out_.slot();
                record = *last;
                last = &record;
                converter.convertLine(chunk.line(), record);
                out_.append();
                if (++batchCount_ == kRecordsPerProgress)
                    thousandDone(record);
            }
        } catch (...) {
            recordBuffer = *last;
            throw;
        }
        recordBuffer = *last;
    }

    // Writes records converted ahead. A failed write ends the conversion with
    // the record buffer at the record handed over last, as if the lines had
    // been converted one after another, not at the end of the chunk.
    void operator()(const SpotRecord* records, std::size_t count) {
        try {
            while (count > 0) {
                const std::size_t n =
                    std::min(count, static_cast<std::size_t>(kRecordsPerProgress - batchCount_));
                out_.write(records, n);
                records += n;
                count -= n;
                batchCount_ += static_cast<int>(n);
                if (batchCount_ == kRecordsPerProgress)
                    thousandDone(records[-1]);
            }
        } catch (...) {
            recordBuffer_ = out_.lastAppended();
            throw;
        }
    }

private:
    void thousandDone(const SpotRecord& last) {
        ++thousands_;
        progress_.showProgress(ProgressText(thousands_, last.day));
        if (thousands_ % kThousandsPerEvents == 0)
            progress_.processEvents();
        batchCount_ = 0;
    }

    SpotFileWriter& out_;
    ProgressSink& progress_;
    SpotRecord& recordBuffer_;
    int batchCount_ = 0;
    int64_t thousands_ = 0;
};

} // namespace

// The calling thread converts the even chunks straight into the record
// buffer; a helper converts each odd one meanwhile, before the record that
// precedes it is known (ChunkRecords), and the calling thread completes and
// writes its records in turn. Chunks are read in file order, each by the
// thread that converts it, so that pipes work as files do. The helper's
// records alternate between two stores, so that it can go on with its next
// chunk while the calling thread writes the last one's. A store holds the
// records of an archive's chunk many times over; the lines of a chunk of
// far shorter ones that do not fit are converted by the calling thread.
void ConvertCsv(ByteSource& csv, SpotFileWriter& out, SpotRecord& recordBuffer,
                ProgressSink& progress, std::size_t chunkSize) {
    RecordOutput output(out, progress, recordBuffer);
    CsvChunk mine(chunkSize);
    CsvChunk theirs(chunkSize);
    CsvLineConverter myConverter;
    CsvLineConverter theirConverter;
    const std::size_t capacity = chunkSize / kBytesPerStoredRecord + 1;
    ChunkRecords theirRecords[2] = {ChunkRecords(capacity), ChunkRecords(capacity)};
    std::binary_semaphore theirsRead(0);
    // Declared after everything its jobs use: leaving early, its destructor
    // waits for the job at hand.
    WorkerThread helper;
    // Never throws: the chunk and its records keep their failures for commit().
    const auto startHelper = [&](ChunkRecords& records) {
        helper.start([&csv, &mine, &theirs, &records, &theirConverter, &theirsRead] {
            theirs.read(csv, &mine);
            theirsRead.release();
            records.convert(theirs, theirConverter);
        });
    };
    const auto convertRest = [&](CsvChunk& chunk) {
        output.convertRest(chunk, myConverter, recordBuffer);
    };
    int slot = 0;
    mine.read(csv, nullptr);
    bool helped = !mine.last();
    if (helped)
        startHelper(theirRecords[slot]);
    for (;;) {
        convertRest(mine);
        if (!helped)
            return;
        theirsRead.acquire();
        const bool more = !theirs.last();
        if (more)
            mine.read(csv, &theirs);
        helper.wait();
        const ChunkRecords& done = theirRecords[slot];
        slot = 1 - slot;
        helped = more && !mine.last();
        // The helper reads its next chunk over this one: not before the lines
        // it left over have been converted.
        const bool leftOver = done.full();
        if (helped && !leftOver)
            startHelper(theirRecords[slot]);
        done.commit(recordBuffer, output);
        if (leftOver) {
            convertRest(theirs);
            if (helped)
                startHelper(theirRecords[slot]);
        }
        if (!more)
            return;
    }
}

void RunImport(const std::string& csvPath, const std::filesystem::path& dir,
               SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress) {
    ImportCsvFile(csvPath, dir / kSpotFileName, recordBuffer, reader, progress, nullptr);
}

void ImportCsvFile(const std::string& csvPath, const std::filesystem::path& recordFile,
                   SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress,
                   const CsvFilter& filter) {
    // The CSV first: one that cannot be opened leaves the record file alone.
    if (csvPath == "-")
        reader.big_open_stdin();
    else
        reader.big_open(csvPath);
    const ReaderCloser closer(reader);
    // A format the import cannot read leaves the record file alone too.
    FileSource file(reader.big_file());
    const std::unique_ptr<ByteSource> decompressor = OpenDecompressor(file);
    ByteSource& bytes = decompressor ? *decompressor : file;
    ByteSource& csv = filter ? filter(bytes) : bytes;
    // On an error the writer's destructor hands every pending record to the
    // file before the error leaves this function.
    SpotFileWriter out = SpotFileWriter::create(recordFile);
    try {
        ConvertCsv(csv, out, recordBuffer, progress);
    } catch (const AppError& failure) {
        // Records are written in the background: a write that failed there
        // came before this line's error, and is the one to report. A user
        // who ended the program waits for nothing more.
        out.flush();
        if (!out.failed() && dynamic_cast<const CommandCancelled*>(&failure) == nullptr)
            csv.verifyRest();
        throw;
    }
    reader.big_close();
    out.close();
}

#include "import/csv_import.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/thread_priority.h"
#include "core/worker_thread.h"
#include "import/archive_shape.h"
#include "import/chunk_records.h"
#include "import/csv_chunk.h"
#include "import/csv_line.h"
#include "import/head_tap.h"
#include "import/import_month.h"
#include "import/verified_lines.h"
#include "input/decompressor.h"

namespace {

constexpr int kRecordsPerProgress = 1000;
// The helper stores one record per this many bytes of its chunk at most: an
// archive's lines are ten times as long.
constexpr std::size_t kBytesPerStoredRecord = 8;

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
    // takes them (convertLines).
    void convertRest(CsvChunk& chunk, CsvLineConverter& converter, SpotRecord& recordBuffer,
                     LineMonths* months) {
        convertLines([&chunk] { return chunk.nextLine() ? &chunk.line() : nullptr; }, converter,
                     recordBuffer, months);
    }
    // The one line a chunk's first line is.
    void convertLine(const LineSplit& line, CsvLineConverter& converter, SpotRecord& recordBuffer,
                     LineMonths* months) {
        const LineSplit* next = &line;
        convertLines([&next] { return std::exchange(next, nullptr); }, converter, recordBuffer,
                     months);
    }

    // Converts the lines `next` gives (nullptr: no more) into records right
    // where the file takes them, each starting as a copy of the one before:
    // built in place, a record is never copied again straight after its
    // fields were stored one by one, which would cost the processor a wait.
    // `recordBuffer` is the record before the first and ends as the last (or
    // as the failing line left it). With `months`, tells it the line of each
    // record made.
    template <class NextLine>
    void convertLines(NextLine next, CsvLineConverter& converter, SpotRecord& recordBuffer,
                      LineMonths* months) {
        // The record the buffer holds by now: the last one built, complete or
        // cut short by a failure.
        const SpotRecord* last = &recordBuffer;
        try {
            while (const LineSplit* line = next()) {
                SpotRecord& record = out_.slot();
                record = *last;
                last = &record;
                converter.convertLine(*line, record);
                out_.append();
                if (months != nullptr)
                    months->addLine(*line);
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

// The note of a compressed input's failure where none of its records was
// kept; false for a failure of any other kind.
bool noteNothingKept(AppError& failure) {
    const bool damaged = failure.message() == kCompressedDataDamaged;
    if (!damaged && failure.message() != kCompressedDataEndsEarly)
        return false;
    failure.setNote(damaged ? "nothing of it kept" : "no spots kept");
    return true;
}

// Tells the front end where the import failed: the line of a field that did
// not convert (every line before it gave one record), or what was kept of
// compressed data that failed. Data that ends early (a cut download) is as it
// was packed up to there: the records of its whole lines stay. Data that
// fails a check may have been wrong long before the check (a CRC-32 is only
// known at its member's end): only the records of the members verified
// before it stay, the first `verifiedRecords`, and the file is cut back to
// them. The day named is the last kept record's.
void describeFailure(AppError& failure, SpotFileWriter& out, uint64_t verifiedRecords) {
    if (failure.quotesInput()) {
        failure.setLine(out.written() + 1);
        return;
    }
    const bool damaged = failure.message() == kCompressedDataDamaged;
    if (!damaged && failure.message() != kCompressedDataEndsEarly)
        return;
    const std::optional<SpotRecord> last =
        out.cutBackTo(damaged ? std::min(verifiedRecords, out.written()) : out.written());
    if (!last) {
        noteNothingKept(failure);
        return;
    }
    const std::string upTo = "up to day " + std::to_string(last->day);
    failure.setNote(damaged ? "the " + std::to_string(out.written()) +
                                  " spots of the members before it kept, " + upTo
                            : std::to_string(out.written()) + " spots kept, " + upTo);
}

// The conversion's chunks on their way to the record file. Whichever thread
// is free reads and converts the next chunk, so that none waits for another
// while there is work, whatever a chunk costs each of them. A file that can
// be read at offsets is read by all of them at once, each its own chunk;
// other data (a pipe, a decompressor) one chunk after another, so that a
// pipe reads as a file does. The calling thread hands the chunks to the file
// in order, with the progress texts: it completes each chunk's first line,
// which the chunks before it began; the chunk to be written next it converts
// straight into the file; any other goes into records of its own
// (ChunkRecords), completed once the record before them is known. A chunk of
// lines far shorter than an archive's may not fit there; the calling thread
// converts the rest when it writes the chunk. The months of the lines, where
// they are asked for, go the same way: a chunk's into its slot, appended to
// the others' as the chunk is written.
class ChunkPipeline {
public:
    ChunkPipeline(ByteSource& csv, RecordOutput& output, SpotRecord& recordBuffer,
                  LineMonths* months, std::size_t chunkSize)
        : csv_(csv), offsetReader_(csv.offsetReader()), output_(output),
          recordBuffer_(recordBuffer), months_(months), chunkSize_(chunkSize),
          askBacklog_(!csv.producedAhead() || UsableCores() < kSpareCores) {
        const std::size_t capacity = chunkSize / kBytesPerStoredRecord + 1;
        for (Slot& slot : slots_) {
            slot.chunk = std::make_unique<CsvChunk>(chunkSize);
            slot.records = std::make_unique<ChunkRecords>(capacity);
        }
    }

    // On the calling thread, until every chunk is in the file or the first
    // failure in the order of the lines.
    void run() {
        // Declared after everything their jobs use: leaving early, their
        // destructors wait for the jobs at hand, which the stopper ends.
        std::vector<std::unique_ptr<WorkerThread>> helpers;
        const Stopper stopper(*this);
        const unsigned wanted = HelpersWanted(csv_);
        for (;;) {
            if (writeNext())
                continue;
            if (const std::optional<uint64_t> index = take(true)) {
                // One more helper at each chunk the calling thread reads
                // itself: a CSV of one chunk starts no thread, a short one
                // few.
                if (helpers.size() < wanted && !ended()) {
                    auto helper = std::make_unique<WorkerThread>();
                    if (helper->inBackground()) {
                        helper->start([this] { help(); });
                        helpers.push_back(std::move(helper));
                    }
                }
                convert(*index, myConverter_, true);
                continue;
            }
            if (!waitForWork())
                break;
        }
        for (const auto& helper : helpers)
            helper->wait();
    }

private:
    struct Slot {
        std::unique_ptr<CsvChunk> chunk;
        std::unique_ptr<ChunkRecords> records;
        LineMonths months;      // of the records' lines, when the import tells months
        bool converted = false; // into `records`, ready to be written
    };
    // Chunks under way at once: one being read and one converted by each
    // thread, and some slack for a thread that the system holds up (some
    // 4 MiB of the CSV, about 10 ms of work for one thread).
    static constexpr uint64_t kSlots = 32;
    static constexpr uint64_t kNoEnd = UINT64_MAX;

    // The threads that convert beside the calling one. Each further core
    // converts about as much as the first, until the calling thread, which
    // hands every record to the file, has no time left (the file's own
    // thread writes them out on another core): the generated month took
    // 0.45 s with one helper, 0.28 s with three and 0.25 s with seven to
    // nine, the same with more, on 15 cores. Where a decompressor's thread
    // sets the pace, the helpers share the cores left to it with the
    // inflater's own helpers: one until there are many (on 15 cores, beside
    // seven of those, three took the .csv.gz import from 0.71 to 0.58 s; on
    // eight more than one made it slower).
    static unsigned HelpersWanted(const ByteSource& csv) {
        const unsigned cores = UsableCores();
        if (csv.producedAhead())
            return std::clamp(cores / 5, 1u, kMaxHelpers);
        return std::clamp(cores > 2 ? cores - 2 : 1, 1u, kMaxHelpers);
    }
    static constexpr unsigned kMaxHelpers = 8;
    static constexpr unsigned kSpareCores = 8;

    // Ends the helpers' work when the calling thread leaves, early or not.
    class Stopper {
    public:
        explicit Stopper(ChunkPipeline& pipeline) : pipeline_(pipeline) {}
        Stopper(const Stopper&) = delete;
        Stopper& operator=(const Stopper&) = delete;
        ~Stopper() {
            {
                const std::lock_guard lock(pipeline_.mutex_);
                pipeline_.stopped_ = true;
            }
            pipeline_.helperWork_.notify_all();
        }

    private:
        ChunkPipeline& pipeline_;
    };

    Slot& slotOf(uint64_t index) { return slots_[index % kSlots]; }

    // Under the lock: whether the next chunk can be read now. A file read
    // at offsets takes any number of reads at once.
    bool canTake() const {
        return !reading_ && end_ == kNoEnd && !stopped_ && taken_ - written_ < kSlots;
    }
    // Under the lock: whether a helper may read the next chunk now. Where
    // one thread keeps up with the data's producer (a decompressor on a
    // thread of its own), another would only take that thread's core.
    bool helperCanTake() const { return helpWanted_ && canTake(); }
    bool allWritten() const { return end_ != kNoEnd && written_ > end_; }
    bool nextConverted() {
        return written_ < taken_ && written_ <= end_ && slotOf(written_).converted;
    }
    // Under the lock: whether the calling thread, or a helper, has waited
    // long enough.
    bool callerMayGoOn() { return allWritten() || nextConverted() || canTake(); }
    bool helperMayGoOn() const { return stopped_ || end_ != kNoEnd || helperCanTake(); }

    // Under the lock, after a change: which of the threads asleep it lets
    // go on. Only those are woken: a thread woken to find nothing to do
    // costs its waker a system call, and on a virtual machine a message to
    // another processor, some tens of microseconds, at every chunk. At the
    // end every helper is woken, to leave.
    struct Wake {
        bool caller = false;
        bool helper = false;
        bool allHelpers = false;
    };
    Wake wakeFor() {
        const bool helper = helpersWaiting_ > 0 && helperMayGoOn();
        return {callerWaits_ && callerMayGoOn(), helper, helper && (stopped_ || end_ != kNoEnd)};
    }
    // Outside the lock.
    void wake(Wake wake) {
        if (wake.caller)
            callerWork_.notify_one();
        if (wake.allHelpers)
            helperWork_.notify_all();
        else if (wake.helper)
            helperWork_.notify_one();
    }
    bool ended() {
        const std::lock_guard lock(mutex_);
        return end_ != kNoEnd;
    }

    // Reads the next chunk, if it can be read now; returns its number.
    std::optional<uint64_t> take(bool calling) {
        uint64_t index = 0;
        Wake woken;
        {
            const std::lock_guard lock(mutex_);
            if (!(calling ? canTake() : helperCanTake()))
                return std::nullopt;
            index = taken_++;
            // Reads one after another hold the next back until this one is in.
            reading_ = offsetReader_ == nullptr;
            // Reads at offsets: the next one may start at once.
            woken = wakeFor();
        }
        wake(woken);
        CsvChunk& chunk = *slotOf(index).chunk;
        if (offsetReader_ != nullptr)
            chunk.readAt(*offsetReader_, index * chunkSize_);
        else
            chunk.read(csv_);
        {
            const std::lock_guard lock(mutex_);
            reading_ = false;
            // Chunks read at once may end out of order; the data ends in the
            // first. Those taken after it are never written.
            if (chunk.last())
                end_ = std::min(end_, index);
            // Checked after each read, by the data's producer's measure.
            helpWanted_ = !askBacklog_ || csv_.backlogged();
            woken = wakeFor();
        }
        wake(woken);
        return index;
    }

    // Converts chunk `index`: straight into the file when the calling thread
    // holds the next one to be written, else into the chunk's records.
    void convert(uint64_t index, CsvLineConverter& converter, bool calling) {
        Slot& slot = slotOf(index);
        bool next = false;
        if (calling) {
            const std::lock_guard lock(mutex_);
            next = written_ == index;
        }
        if (next) {
            if (const LineSplit* first = slot.chunk->firstLine(carried_))
                output_.convertLine(*first, converter, recordBuffer_, months_);
            output_.convertRest(*slot.chunk, converter, recordBuffer_, months_);
            markWritten();
            return;
        }
        slot.records->convert(*slot.chunk, converter, months_ != nullptr ? &slot.months : nullptr);
        Wake woken;
        {
            const std::lock_guard lock(mutex_);
            slot.converted = true;
            woken = wakeFor();
        }
        wake(woken);
    }

    // Writes the next chunk if it has been converted; on the calling thread.
    bool writeNext() {
        {
            const std::lock_guard lock(mutex_);
            if (!nextConverted())
                return false;
        }
        Slot& slot = slotOf(written_);
        // Its first line comes before the lines converted ahead.
        if (const LineSplit* first = slot.chunk->firstLine(carried_))
            output_.convertLine(*first, myConverter_, recordBuffer_, months_);
        if (months_ != nullptr)
            months_->append(slot.months);
        slot.records->commit(recordBuffer_, output_);
        // No chunk is read into this slot before the lines left over have
        // been converted.
        if (slot.records->full())
            output_.convertRest(*slot.chunk, myConverter_, recordBuffer_, months_);
        {
            const std::lock_guard lock(mutex_);
            slot.converted = false;
        }
        markWritten();
        return true;
    }

    void markWritten() {
        Wake woken;
        {
            const std::lock_guard lock(mutex_);
            ++written_;
            woken = wakeFor();
        }
        wake(woken);
    }

    // Blocks the calling thread until there is something for it to do;
    // false once every chunk has been written.
    bool waitForWork() {
        std::unique_lock lock(mutex_);
        callerWaits_ = true;
        callerWork_.wait(lock, [this] { return callerMayGoOn(); });
        callerWaits_ = false;
        return !allWritten();
    }

    // A helper: reads and converts chunks until none is left to read or
    // the calling thread has stopped. Where the data comes from a thread of
    // its own and the cores are few, that thread sets the pace: the helpers
    // only take chunks while it is ahead, and run at the lowest priority, so
    // that they never hold that thread up waiting for a core (askBacklog_).
    void help() {
        if (askBacklog_ && csv_.producedAhead())
            GiveWayToOtherThreads();
        CsvLineConverter converter;
        for (;;) {
            if (const std::optional<uint64_t> index = take(false)) {
                convert(*index, converter, false);
                continue;
            }
            std::unique_lock lock(mutex_);
            ++helpersWaiting_;
            helperWork_.wait(lock, [this] { return helperMayGoOn(); });
            --helpersWaiting_;
            if (!helperCanTake())
                return;
        }
    }

    ByteSource& csv_;
    // The data read at offsets, by every thread at once; nullptr: one read
    // after another.
    const std::unique_ptr<OffsetReader> offsetReader_;
    RecordOutput& output_;
    SpotRecord& recordBuffer_;
    LineMonths* months_;
    const std::size_t chunkSize_;
    // Whether the helpers take chunks only while the source says it is
    // backlogged, and give way to a thread that produces the data: on a
    // machine of few cores that thread sets the pace and must never wait for
    // a core. With cores to spare for it, the calling thread, the file's and
    // the helpers, they convert as the calling thread does: one helper that
    // waited for a backlog left the calling thread converting most of the
    // .csv.gz month (0.63 of its 0.77 s on eight cores), and without the
    // wait the import took 0.744 s against 0.779 s there, 0.486 s against
    // 0.60 s on 15 cores; on four and six cores it gained nothing.
    const bool askBacklog_;
    CsvLineConverter myConverter_; // the calling thread's
    PartialLine carried_;          // the calling thread's: the line the chunks written left
    Slot slots_[kSlots];
    std::mutex mutex_;
    std::condition_variable callerWork_; // the calling thread waits on it
    std::condition_variable helperWork_; // the helpers wait on it
    // Guarded by mutex_:
    uint64_t taken_ = 0;    // chunks read or being read
    uint64_t written_ = 0;  // chunks whose records the file has
    uint64_t end_ = kNoEnd; // the number of the last chunk, once read
    bool reading_ = false;  // a read one after another is under way
    bool stopped_ = false;
    bool callerWaits_ = false;    // asleep in waitForWork
    unsigned helpersWaiting_ = 0; // asleep in help
    bool helpWanted_ = true;
};

} // namespace

void ConvertCsv(ByteSource& csv, SpotFileWriter& out, SpotRecord& recordBuffer,
                ProgressSink& progress, LineMonths* months, std::size_t chunkSize) {
    RecordOutput output(out, progress, recordBuffer);
    ChunkPipeline(csv, output, recordBuffer, months, chunkSize).run();
}

ImportSummary RunImport(const std::string& csvPath, const std::filesystem::path& dir,
                        SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress) {
    return NotingImportMonth(dir, [&](LineMonths* months) {
        return ImportCsvFile(csvPath, dir / kSpotFileName, recordBuffer, reader, progress, months);
    });
}

ImportSummary ImportCsvFile(const std::string& csvPath, const std::filesystem::path& recordFile,
                            SpotRecord& recordBuffer, BigReadln& reader, ProgressSink& progress,
                            LineMonths* months) {
    // The CSV first: one that cannot be opened leaves the record file alone.
    if (csvPath == "-")
        reader.big_open_stdin();
    else
        reader.big_open(csvPath);
    const ReaderCloser closer(reader);
    // A format the import cannot read leaves the record file alone too.
    FileSource file(reader.big_file());
    const std::unique_ptr<ByteSource> decompressor = OpenDecompressor(file);
    // Compressed data counts the records of its verified members, for a
    // failure later on.
    std::optional<VerifiedLines> verified;
    if (decompressor)
        verified.emplace(*decompressor);
    ByteSource& bytes = verified ? *verified : static_cast<ByteSource&>(file);
    HeadTap csv(bytes);
    // So does an input that is no spot archive at all.
    try {
        RefuseUnlessArchive(csv, csvPath);
    } catch (AppError& failure) {
        // Damage that garbled the first line, found before the record file.
        noteNothingKept(failure);
        throw;
    }
    // On an error the writer's destructor hands every pending record to the
    // file before the error leaves this function.
    SpotFileWriter out = SpotFileWriter::create(recordFile);
    try {
        ConvertCsv(csv, out, recordBuffer, progress, months);
    } catch (AppError& failure) {
        // Records are written in the background: a write that failed there
        // came before this line's error, and is the one to report. A user
        // who ended the program waits for nothing more.
        out.flush();
        const auto verifiedRecords = [&] {
            return verified ? verified->verifiedLines() : out.written();
        };
        if (!out.failed() && dynamic_cast<const CommandCancelled*>(&failure) == nullptr) {
            try {
                csv.verifyRest();
            } catch (AppError& damage) {
                describeFailure(damage, out, verifiedRecords());
                throw;
            }
        }
        describeFailure(failure, out, verifiedRecords());
        throw;
    }
    reader.big_close();
    out.close();
    return {out.written(), csv.head(), out.written() > 0 ? recordBuffer.day : 0};
}

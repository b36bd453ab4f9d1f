#include "path/library_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "core/thread_priority.h"
#include "path/block_scan.h"
#include "path/range_export.h"
#include "records/month_library.h"
#include "records/spot_file.h"

namespace fs = std::filesystem;

namespace {

// How often the calling thread, its own parts done, tells the other
// threads' progress while it waits for them; the last one's end wakes it at
// once.
constexpr std::chrono::milliseconds kWaitingPace{20};

// The most threads a range scan takes (see ScanThreads).
constexpr unsigned kMaxThreads = 8;

// A piece of a month: records [first, end) of its file.
struct MonthPart {
    std::size_t month = 0;
    uint64_t first = 0;
    uint64_t end = 0;
    uint64_t monthEnd = 0; // the month's records
};

// Adds what a thread found in a month to the month's answer.
void AddPart(MonthGrid& month, const MonthGrid& part) {
    month.recordsRead += part.recordsRead;
    month.matchCount += part.matchCount;
    month.grid.add(part.grid);
    month.stations.add(part.stations);
}

// The months cut into parts, which are independent: each thread takes the
// next part not yet taken and reads it into a month answer of its own, one a
// month, summed into the range's once the thread is done. The calling thread
// is one of them and tells the progress after each block it has evaluated.
class MonthScan {
public:
    // `files` are the record files of `months`, in the same order, and
    // `sizes` their records. A month is one part, cut into as many as it
    // takes for `threads` to have one each where the months are fewer: a
    // thread's parts cost more the shorter they are (a year of 2 M-record
    // months on eight cores took 0.045 s in whole months, 0.060 s in parts
    // of a quarter of a million records).
    MonthScan(const std::vector<fs::path>& files, const std::vector<uint64_t>& sizes,
              unsigned threads, const PathSettings& settings, std::vector<MonthGrid>& months)
        : files_(files), settings_(settings), months_(months) {
        const uint64_t perMonth = (threads + files.size() - 1) / files.size();
        for (std::size_t m = 0; m < files.size(); ++m) {
            const uint64_t blocks = (sizes[m] + kScanBlockRecords - 1) / kScanBlockRecords;
            const uint64_t partRecords =
                std::max<uint64_t>(1, (blocks + perMonth - 1) / perMonth) * kScanBlockRecords;
            // A month without records is opened all the same, so that its
            // file's absence or damage is told as any other's.
            uint64_t first = 0;
            do {
                parts_.push_back({m, first, std::min(sizes[m], first + partRecords), sizes[m]});
                first += partRecords;
            } while (first < sizes[m]);
        }
    }

    std::size_t partCount() const { return parts_.size(); }

    // Scans parts until none is left or the scan is stopped, then adds what
    // it found to the months; `report` is called after each block with no
    // lock held.
    template <typename Report> void work(Report report) {
        SpotEvaluator evaluator(settings_, false);
        const auto buffer = std::make_unique<SpotRecord[]>(kScanBlockRecords);
        std::vector<MonthGrid> found(months_.size());
        std::optional<SpotFileReader> records; // of the month last taken
        std::size_t recordsMonth = 0;
        for (;;) {
            const std::size_t index = next_.fetch_add(1);
            if (index >= parts_.size() || stopped_.load())
                break;
            const MonthPart& part = parts_[index];
            if (!records || recordsMonth != part.month) {
                records.reset();
                records.emplace(SpotFileReader::open(files_[part.month].string()));
                recordsMonth = part.month;
            }
            MonthGrid& month = found[part.month];
            for (uint64_t first = part.first; first < part.end && !stopped_.load();) {
                const std::size_t want = static_cast<std::size_t>(
                    std::min<uint64_t>(part.end - first, kScanBlockRecords));
                const std::size_t got = records->readAt(first, buffer.get(), want);
                evaluator.evaluate(buffer.get(), got, month.grid, month.matchCount,
                                   &month.stations);
                month.recordsRead += static_cast<int64_t>(got);
                first += got;
                if (got < want)
                    throw AppError("Read beyond end of file");
                lastDay_.store(buffer[got - 1].day);
                // The range's last record, whichever thread reads it.
                if (first == part.monthEnd && part.month + 1 == months_.size())
                    finalDay_.store(buffer[got - 1].day);
                read_.fetch_add(got);
                report();
            }
            if (part.end == part.monthEnd && records->fileSize() % SPOT_RECORD_SIZE != 0)
                throw AppError("Read beyond end of file");
        }
        const std::lock_guard lock(addMutex_);
        for (std::size_t m = 0; m < found.size(); ++m)
            AddPart(months_[m], found[m]);
    }

    void stop() { stopped_.store(true); }
    uint64_t recordsRead() const { return read_.load(); }
    // The day of the last record of a block read last, by any thread.
    int lastDay() const { return lastDay_.load(); }
    // Once every thread is done: the day of the last record of the range's
    // latest month.
    int finalDay() const { return finalDay_.load(); }

private:
    const std::vector<fs::path>& files_;
    const PathSettings& settings_;
    std::vector<MonthGrid>& months_; // under addMutex_ while threads run
    std::vector<MonthPart> parts_;   // the months' parts, in the order of the months
    std::mutex addMutex_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<uint64_t> read_{0};
    std::atomic<int> lastDay_{0};
    std::atomic<int> finalDay_{0};
};

// The threads of a scan. The record files come from the system's cache, and
// each core adds to the speed up to about eight: a year of 24 M records took
// 0.19 s on one core, 0.11 s on two, 0.045 s on eight and no less on
// fifteen. Past that a thread only adds its buffer.
unsigned ScanThreads() {
    return std::clamp(UsableCores(), 1u, kMaxThreads);
}

} // namespace

RangeAnswer ScanLibrary(const fs::path& dir, const PathSettings& settings, YearMonth from,
                        YearMonth to, ProgressSink& progress) {
    const FileHandle lock = LockLibrary(dir, false);
    RangeAnswer answer;
    answer.from = from;
    answer.to = to;
    answer.source = kLibrarySourceName;
    std::vector<LibraryMonth> held = ReadLibrary(dir);
    std::erase_if(held,
                  [from, to](const LibraryMonth& m) { return m.month < from || m.month > to; });
    if (held.empty())
        throw AppError("The library holds no month from " + RangeText(from, to));
    std::vector<fs::path> files;
    std::vector<uint64_t> sizes;
    for (const LibraryMonth& m : held) {
        CheckMonthFile(dir, m);
        answer.months.push_back(MonthGrid{m.month, 0, 0, {}, {}});
        files.push_back(dir / m.file);
        sizes.push_back(static_cast<uint64_t>(m.records));
    }
    CompleteRange(answer); // the months stay in the library's order, oldest first

    progress.showProgress("       "); // a scan starts blank
    const unsigned threads = ScanThreads();
    MonthScan scan(files, sizes, threads, settings, answer.months);
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    unsigned running = 0;            // other threads not yet done, under doneMutex
    std::exception_ptr otherFailure; // the first, under doneMutex
    std::vector<std::thread> others;
    // Joins the other threads on every way out.
    const auto joinOthers = [&] {
        for (std::thread& other : others)
            other.join();
        others.clear();
    };
    const auto otherWork = [&] {
        try {
            scan.work([] {});
        } catch (...) {
            scan.stop();
            const std::lock_guard doneLock(doneMutex);
            if (!otherFailure)
                otherFailure = std::current_exception();
        }
        const std::lock_guard doneLock(doneMutex);
        if (--running == 0)
            doneChanged.notify_one();
    };
    // Every thread's records are counted; the calling thread tells them
    // after each of its blocks, then, its parts done, while the others
    // read on, and last the count the scan ends with.
    int64_t shown = 0;
    const auto tell = [&] {
        const auto thousands = static_cast<int64_t>(scan.recordsRead() / 1000);
        if (thousands == shown)
            return;
        const bool events = thousands / kThousandsPerEvents != shown / kThousandsPerEvents;
        shown = thousands;
        progress.showProgress(ProgressText(thousands, scan.lastDay()));
        if (events)
            progress.processEvents();
    };
    try {
        // A thread without a part of its own would only cost its start.
        const auto count =
            static_cast<unsigned>(std::min<std::size_t>(threads, scan.partCount()) - 1);
        for (unsigned i = 0; i < count; ++i) {
            {
                const std::lock_guard doneLock(doneMutex);
                ++running;
            }
            try {
                others.emplace_back(otherWork);
            } catch (const std::system_error&) {
                // No thread to spare: the threads there are scan the rest.
                const std::lock_guard doneLock(doneMutex);
                --running;
                break;
            }
        }
        scan.work(tell);
        for (;;) {
            {
                std::unique_lock doneLock(doneMutex);
                if (doneChanged.wait_for(doneLock, kWaitingPace, [&] { return running == 0; }))
                    break;
            }
            tell();
            progress.processEvents();
        }
    } catch (...) {
        scan.stop();
        joinOthers();
        throw;
    }
    joinOthers();
    if (otherFailure)
        std::rethrow_exception(otherFailure);
    // The end: every record counted, dated as the range's last record is.
    if (const auto thousands = static_cast<int64_t>(scan.recordsRead() / 1000); thousands > 0)
        progress.showProgress(ProgressText(thousands, scan.finalDay()));
    return answer;
}

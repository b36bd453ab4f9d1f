#include "path/library_scan.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "core/errors.h"
#include "path/block_scan.h"
#include "path/range_export.h"
#include "records/month_library.h"
#include "records/spot_file.h"

namespace fs = std::filesystem;

namespace {

// How often the calling thread, its own months done, tells the other
// thread's progress while it waits for it; the other thread's end wakes it
// at once.
constexpr std::chrono::milliseconds kWaitingPace{20};

// Months are independent: each thread takes the next month not yet taken and
// reads it whole into that month's own grid. The calling thread is one of
// the two and tells the progress after each block it has evaluated.
class MonthScan {
public:
    // `files` are the record files of `months`, in the same order.
    MonthScan(const std::vector<fs::path>& files, const PathSettings& settings,
              std::vector<MonthGrid>& months)
        : files_(files), settings_(settings), months_(months), lastDays_(months.size(), 0) {}

    // Scans months until none is left or the scan is stopped; `report` is
    // called after each block with no lock held.
    template <typename Report> void work(Report report) {
        SpotEvaluator evaluator(settings_, false);
        const auto buffer = std::make_unique<SpotRecord[]>(kScanBlockRecords);
        for (;;) {
            const std::size_t index = next_.fetch_add(1);
            if (index >= months_.size() || stopped_.load())
                return;
            MonthGrid& month = months_[index];
            const SpotFileReader records = SpotFileReader::open(files_[index].string());
            const uint64_t total = records.fileSize() / SPOT_RECORD_SIZE;
            for (uint64_t first = 0; first < total && !stopped_.load();) {
                const std::size_t want =
                    static_cast<std::size_t>(std::min<uint64_t>(total - first, kScanBlockRecords));
                const std::size_t got = records.readAt(first, buffer.get(), want);
                evaluator.evaluate(buffer.get(), got, month.grid, month.matchCount,
                                   &month.stations);
                month.recordsRead += static_cast<int64_t>(got);
                first += got;
                if (got < want)
                    throw AppError("Read beyond end of file");
                lastDay_.store(buffer[got - 1].day);
                lastDays_[index] = buffer[got - 1].day;
                read_.fetch_add(got);
                report();
            }
            if (records.fileSize() % SPOT_RECORD_SIZE != 0)
                throw AppError("Read beyond end of file");
        }
    }

    void stop() { stopped_.store(true); }
    uint64_t recordsRead() const { return read_.load(); }
    // The day of the last record of a block read last, by either thread.
    int lastDay() const { return lastDay_.load(); }
    // Once both threads are done: the day of the last record of the range's
    // latest month, whichever thread read it last.
    int finalDay() const { return lastDays_.empty() ? 0 : lastDays_.back(); }

private:
    const std::vector<fs::path>& files_;
    const PathSettings& settings_;
    std::vector<MonthGrid>& months_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<uint64_t> read_{0};
    std::atomic<int> lastDay_{0};
    std::vector<int> lastDays_; // by month, each written by the thread that reads it
};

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
    for (const LibraryMonth& m : held) {
        CheckMonthFile(dir, m);
        answer.months.push_back(MonthGrid{m.month, 0, 0, {}, {}});
        files.push_back(dir / m.file);
    }
    CompleteRange(answer); // the months stay in the library's order, oldest first

    progress.showProgress("       "); // a scan starts blank
    MonthScan scan(files, settings, answer.months);
    std::exception_ptr otherFailure;
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool otherDone = false;
    std::thread other([&] {
        try {
            scan.work([] {});
        } catch (...) {
            otherFailure = std::current_exception();
            scan.stop();
        }
        const std::lock_guard doneLock(doneMutex);
        otherDone = true;
        doneChanged.notify_one();
    });
    // Both threads' records are counted; the calling thread tells them
    // after each of its blocks, then, its months done, while the other
    // thread reads on, and last the count the scan ends with.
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
        scan.work(tell);
        for (;;) {
            {
                std::unique_lock doneLock(doneMutex);
                if (doneChanged.wait_for(doneLock, kWaitingPace, [&] { return otherDone; }))
                    break;
            }
            tell();
            progress.processEvents();
        }
    } catch (...) {
        scan.stop();
        other.join();
        throw;
    }
    other.join();
    if (otherFailure)
        std::rethrow_exception(otherFailure);
    // The end: every record counted, dated as the range's last record is.
    if (const auto thousands = static_cast<int64_t>(scan.recordsRead() / 1000); thousands > 0)
        progress.showProgress(ProgressText(thousands, scan.finalDay()));
    return answer;
}

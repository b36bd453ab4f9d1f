#include "engine/row_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/clickhouse_scan.h"

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 20;
// Rows of a block: some 6 MB of an archive's rows.
constexpr std::size_t kBlockRows = std::size_t{1} << 16;
// Blocks converted ahead of the request: a million rows, what the server
// gathers before it writes them into the table.
constexpr std::size_t kBlocksAhead = 16;

} // namespace

RowStream::RowStream(ByteSource& csv, std::vector<NativeBlock::Column> columns,
                     ProgressSink& progress)
    : csv_(csv), progress_(progress), block_(std::move(columns)) {
    threaded_ = producer_.inBackground();
    if (threaded_)
        producer_.start([this] { produce(); });
}

RowStream::~RowStream() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    finish();
}

std::size_t RowStream::fill(char* buffer, std::size_t size) {
    std::size_t n = 0;
    while (n < size && (outPos_ < out_.bytes.size() || nextBlock())) {
        const std::size_t k = std::min(size - n, out_.bytes.size() - outPos_);
        std::memcpy(buffer + n, out_.bytes.data() + outPos_, k);
        n += k;
        outPos_ += k;
    }
    return n;
}

void RowStream::finish() {
    if (threaded_)
        producer_.wait(); // produce() keeps its failure for fill()
}

// Takes the next block into out_, with its progress; false at the end.
// A conversion's failure comes here once the blocks before it are sent.
bool RowStream::nextBlock() {
    outPos_ = 0;
    out_.bytes.clear();
    if (!threaded_) {
        if (!convertBlock(out_))
            return false;
    } else {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || produced_; });
        if (ready_.empty()) {
            if (failure_)
                std::rethrow_exception(failure_);
            return false;
        }
        out_ = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
    }
    progress_.showProgress(ProgressText(out_.lines / 1000, out_.day));
    progress_.processEvents();
    return true;
}

// The conversion's thread: blocks until the input ends, a line fails or
// the request has stopped.
void RowStream::produce() {
    try {
        for (Block block; convertBlock(block); block = Block()) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopped_ || ready_.size() < kBlocksAhead; });
            if (stopped_)
                break;
            ready_.push_back(std::move(block));
            lock.unlock();
            changed_.notify_all();
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        produced_ = true;
    }
    changed_.notify_all();
}

// Converts lines until a block is full or the input ends; false when
// there was no row left.
bool RowStream::convertBlock(Block& block) {
    while (!ended_ && block_.rows() < kBlockRows)
        nextLine();
    if (block_.rows() == 0)
        return false;
    block_.moveTo(block.bytes);
    block.lines = lines_;
    block.day = lastDay_;
    return true;
}

// Converts the next line, or notes the end of the input.
void RowStream::nextLine() {
    std::size_t lf;
    while ((lf = in_.find('\n', inPos_)) == std::string::npos && !eof_) {
        in_.erase(0, inPos_);
        inPos_ = 0;
        const std::size_t have = in_.size();
        in_.resize(have + kReadSize);
        const std::size_t n = csv_.readSome(in_.data() + have, kReadSize);
        in_.resize(have + n);
        eof_ = n == 0;
    }
    if (lf == std::string::npos && inPos_ == in_.size()) {
        ended_ = true;
        return;
    }
    const std::size_t end = lf == std::string::npos ? in_.size() : lf;
    std::string_view line(in_.data() + inPos_, end - inPos_);
    inPos_ = lf == std::string::npos ? in_.size() : lf + 1;
    if (line.find('\r') != std::string_view::npos) {
        line_.assign(line);
        line_.erase(std::remove(line_.begin(), line_.end(), '\r'), line_.end());
        line = line_;
    }
    const ArchiveRowConverter::Row row = converter_.convert(line, ++lines_);
    if (row.time) {
        noteDay(*row.time / 86400);
        ++monthSpots_->second;
        block_.addRow(row.binary);
    } else {
        ++undated_;
    }
    lastDay_ = row.time ? dayOfMonth_ : 1;
}

// Month and day of the line, worked out again only when the day changes:
// an archive is in time order.
void RowStream::noteDay(uint32_t day) {
    if (day == day_ && monthSpots_ != months_.end())
        return;
    day_ = day;
    const int month = MonthOfTime(day * 86400);
    monthSpots_ = months_.try_emplace(month, 0).first;
    dayOfMonth_ = static_cast<int>(day - MonthStartUtc(month) / 86400 + 1);
}

#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/worker_thread.h"
#include "engine/archive_row.h"
#include "engine/native_block.h"
#include "input/byte_source.h"

// Reads an archive's lines and hands out their rows, in Native blocks, as a
// request asks for bytes. The lines are converted on a thread of their own,
// some blocks ahead of the request: the server stops reading the request
// while it writes what it has taken into the table, and the conversion goes
// on meanwhile instead of waiting with it.
class RowStream {
public:
    RowStream(ByteSource& csv, std::vector<NativeBlock::Column> columns, ProgressSink& progress);
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;
    ~RowStream();

    // Up to `size` bytes of the blocks; 0 at the end. A line's failure comes
    // here once the blocks before it are handed out. Shows the progress.
    std::size_t fill(char* buffer, std::size_t size);

    // Waits for the conversion's thread; the counts below are final then.
    void finish();
    // Dated rows per UTC month (YYYYMM).
    const std::map<int, int64_t>& months() const { return months_; }
    int64_t lines() const { return lines_; }
    int64_t undated() const { return undated_; }

private:
    struct Block {
        std::string bytes;
        int64_t lines = 0; // of the input, up to the block's end
        int day = 1;       // of the month, of the last line
    };

    bool nextBlock();
    void produce();
    bool convertBlock(Block& block);
    void nextLine();
    void noteDay(uint32_t day);

    ByteSource& csv_;
    ProgressSink& progress_;

    // The conversion's, on its thread:
    ArchiveRowConverter converter_;
    std::string in_;
    std::size_t inPos_ = 0;
    bool eof_ = false;
    bool ended_ = false;
    std::string line_;
    NativeBlock block_;
    int lastDay_ = 1;
    std::map<int, int64_t> months_;
    std::map<int, int64_t>::iterator monthSpots_ = months_.end();
    uint32_t day_ = 0;
    int dayOfMonth_ = 1;
    int64_t lines_ = 0;
    int64_t undated_ = 0;

    // The request's, on the caller's thread: the block being sent.
    Block out_;
    std::size_t outPos_ = 0;

    bool threaded_ = false;
    WorkerThread producer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    std::deque<Block> ready_;
    std::exception_ptr failure_;
    bool produced_ = false; // the conversion's thread has ended
    bool stopped_ = false;  // the request has ended
};

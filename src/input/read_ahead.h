#pragma once

#include <cstddef>
#include <exception>
#include <memory>

#include "core/file_handle.h"
#include "core/worker_thread.h"

// Reads a file in large chunks on a helper thread, one chunk ahead of its
// user, so that the system's copying overlaps the user's work. What the user
// sees is what reading the file piece by piece would give: the same bytes in
// the same order, and a read error only once every byte read before it has
// been handed out.
class ReadAhead {
public:
    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

    ReadAhead();
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts reading `file`, which must stay open until stop().
    void start(FileHandle& file);
    // The next `size` bytes, fewer only where the data ends (none after the
    // end); `size` must divide kChunkSize. Valid until the next call.
    const char* next(std::size_t size, std::size_t& got);
    // Waits for the helper; afterwards the file may be closed. Never throws.
    void stop() noexcept;

private:
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t filled = 0;
        std::exception_ptr failure; // the read after `filled` bytes failed
    };

    void fill(Chunk& chunk);
    void fillInBackground(Chunk& chunk);

    FileHandle* file_ = nullptr;
    Chunk chunks_[2];
    int current_ = 0;
    std::size_t offset_ = 0; // bytes of the current chunk handed out
    bool backgroundBusy_ = false;
    std::unique_ptr<WorkerThread> background_;
};

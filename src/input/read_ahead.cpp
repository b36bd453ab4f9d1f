#include "input/read_ahead.h"

#include "input/byte_source.h"

ReadAhead::ReadAhead() = default;

ReadAhead::~ReadAhead() {
    stop();
}

// Fills the chunk as far as the data goes: only the end of the data (or a
// failed read) leaves it short.
void ReadAhead::fill(Chunk& chunk) {
    chunk.filled = ReadAsFarAsItGoes(*file_, chunk.bytes.get(), kChunkSize, chunk.failure);
}

void ReadAhead::fillInBackground(Chunk& chunk) {
    if (!background_)
        background_ = std::make_unique<WorkerThread>();
    background_->start([this, &chunk] { fill(chunk); });
    backgroundBusy_ = true;
}

void ReadAhead::start(FileHandle& file) {
    stop();
    // The chunks come with the first read, not with the reader: an owner that
    // only opens files through it (the import reads in chunks of its own)
    // never pays for them.
    for (Chunk& chunk : chunks_)
        if (!chunk.bytes)
            chunk.bytes = std::make_unique_for_overwrite<char[]>(kChunkSize);
    file_ = &file;
    current_ = 0;
    offset_ = 0;
    fill(chunks_[0]);
    // The next chunk only when this one is full: most small files end here.
    if (chunks_[0].filled == kChunkSize && !chunks_[0].failure)
        fillInBackground(chunks_[1]);
}

const char* ReadAhead::next(std::size_t size, std::size_t& got) {
    Chunk* chunk = &chunks_[current_];
    if (offset_ == chunk->filled) {
        if (chunk->failure)
            std::rethrow_exception(chunk->failure);
        if (chunk->filled < kChunkSize || !backgroundBusy_) {
            got = 0; // the end of the data
            return chunk->bytes.get() + offset_;
        }
        background_->wait();
        backgroundBusy_ = false;
        current_ = 1 - current_;
        offset_ = 0;
        chunk = &chunks_[current_];
        if (chunk->filled == kChunkSize && !chunk->failure)
            fillInBackground(chunks_[1 - current_]);
        if (chunk->filled == 0 && chunk->failure)
            std::rethrow_exception(chunk->failure);
    }
    const char* piece = chunk->bytes.get() + offset_;
    got = std::min(size, chunk->filled - offset_);
    offset_ += got;
    return piece;
}

void ReadAhead::stop() noexcept {
    if (backgroundBusy_) {
        backgroundBusy_ = false;
        try {
            background_->wait();
        } catch (...) {
            // fill() keeps its failures in the chunk; nothing else can throw.
        }
    }
    file_ = nullptr;
}

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "input/compressed_input.h"
#include "input/deflate_blocks.h"
#include "input/deflate_stream.h"

// How the helpers of a SplitInflate and ISA-L share a stream.
struct SplitSharing {
    static constexpr std::size_t kPartSize = std::size_t{256} << 10;
    std::size_t partSize = kPartSize; // compressed bytes
    unsigned helpers = 0;             // 0: as many as the cores allow (SplitInflate::kMaxHelpers)
    // A helper takes every part, and ISA-L waits for each: for tests and
    // fuzzing, where which parts are used must not depend on timing.
    bool patient = false;
};

// One deflate stream inflated on more than one core. ISA-L inflates it on
// the calling thread, as DeflateStream alone does; helper threads meanwhile
// decode parts further on, each from the first block found after a point of
// the file (deflate_blocks). Where ISA-L arrives exactly at the start of such
// a part, between two blocks, the part's output is given instead of ISA-L's,
// and the stream goes on from the part's end, where the next part must
// start. Anything else (a part that failed or started at no real block, a
// stop ISA-L finds within a block, a reference to a byte before the stream)
// only means ISA-L inflates that stretch itself: every error and every byte
// of output stays what ISA-L alone gives.
//
// The caller keeps the CRC-32 (no part keeps one). Where the file cannot be
// read at offsets, or no thread can be started, ISA-L inflates it all.
class SplitInflate {
public:
    // On fewer than kManyCores cores a helper on each core beside ISA-L's,
    // up to four; the conversion's second thread then gives way to ISA-L's.
    // From kManyCores on, the
    // conversion's helpers take a core of their own, and the inflater's the
    // rest but one, up to seven: past that the symbols' resolution on
    // ISA-L's thread and the conversion set the pace, and each helper only
    // adds its part's memory. On eight cores the generated month's import
    // took 0.805 s with four, 0.718 s with six, 0.752 s with seven (medians
    // of 9 interleaved); on 15 cores 0.69 s with four, 0.58 s with seven,
    // 0.72 s with ten.
    static constexpr unsigned kManyCores = 8;
    static constexpr unsigned kFewCoresHelpers = 4;
    static constexpr unsigned kMaxHelpers = 7;

    explicit SplitInflate(RewindableSource& file, SplitSharing sharing = {});
    // Stops the helpers, wherever they stand.
    ~SplitInflate();
    SplitInflate(const SplitInflate&) = delete;
    SplitInflate& operator=(const SplitInflate&) = delete;

    // A new stream from where `in` stands; split only without `withCrc`,
    // and only where `split` allows it.
    void reset(CompressedInput& in, bool withCrc, bool split = true);
    // As DeflateStream::inflate.
    std::size_t inflate(CompressedInput& in, void* out, std::size_t size);
    bool ended() const { return ended_; }
    uint32_t crc() const { return isal_.crc(); }
    uint64_t length() const { return length_; }
    // Parts whose output was given instead of ISA-L's, in all streams so far.
    uint64_t partsUsed() const { return partsUsed_; }
    // Whether this stream's output came from a part anywhere.
    bool usedParts() const { return partsUsed_ > partsBeforeStream_; }

private:
    struct Part;
    class Window;

    void startHelpers();
    void help();
    bool claim(Part*& part);
    void decode(Part& part);
    void finish(Part& part, bool decoded);
    void measureHelper(const Part& part);
    Part* partAt(uint64_t index);
    void release(Part* part);
    void endStream();
    uint64_t indexAt(uint64_t bit) const;

    std::size_t inflateWithIsal(CompressedInput& in, uint8_t* out, std::size_t size);
    std::size_t handOutPart(CompressedInput& in, uint8_t* out, std::size_t size);
    void chooseStop(CompressedInput& in, bool arrived);
    bool waitForDecoded(Part& part, std::unique_lock<std::mutex>& lock);
    void enterPart(Part* part);
    void leavePart(CompressedInput& in);

    RewindableSource& file_;
    // The helpers' own way into the file: it outlives them, not the file.
    std::unique_ptr<OffsetReader> reader_;
    const std::size_t partSize_;
    unsigned helpers_;
    const bool patient_;
    uint64_t partsUsed_ = 0;
    uint64_t partsBeforeStream_ = 0;
    DeflateStream isal_;
    bool split_ = false; // this stream is split
    bool ended_ = false;
    uint64_t length_ = 0;
    uint64_t streamStart_ = 0;    // byte of the file where the stream starts
    bool atNominalStart_ = false; // ISA-L stopped at the next part's nominal start
    Part* stopPart_ = nullptr;    // ISA-L stops at this part's first block
    Part* current_ = nullptr;     // the part handed out
    std::size_t currentOffset_ = 0;
    std::unique_ptr<Window> window_;
    std::unique_ptr<deflate_blocks::SymbolBytes> symbolBytes_;

    // Shared with the helpers, under the lock.
    std::mutex mutex_;
    std::condition_variable work_; // the helpers wait for parts to decode
    std::condition_variable done_; // the calling thread waits for a part
    std::vector<std::unique_ptr<Part>> parts_;
    // The part whose nominal start ISA-L stops at next, to choose there, and
    // the last the calling thread has chosen for (used or passed).
    uint64_t nextIndex_ = 1;
    uint64_t mainIndex_ = 0;
    uint64_t fileEndIndex_ = UINT64_MAX; // no part starts at or after it
    // ISA-L's pace, and the helpers', in compressed bits a second.
    double isalRate_ = 0;
    double helperRate_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "import/csv_chunk.h"
#include "import/csv_line.h"
#include "import/line_months.h"
#include "records/spot_file.h"

// The records of one chunk's lines, converted before the record that precedes
// the chunk is known, so that a chunk can be converted while the one before
// it still is. A line only sets the fields it supplies, so the first records
// of a chunk may hold bytes of the record before it. Until no byte depends on
// it any more, the lines are converted twice, from two starting records that
// differ in every byte: where the two results agree, the byte is the line's
// own; where they differ, it is taken from the preceding record once that is
// known. After that, one conversion is enough.
class ChunkRecords {
public:
    // Room for `capacity` records.
    explicit ChunkRecords(std::size_t capacity);

    // Converts the lines of `chunk` that nextLine gives (all but its first,
    // which the calling thread completes) with `converter`, as many as there
    // is room for: the rest are left in the chunk. Never throws: a failure (a bad
    // field, a failed read) ends the chunk and is kept for commit(). With
    // `months`, starts it over with the chunk and tells it the line of each
    // record made.
    void convert(CsvChunk& chunk, CsvLineConverter& converter, LineMonths* months);
    // Whether the chunk had lines left over when the room ran out.
    bool full() const { return count_ == capacity_; }

    // Hands the records in order to `emit` (called with a pointer to the
    // first of some records and their count), completed from `before`, the
    // record that precedes the chunk; `before` ends as the record buffer would
    // after converting the chunk's lines into it. Then rethrows the chunk's
    // failure, if any.
    template <class Emit> void commit(SpotRecord& before, Emit&& emit) const;

private:
    using ByteMask = uint32_t; // bit b: byte b of a record is known
    static constexpr ByteMask kAllKnown = (ByteMask{1} << SPOT_RECORD_SIZE) - 1;
    static_assert(SPOT_RECORD_SIZE <= 32);

    static ByteMask knownBytes(const SpotRecord& a, const SpotRecord& b);
    static SpotRecord completed(const SpotRecord& record, ByteMask known, const SpotRecord& before);

    std::size_t capacity_;
    std::unique_ptr<SpotRecord[]> records_;
    std::unique_ptr<ByteMask[]> known_; // for the first unsettled_ records
    std::size_t count_ = 0;
    std::size_t unsettled_ = 0;
    SpotRecord final_{}; // the buffer after the last line (or the failing one)
    ByteMask finalKnown_ = 0;
    std::exception_ptr failure_;
};

template <class Emit> void ChunkRecords::commit(SpotRecord& before, Emit&& emit) const {
    const SpotRecord prior = before;
    // The buffer first: the lines have all been converted, also when a write
    // below fails.
    before = completed(final_, finalKnown_, prior);
    // A written record was dated in the buffer itself; where the chunk never
    // supplied a time, that dated the preceding record's time.
    if (count_ > 0)
        DateIfUndated(before);
    for (std::size_t i = 0; i < unsettled_; ++i) {
        SpotRecord record = completed(records_[i], known_[i], prior);
        DateIfUndated(record);
        emit(static_cast<const SpotRecord*>(&record), std::size_t{1});
    }
    emit(static_cast<const SpotRecord*>(records_.get() + unsettled_), count_ - unsettled_);
    if (failure_)
        std::rethrow_exception(failure_);
}

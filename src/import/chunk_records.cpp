#include "import/chunk_records.h"

#include <cstring>

namespace {

// Two starting records that differ in every byte, both dated, so that dating
// leaves them apart.
SpotRecord startingRecord(uint8_t fill, int8_t day, int8_t hour) {
    SpotRecord record;
    std::memset(&record, fill, sizeof record);
    record.day = day;
    record.hour = hour;
    return record;
}

// Converts the line into both records; a failure is rethrown once both hold
// the fields before it.
void convertBoth(CsvLineConverter& converter, const LineSplit& line, SpotRecord& a, SpotRecord& b) {
    std::exception_ptr failure;
    try {
        converter.convertLine(line, a);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        converter.convertLine(line, b);
    } catch (...) {
        // The same failure at the same field.
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

ChunkRecords::ChunkRecords(std::size_t capacity)
    : capacity_(capacity), records_(std::make_unique_for_overwrite<SpotRecord[]>(capacity)),
      known_(std::make_unique_for_overwrite<ByteMask[]>(capacity)) {}

ChunkRecords::ByteMask ChunkRecords::knownBytes(const SpotRecord& a, const SpotRecord& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    ByteMask known = 0;
    for (std::size_t i = 0; i < SPOT_RECORD_SIZE; ++i)
        known |= static_cast<ByteMask>(x[i] == y[i]) << i;
    return known;
}

SpotRecord ChunkRecords::completed(const SpotRecord& record, ByteMask known,
                                   const SpotRecord& before) {
    if (known == kAllKnown)
        return record;
    SpotRecord out = before;
    const auto* from = reinterpret_cast<const unsigned char*>(&record);
    auto* to = reinterpret_cast<unsigned char*>(&out);
    for (std::size_t i = 0; i < SPOT_RECORD_SIZE; ++i) {
        if ((known >> i) & 1u)
            to[i] = from[i];
    }
    return out;
}

void ChunkRecords::convert(CsvChunk& chunk, CsvLineConverter& converter, LineMonths* months) {
    SpotRecord a = startingRecord(0x00, 1, 0);
    SpotRecord b = startingRecord(0xFF, 2, 1);
    bool settled = false;
    const SpotRecord* partial = nullptr; // a settled record whose line failed
    count_ = 0;
    unsettled_ = 0;
    if (months != nullptr)
        months->startChunk();
    failure_ = nullptr;
    try {
        while (count_ < capacity_ && chunk.nextLine()) {
            const LineSplit& line = chunk.line();
            if (settled) {
                // Built in place from the record before (there is one: the
                // records settle only after a first), as ConvertCsv does.
                SpotRecord& record = records_[count_];
                record = records_[count_ - 1];
                partial = &record;
                converter.convertLine(line, record);
                partial = nullptr;
                ++count_;
                if (months != nullptr)
                    months->addLine(line);
                continue;
            }
            convertBoth(converter, line, a, b);
            const ByteMask known = knownBytes(a, b);
            records_[count_] = a;
            known_[count_] = known;
            unsettled_ = ++count_;
            settled = known == kAllKnown;
            if (months != nullptr)
                months->addLine(line);
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    if (settled)
        final_ = partial != nullptr ? *partial : records_[count_ - 1];
    else
        final_ = a;
    finalKnown_ = settled ? kAllKnown : knownBytes(a, b);
}

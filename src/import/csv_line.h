#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/big_readln.h"
#include "import/spot_file.h"
#include "import/spot_time.h"

// Only this much of a line after its first comma is ever looked at.
inline constexpr std::size_t kCsvTailLength = 999;

// Turns the fields of one archive line into the record buffer. Fields are
// numbered from 1 and count only when a comma follows them; of the 13 that
// can count, 2 (time), 4 (receiver locator), 5 (S/N), 8 (transmitter
// locator), 9 (power) and 13 (band) are stored. A field the line does not
// supply leaves its part of the record as it was.
class CsvLineConverter {
public:
    // `tail`: the line after its first comma, at most kCsvTailLength
    // characters, followed by LineSplit::kReadableAfterTail readable bytes; `commas`: the offsets
    // of its first `count` commas (up to 12, all there are when fewer). Fields are stored in order;
    // a field 5, 9 or 13 that is no integer fails with "'<field>' is not a valid integer value",
    // the fields before it already stored.
    void convert(std::string_view tail, const uint16_t* commas, std::size_t count,
                 SpotRecord& record);

private:
    static constexpr std::size_t kTimeTextMax = 18;
    static constexpr std::size_t kCachedTimeText = 16;
    static constexpr std::size_t kNoTimeText = SIZE_MAX;

    SpotDayHour timeOf(std::string_view field);
    void storeTime(std::string_view field, SpotRecord& record);

    SpotTimeCache times_;
    // The last time field's text (up to 16 characters, as two words) and what
    // it gave: spots of one slot share it.
    uint64_t lastTimeLow_ = 0;
    uint64_t lastTimeHigh_ = 0;
    std::size_t lastTimeLength_ = kNoTimeText;
    SpotDayHour lastTime_{1, 0};
};

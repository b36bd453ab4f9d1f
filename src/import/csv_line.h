#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/csv_chunk.h"
#include "import/repeated_text.h"
#include "import/spot_time.h"
#include "records/spot_file.h"

// A time that no line has supplied yet (the buffer starts as zeros, or holds
// what a scan of a damaged file left) counts as an empty time field does:
// 1970-01-01 00:00 UTC, day 1, hour 0. So every record written is dated.
inline void DateIfUndated(SpotRecord& record) {
    if (record.day < 1 || record.day > 31 || record.hour < 0 || record.hour > 23) {
        record.day = 1;
        record.hour = 0;
    }
}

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

    // The record a whole line makes of the buffer: its fields stored, then
    // dated if it is still undated.
    void convertLine(const LineSplit& line, SpotRecord& record) {
        if (line.hasComma)
            convert(line.tail, line.commas, line.commaCount, record);
        DateIfUndated(record);
    }

private:
    SpotDayHour timeOf(std::string_view field);
    void storeTime(std::string_view field, SpotRecord& record);

    SpotTimeCache times_;
    // The last time field and what it gave: spots of one slot share it.
    RepeatedText lastTimeText_;
    SpotDayHour lastTime_{1, 0};
};

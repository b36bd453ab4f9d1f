#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "import/csv_chunk.h"
#include "import/repeated_text.h"

// The seconds that both a record and a ClickHouse DateTime hold, in whole
// months: 1970-01-01 00:00:00 to 2105-12-31 23:59:59 UTC. A spot outside
// them is undated, so that the library and a table keep the same months and
// no month before 1970 or after 2105 becomes a file or a partition.
inline constexpr int64_t kFirstDatedSecond = 0;
inline constexpr int64_t kLastDatedSecond = 4291747199;

// The second a time field dates its spot at, for `add` and `load` alike: the
// field read as the import reads it, taken to the nearest millisecond, then
// whole. Nothing for an empty field, one that is no finite number, or a time
// outside kFirstDatedSecond .. kLastDatedSecond.
std::optional<int64_t> DatedSecond(std::string_view field);

// The month key of a time field's text as DatedSecond dates it, or
// LineMonths::kUndated.
int32_t TimeFieldMonth(std::string_view field);

// An input stores a month only when at least this share of its lines, in
// percent, falls in it: strays at a month's edge never replace a real month.
inline constexpr int64_t kMonthSharePercent = 1;

// Whether a month holding `monthLines` of an input's `inputLines` lines
// (every line it has, dated or not) is stored: at least kMonthSharePercent.
inline bool StoresMonth(int64_t monthLines, int64_t inputLines) {
    return monthLines * 100 >= inputLines * kMonthSharePercent;
}

// The month of each line the conversion makes a record of, kept as runs of
// consecutive lines of one month: the record keeps a spot's day and hour,
// not its month, and the library files each spot under the month its own
// time falls in. A line's month is that of the time its record gets: field 2
// when the line has it (a comma follows it within the line's tail), else the
// time of the line before.
//
// The conversion's threads tell the months of their chunks' lines each into
// a LineMonths of the chunk's own, before the lines before the chunk are
// known: the chunk's lines before its first time field follow them. Those
// are then appended in the order of the chunks.
class LineMonths {
public:
    // A line whose time no line has given yet, or whose time stamp the record
    // file cannot date (its record says 1970-01-01 00:00 then).
    static constexpr int32_t kUndated = -1;

    // Consecutive lines of one month (a YearMonth key, or kUndated).
    struct Run {
        int32_t monthKey;
        uint64_t lines;
        bool operator==(const Run&) const = default;
    };

    // The months of the lines of a whole CSV: its first lines, until one has
    // a time, are undated.
    LineMonths() = default;

    // Starts over with the lines of a chunk, which follow lines not yet known.
    void startChunk();
    // The next line, whose record has been made.
    void addLine(const LineSplit& line) {
        if (line.hasComma && line.commaCount >= 1) {
            const std::string_view field = line.tail.substr(0, line.commas[0]);
            if (!lastField_.repeats(field))
                lastFieldMonth_ = TimeFieldMonth(field);
            month_ = lastFieldMonth_;
        }
        push(month_, 1);
    }
    // Appends the lines of `chunk`, the ones before its first time field in
    // the month these lines end in.
    void append(const LineMonths& chunk);

    // The runs of the lines, in order.
    const std::vector<Run>& runs() const { return runs_; }

private:
    // The month of lines that follow lines not yet known.
    static constexpr int32_t kFollows = -2;

    void push(int32_t monthKey, uint64_t lines) {
        if (!runs_.empty() && runs_.back().monthKey == monthKey)
            runs_.back().lines += lines;
        else
            runs_.push_back({monthKey, lines});
    }

    std::vector<Run> runs_;
    int32_t month_ = kUndated; // the month of the time the lines stand at
    // The last time field seen and its month.
    RepeatedText lastField_;
    int32_t lastFieldMonth_ = kUndated;
};

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "import/csv_chunk.h"
#include "import/repeated_text.h"

// The month key of a time field's text as the conversion dates it, or
// LineMonths::kUndated.
int32_t TimeFieldMonth(std::string_view field);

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

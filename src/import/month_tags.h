#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/byte_source.h"

// The month of every line of an archive, told apart on the bytes' way to the
// conversion: the conversion keeps a spot's day and hour, not its month, and
// the library files each spot under the month its own time falls in. The
// lines are those the conversion makes records of (every line feed ends one,
// bytes after the last one make a last line), and a line's time is the one
// its record gets: field 2 when a comma follows it within the line's first
// kCsvTailLength characters after its first comma (carriage returns not
// counted), else the time of the line before.
class MonthTags final : public ByteSource {
public:
    // A line whose time no line has given yet, or whose time stamp the record
    // file cannot date (its record says 1970-01-01 00:00 then).
    static constexpr int32_t kUndated = -1;

    // Consecutive lines of one month (a YearMonth key, or kUndated).
    struct Run {
        int32_t monthKey;
        uint32_t lines;
    };

    explicit MonthTags(ByteSource& inner) : inner_(inner) {}

    std::size_t readSome(void* data, std::size_t size) override;
    void verifyRest() override { inner_.verifyRest(); }
    bool backlogged() const override { return inner_.backlogged(); }
    bool producedAhead() const override { return inner_.producedAhead(); }

    // The runs of the lines read, in order; call once the data has ended.
    const std::vector<Run>& finish();

private:
    void scan(const char* data, std::size_t size);
    bool wholeLine(const char* begin, const char* end);
    const char* scanBytes(const char* p, const char* end);
    void endLine();
    void addLine(int32_t monthKey);

    ByteSource& inner_;
    std::vector<Run> runs_;
    int32_t month_ = kUndated; // the month of the time the lines stand at
    bool inLine_ = false;      // bytes of an unfinished line were seen
    int commas_ = 0;           // commas seen in the line so far, up to 2
    std::size_t tailLength_ = 0;
    std::string field2_;
    // The last time field of a whole line and its month: the lines of an
    // archive's 2-minute slot share it.
    std::string lastField_;
    int32_t lastFieldMonth_ = kUndated;
    bool finished_ = false;
};

// The month key of a time field's text as the conversion dates it, or
// MonthTags::kUndated.
int32_t TimeFieldMonth(std::string_view field);

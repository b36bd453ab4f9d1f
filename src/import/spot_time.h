#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The UTC day of the month and hour that a spot's time stamp falls in.
struct SpotDayHour {
    int8_t day;  // 1..31
    int8_t hour; // 0..23
    bool operator==(const SpotDayHour&) const = default;
};

// Time stamps the record file can date: those that, taken to the nearest
// millisecond, lie from 1899-12-30 00:00:00.000 UTC up to 9999-12-31
// 23:59:59.999 UTC; in seconds since 1970-01-01 00:00 UTC.
inline constexpr int64_t kFirstSpotSecond = -2209161600;
inline constexpr int64_t kLastSpotSecond = 253402300799;

// The whole seconds that a time field of the archive's plain form gives: up
// to 18 decimal digits and nothing else (not empty). Any other text is read
// as a number (TextToRealLoose).
std::optional<int64_t> PlainSpotSeconds(std::string_view text);

// The day (counted from 1970-01-01) that a spot of `t` seconds since 1970
// falls in, taken to the nearest millisecond; nothing for a time stamp
// outside the datable range, or not finite.
std::optional<int64_t> SpotDayNumber(double t);
// The same for a whole number of seconds.
std::optional<int64_t> SpotSecondsDayNumber(int64_t seconds);

// Day and hour of `t` seconds since 1970. The day is that of `t` taken to the
// nearest millisecond; the hour counts the whole hours from the start of the
// UTC day of `t` itself, exactly. A time stamp outside the datable range, or
// not finite, counts as 0 (day 1, hour 0). Never fails.
SpotDayHour SpotTimeToDayHour(double t);

// The same for a whole number of seconds.
SpotDayHour SpotSecondsToDayHour(int64_t seconds);

// Remembers the hour slot of the last whole-second time stamp: consecutive
// spots of an archive mostly share one, and then cost one comparison.
class SpotTimeCache {
public:
    SpotDayHour fromSeconds(int64_t seconds) {
        if (seconds < slotStart_ || seconds >= slotEnd_)
            refill(seconds);
        return slot_;
    }

private:
    void refill(int64_t seconds);

    int64_t slotStart_ = 0; // [slotStart_, slotEnd_): the hour of slot_
    int64_t slotEnd_ = 0;
    SpotDayHour slot_{1, 0};
};

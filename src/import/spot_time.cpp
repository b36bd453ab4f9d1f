#include "import/spot_time.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMsPerDay = kSecondsPerDay * 1000;
constexpr SpotDayHour kEpoch{1, 0};
constexpr std::size_t kPlainDigitsMax = 18; // whole seconds that fit in 63 bits

int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Day of the month of the date `days` days after 1970-01-01, in the Gregorian
// calendar extended backwards (days from civil dates, after H. Hinnant).
int8_t dayOfMonth(int64_t days) {
    const int64_t z = days + 719468; // days since 0000-03-01
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;                                      // 0..146096
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // 0..399
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // 0..365, from March
    const int64_t mp = (5 * doy + 2) / 153;                                    // March = 0
    return static_cast<int8_t>(doy - (153 * mp + 2) / 5 + 1);
}

int8_t hourOfDay(int64_t seconds) {
    return static_cast<int8_t>((seconds - floorDiv(seconds, kSecondsPerDay) * kSecondsPerDay) /
                               3600);
}

} // namespace

std::optional<int64_t> PlainSpotSeconds(std::string_view text) {
    if (text.empty() || text.size() > kPlainDigitsMax)
        return std::nullopt;
    int64_t seconds = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    return seconds;
}

std::optional<int64_t> SpotSecondsDayNumber(int64_t seconds) {
    if (seconds < kFirstSpotSecond || seconds > kLastSpotSecond)
        return std::nullopt;
    return floorDiv(seconds, kSecondsPerDay);
}

std::optional<int64_t> SpotDayNumber(double t) {
    if (!std::isfinite(t))
        return std::nullopt;
    // A double has 53 significant bits and 1000 needs 7 more: the product is
    // exact in the 64-bit significand of long double, so the range test and
    // the rounding to milliseconds see the time stamp as it is.
    // The range is judged on the millisecond the day is taken from: the last
    // millisecond of 9999 is 9999-12-31, a stamp that rounds up from it is
    // past the range.
    const long double ms = std::nearbyint(static_cast<long double>(t) * 1000.0L);
    if (ms < static_cast<long double>(kFirstSpotSecond * 1000) ||
        ms > static_cast<long double>(kLastSpotSecond * 1000 + 999))
        return std::nullopt;
    return floorDiv(static_cast<int64_t>(ms), kMsPerDay);
}

SpotDayHour SpotSecondsToDayHour(int64_t seconds) {
    const std::optional<int64_t> day = SpotSecondsDayNumber(seconds);
    if (!day)
        return kEpoch;
    return {dayOfMonth(*day), hourOfDay(seconds)};
}

SpotDayHour SpotTimeToDayHour(double t) {
    const std::optional<int64_t> day = SpotDayNumber(t);
    if (!day)
        return kEpoch;
    return {dayOfMonth(*day), hourOfDay(static_cast<int64_t>(std::floor(t)))};
}

void SpotTimeCache::refill(int64_t seconds) {
    slot_ = SpotSecondsToDayHour(seconds);
    if (seconds < kFirstSpotSecond || seconds > kLastSpotSecond) {
        slotStart_ = slotEnd_ = 0; // no slot: the next stamp is looked up afresh
        return;
    }
    slotStart_ = floorDiv(seconds, 3600) * 3600;
    slotEnd_ = slotStart_ + 3600;
}

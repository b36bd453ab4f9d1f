#include "import/line_months.h"

#include <cmath>

#include "core/year_month.h"
#include "import/loose_real.h"
#include "import/spot_time.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr std::size_t kTimeDigitsMax = 18;

int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The month of the date `days` days after 1970-01-01, as a YearMonth key.
int32_t monthOfDays(int64_t days) {
    return static_cast<int32_t>(MonthOfDay(days).key());
}

} // namespace

int32_t TimeFieldMonth(std::string_view field) {
    // An empty field dates its record at 1970-01-01 00:00, as no time would.
    if (field.empty())
        return LineMonths::kUndated;
    // Whole seconds in plain digits, as the archive writes them.
    if (!field.empty() && field.size() <= kTimeDigitsMax &&
        field.find_first_not_of("0123456789") == std::string_view::npos) {
        int64_t seconds = 0;
        for (const char c : field)
            seconds = seconds * 10 + (c - '0');
        if (seconds > kLastSpotSecond)
            return LineMonths::kUndated;
        return monthOfDays(floorDiv(seconds, kSecondsPerDay));
    }
    // Any other text: the day is that of the time taken to the millisecond.
    const double t = TextToRealLoose(field);
    if (!std::isfinite(t))
        return LineMonths::kUndated;
    const long double ms = std::nearbyint(static_cast<long double>(t) * 1000.0L);
    if (ms < static_cast<long double>(kFirstSpotSecond * 1000) ||
        ms > static_cast<long double>(kLastSpotSecond * 1000 + 999))
        return LineMonths::kUndated;
    return monthOfDays(floorDiv(static_cast<int64_t>(ms), kSecondsPerDay * 1000));
}

void LineMonths::startChunk() {
    runs_.clear();
    month_ = kFollows;
}

void LineMonths::append(const LineMonths& chunk) {
    for (const Run& run : chunk.runs_)
        push(run.monthKey == kFollows ? month_ : run.monthKey, run.lines);
    if (chunk.month_ != kFollows)
        month_ = chunk.month_;
}

#include "import/line_months.h"

#include <cmath>

#include "core/year_month.h"
#include "import/loose_real.h"
#include "import/spot_time.h"

std::optional<int64_t> DatedSecond(std::string_view field) {
    // An empty field dates its record at 1970-01-01 00:00, as no time would.
    if (field.empty())
        return std::nullopt;
    std::optional<int64_t> seconds = PlainSpotSeconds(field);
    if (!seconds) {
        const double t = TextToRealLoose(field);
        if (!std::isfinite(t))
            return std::nullopt;
        // As SpotDayNumber: the millisecond, exact in a long double, decides.
        const long double ms = std::nearbyint(static_cast<long double>(t) * 1000.0L);
        if (!(ms >= static_cast<long double>(kFirstDatedSecond) * 1000.0L &&
              ms < (static_cast<long double>(kLastDatedSecond) + 1.0L) * 1000.0L))
            return std::nullopt;
        seconds = static_cast<int64_t>(ms) / 1000;
    }
    if (*seconds < kFirstDatedSecond || *seconds > kLastDatedSecond)
        return std::nullopt;
    return seconds;
}

int32_t TimeFieldMonth(std::string_view field) {
    const std::optional<int64_t> seconds = DatedSecond(field);
    return seconds ? static_cast<int32_t>(MonthOfDay(*seconds / 86400).key())
                   : LineMonths::kUndated;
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

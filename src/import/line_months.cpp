#include "import/line_months.h"

#include "core/year_month.h"
#include "import/loose_real.h"
#include "import/spot_time.h"

int32_t TimeFieldMonth(std::string_view field) {
    // An empty field dates its record at 1970-01-01 00:00, as no time would.
    if (field.empty())
        return LineMonths::kUndated;
    const std::optional<int64_t> seconds = PlainSpotSeconds(field);
    const std::optional<int64_t> day =
        seconds ? SpotSecondsDayNumber(*seconds) : SpotDayNumber(TextToRealLoose(field));
    return day ? static_cast<int32_t>(MonthOfDay(*day).key()) : LineMonths::kUndated;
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

#include "import/month_tags.h"

#include <cmath>
#include <cstring>

#include "core/year_month.h"
#include "import/csv_chunk.h"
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
        return MonthTags::kUndated;
    // Whole seconds in plain digits, as the archive writes them.
    if (!field.empty() && field.size() <= kTimeDigitsMax &&
        field.find_first_not_of("0123456789") == std::string_view::npos) {
        int64_t seconds = 0;
        for (const char c : field)
            seconds = seconds * 10 + (c - '0');
        if (seconds > kLastSpotSecond)
            return MonthTags::kUndated;
        return monthOfDays(floorDiv(seconds, kSecondsPerDay));
    }
    // Any other text: the day is that of the time taken to the millisecond.
    const double t = TextToRealLoose(field);
    if (!std::isfinite(t))
        return MonthTags::kUndated;
    const long double ms = std::nearbyint(static_cast<long double>(t) * 1000.0L);
    if (ms < static_cast<long double>(kFirstSpotSecond * 1000) ||
        ms > static_cast<long double>(kLastSpotSecond * 1000 + 999))
        return MonthTags::kUndated;
    return monthOfDays(floorDiv(static_cast<int64_t>(ms), kSecondsPerDay * 1000));
}

std::size_t MonthTags::readSome(void* data, std::size_t size) {
    const std::size_t n = inner_.readSome(data, size);
    scan(static_cast<const char*>(data), n);
    return n;
}

void MonthTags::scan(const char* data, std::size_t size) {
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        if (!inLine_) {
            // A whole line in the piece: its commas are looked up, not walked to.
            const auto* lf =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (lf == nullptr || !wholeLine(p, lf))
                p = scanBytes(p, end);
            else
                p = lf + 1;
            continue;
        }
        p = scanBytes(p, end);
    }
}

// The line [begin, end) without its line feed; false, with nothing done, when
// a carriage return stands in its time field (the byte walk removes it).
bool MonthTags::wholeLine(const char* begin, const char* end) {
    const auto length = static_cast<std::size_t>(end - begin);
    const auto* first = static_cast<const char*>(std::memchr(begin, ',', length));
    if (first != nullptr) {
        const char* fieldBegin = first + 1;
        const auto rest = static_cast<std::size_t>(end - fieldBegin);
        const auto* second = static_cast<const char*>(std::memchr(fieldBegin, ',', rest));
        const char* fieldEnd = second != nullptr ? second : end;
        if (std::memchr(fieldBegin, '\r', static_cast<std::size_t>(fieldEnd - fieldBegin)))
            return false;
        const std::string_view field(fieldBegin, static_cast<std::size_t>(fieldEnd - fieldBegin));
        // Field 2 counts when its comma lies within the tail.
        if (second != nullptr && field.size() < kCsvTailLength) {
            if (field != lastField_) {
                lastField_.assign(field);
                lastFieldMonth_ = TimeFieldMonth(field);
            }
            month_ = lastFieldMonth_;
        }
    }
    addLine(month_);
    return true;
}

// Walks the bytes of a line that a piece cuts; returns where it stopped: past
// the line's end, or at the piece's end.
const char* MonthTags::scanBytes(const char* p, const char* end) {
    while (p < end) {
        inLine_ = true;
        if (commas_ >= 2) {
            // The time is known: on to the line's end.
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (lf == nullptr)
                return end;
            endLine();
            return static_cast<const char*>(lf) + 1;
        }
        const char c = *p++;
        if (c == '\n') {
            endLine();
            return p;
        }
        if (commas_ == 0) {
            commas_ = c == ',' ? 1 : 0;
        } else if (c != '\r') {
            // Field 2 counts only when its comma lies within the tail.
            if (++tailLength_ > kCsvTailLength) {
                commas_ = 3; // never counts
            } else if (c == ',') {
                commas_ = 2;
            } else {
                field2_ += c;
            }
        }
    }
    return p;
}

void MonthTags::endLine() {
    if (commas_ == 2)
        month_ = TimeFieldMonth(field2_);
    addLine(month_);
    inLine_ = false;
    commas_ = 0;
    tailLength_ = 0;
    field2_.clear();
}

void MonthTags::addLine(int32_t monthKey) {
    if (!runs_.empty() && runs_.back().monthKey == monthKey && runs_.back().lines < UINT32_MAX)
        ++runs_.back().lines;
    else
        runs_.push_back({monthKey, 1});
}

const std::vector<MonthTags::Run>& MonthTags::finish() {
    if (!finished_ && inLine_)
        endLine();
    finished_ = true;
    return runs_;
}

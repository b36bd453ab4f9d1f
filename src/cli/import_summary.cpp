#include "cli/import_summary.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

namespace {

// The latest time stamp a month can have: 9999-12-31 23:59:59 UTC.
constexpr double kLastTimeStamp = 253402300799.0;

// The first line's second field as a date, if it is a time stamp.
std::optional<std::tm> firstDate(std::string_view head) {
    head = head.substr(0, head.find('\n'));
    const std::size_t comma = head.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string_view field = head.substr(comma + 1);
    field = field.substr(0, field.find(','));
    double seconds = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), seconds);
    if (ec != std::errc() || end != field.data() + field.size() || !(seconds >= 0) ||
        seconds > kLastTimeStamp)
        return std::nullopt;
    const auto whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm date{};
    if (gmtime_r(&whole, &date) == nullptr)
        return std::nullopt;
    return date;
}

} // namespace

std::string ImportSummaryText(const ImportSummary& summary, double seconds) {
    std::string text = std::to_string(summary.spots) + " spots";
    if (summary.spots > 0) {
        char part[64];
        if (const std::optional<std::tm> date = firstDate(summary.head))
            std::snprintf(part, sizeof part, " of %04d-%02d, days %d to %d", date->tm_year + 1900,
                          date->tm_mon + 1, date->tm_mday, summary.lastDay);
        else
            std::snprintf(part, sizeof part, ", up to day %d", summary.lastDay);
        text += part;
    }
    char took[48];
    std::snprintf(took, sizeof took, ", imported in %.1f s", seconds);
    return text + took;
}

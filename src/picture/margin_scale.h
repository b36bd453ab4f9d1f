#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "core/errors.h"

// The margins the diverging colours span, in whole dB: LO gets the darkest
// red, HI the darkest blue, 0 dB white whatever the two ends; margins beyond
// an end take its colour. One fixed scale for every picture, so that two
// pictures can be compared by their colours. Plain C++, so that the command
// line can read it without Qt.
struct MarginScale {
    int low = -20;
    int high = 20;

    bool operator==(const MarginScale&) const = default;
};

// "LO:HI" as typed, e.g. "-10:30" or "-10:+30": whole dB, LO below 0 and HI
// above it.
// Fails with AppError naming the text.
inline MarginScale ParseMarginScale(std::string_view text) {
    const auto readInt = [](std::string_view part, int& value) {
        if (part.size() > 1 && part.front() == '+')
            part.remove_prefix(1);
        const char* end = part.data() + part.size();
        const auto [ptr, ec] = std::from_chars(part.data(), end, value);
        return !part.empty() && ec == std::errc() && ptr == end;
    };
    MarginScale scale;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !readInt(text.substr(0, colon), scale.low) ||
        !readInt(text.substr(colon + 1), scale.high) || scale.low >= 0 || scale.high <= 0)
        throw AppError("The margin scale must be LO:HI in whole dB, LO below 0 and HI above 0: '" +
                       std::string(text) + "'");
    return scale;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/word_bytes.h"

// Tells whether a field has the same text as the one before it: the time
// fields of an archive's 2-minute slot repeat line after line, so what was
// worked out from the last one holds again. A text of up to 16 characters is
// kept and compared as two words, masked in a register; a longer one is
// never taken for a repeat. At least 16 bytes after each field must be
// readable (their contents do not matter), as they are after a line's tail.
class RepeatedText {
public:
    // Whether `field` has the text of the field given last; remembers it.
    bool repeats(std::string_view field) {
        const std::size_t length = field.size();
        const uint64_t low = Load8(field.data()) & LowBytes(length);
        const uint64_t high = length > 8 ? Load8(field.data() + 8) & LowBytes(length - 8) : 0;
        if (length == length_ && low == low_ && high == high_)
            return true;
        length_ = length <= kKeptLength ? length : kNone;
        low_ = low;
        high_ = high;
        return false;
    }

private:
    static constexpr std::size_t kKeptLength = 16;
    static constexpr std::size_t kNone = SIZE_MAX;

    uint64_t low_ = 0;
    uint64_t high_ = 0;
    std::size_t length_ = kNone;
};

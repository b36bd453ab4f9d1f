// The field rules on any sequence of field texts: each rule succeeds or fails
// with one of its messages, and the settings keep their invariants.

#include <cmath>
#include <cstdint>
#include <string>

#include "core/convert.h"
#include "core/errors.h"
#include "core/settings.h"
#include "fuzz_check.h"

namespace {

// Input: records of (field byte, text up to a NUL byte).
void commit(PathSettings& s, uint8_t field, const std::string& text) {
    const int32_t dbwBefore = s.dbw;
    try {
        // The remainder gives every byte a rule: byte 10 commits the radius of station one, and
        // remainder 7 falls to the default.
        switch (field % 8) {
        case 0:
            CommitLocator(s, Station::One, text, '.');
            FUZZ_CHECK(s.stn1ML == text.substr(0, 6));
            break;
        case 1:
            CommitLocator(s, Station::Two, text, ',');
            break;
        case 2:
            // The returned text must be the stored radius formatted again, not merely the text
            // that came in.
            FUZZ_CHECK(CommitRadius(s, Station::One, text, '.') == RealToText(s.km1, '.'));
            break;
        case 3:
            CommitRadius(s, Station::Two, text, ',');
            break;
        case 4:
            FUZZ_CHECK(CommitPower(s, text, '.') == std::to_string(s.dbw));
            break;
        case 5:
            CommitThreshold(s, text);
            break;
        case 6:
            CommitDayLo(s, text);
            break;
        default:
            CommitDayHi(s, text);
            break;
        }
    } catch (const AppError& e) {
        const std::string& message = e.message();
        FUZZ_CHECK(message.find("is not a valid") != std::string::npos ||
                   message.rfind("Floating point ", 0) == 0 ||
                   message == "Invalid floating point operation");
        // Whichever rule failed, dbw must be as it was before the call.
        FUZZ_CHECK(s.dbw == dbwBefore);
    }
    // Reached after success and failure alike. A NaN radius fails too, since its comparisons are
    // false.
    FUZZ_CHECK(s.km1 >= 1.0 && s.km1 <= 1000.0);
    FUZZ_CHECK(s.km2 >= 1.0 && s.km2 <= 1000.0);
    FUZZ_CHECK(std::isfinite(s.power));
}

} // namespace

// One settings object lives through the whole input, so later commits start from what earlier ones
// left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PathSettings s = StartupSettings('.');
    std::size_t i = 0;
    while (i < size) {
        const uint8_t field = data[i++];
        std::string text;
        while (i < size && data[i] != 0)
            text.push_back(static_cast<char>(data[i++]));
        // Steps over the NUL; at the end of the input i passes size and the loop ends. The bytes
        // 2, '5', '0', 0, 6, '3' commit "50" to field 2, then "3" to field 6.
        ++i;
        commit(s, field, text);
    }
    return 0;
}

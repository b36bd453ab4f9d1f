// TextToReal on any text, with either separator: a finite value, the number
// message or overflow; and the texts made of a value read back to the same
// text.

#include <cmath>
#include <cstdint>
#include <string>

#include "core/convert.h"
#include "core/errors.h"
#include "fuzz_check.h"

namespace {

void check(const std::string& text, char sep) {
    double value = 0;
    try {
        value = TextToReal(text, sep);
    } catch (const AppError& e) {
        const std::string& message = e.message();
        FUZZ_CHECK(message == "'" + text + "' is not a valid floating point value" ||
                   message == "Floating point overflow");
        return;
    }
    FUZZ_CHECK(std::isfinite(value));
    const std::string shown = RealToText(value, sep);
    FUZZ_CHECK(RealToText(TextToReal(shown, sep), sep) == shown);
    const std::string fixed = RealToFixed4(value, sep);
    FUZZ_CHECK(fixed.size() >= 6 && fixed[fixed.size() - 5] == sep);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(text, '.');
    check(text, ',');
    return 0;
}

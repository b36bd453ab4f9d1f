// TextToInt on any text: a value or the integer message, never anything else.

#include <cstdint>
#include <string>

#include "core/convert.h"
#include "core/errors.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const int32_t value = TextToInt(text);
        // A plain decimal text reads back as itself.
        const std::string decimal = std::to_string(value);
        FUZZ_CHECK(TextToInt(decimal) == value);
    } catch (const AppError& e) {
        FUZZ_CHECK(e.message() == "'" + text + "' is not a valid integer value");
    }
    return 0;
}

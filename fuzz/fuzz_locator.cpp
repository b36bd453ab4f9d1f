// LocatorToLatLon on any bytes: outputs untouched for a length other than 4
// or 6, otherwise each coordinate decoded within its range or NO_POSITION, and
// the result true exactly when both decoded.

#include <cstdint>
#include <string_view>

#include "core/locator.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double lat = -1234.5;
    double lon = 4321.5;
    const bool valid = LocatorToLatLon(text, lat, lon);
    const std::size_t length = size < 6 ? size : 6;
    if (length != 4 && length != 6) {
        FUZZ_CHECK(!valid && lat == -1234.5 && lon == 4321.5);
        return 0;
    }
    FUZZ_CHECK(lat == NO_POSITION || (lat > -89.98 && lat < 89.98));
    FUZZ_CHECK(lon == NO_POSITION || (lon > -179.96 && lon < 179.96));
    FUZZ_CHECK(valid == (lat != NO_POSITION && lon != NO_POSITION));
    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>

// What a line of the table is: a ring round land, or round a lake within it,
// to be filled; or a shore that does not close, only to be drawn.
enum class CoastlineKind : uint8_t { Open = 0, Land = 1, Lake = 2 };

// The world's shorelines, generated at build time from GSHHG's
// low-resolution binned shorelines (tools/coastline_table.cpp), the bins'
// pieces joined into their polygons again. Points are longitude, latitude
// pairs in hundredths of a degree (latitude -9000..9000; longitude from
// -18000, a ring across the 180th meridian running on past 18000; one round
// a pole runs from -18000 to 18000 and ends with its two points at the pole,
// which close it along the pole and are no shore); line i runs from point starts[i] up to
// starts[i + 1], and kinds[i] tells what it is.
struct CoastlineTable {
    const int16_t* points;
    const uint32_t* starts;
    const uint8_t* kinds;
    std::size_t lines;
};

CoastlineTable Coastlines();

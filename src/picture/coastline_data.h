#pragma once

#include <cstddef>
#include <cstdint>

// The world's shorelines as polylines, generated at build time from GSHHG's
// low-resolution binned shorelines (tools/coastline_table.cpp). Points are
// longitude, latitude pairs in hundredths of a degree (-18000..18000,
// -9000..9000); polyline i runs from point starts[i] up to starts[i + 1].
struct CoastlineTable {
    const int16_t* points;
    const uint32_t* starts;
    std::size_t lines;
};

CoastlineTable Coastlines();

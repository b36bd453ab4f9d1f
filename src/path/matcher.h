#pragma once

#include <array>
#include <cstdint>

#include "core/settings.h"
#include "path/answer_bands.h"
#include "records/spot_file.h"

// The report's nine HF bands, by index 1..9 (stored at 0..8), which are
// also the grid's first nine rows: the record's band code in whole MHz, and
// the band's name in metres.
inline constexpr std::array<int32_t, 9> BandCodes{1, 3, 7, 10, 14, 18, 21, 24, 28};
inline constexpr std::array<int32_t, 9> BandMetres{160, 80, 40, 30, 20, 17, 15, 12, 10};
inline constexpr int kBandCount = 9;
inline constexpr int kHourCount = 24;
static_assert(kBandCount == kReportBandRows);

// Band index 1..9 of a record's band code, 0 when it is none of the nine.
int BandIndex(int32_t bandCode);

// Matched spots of one UTC hour and band; 64-bit so that no month overflows.
struct PathCell {
    int64_t count = 0;
    int64_t sum = 0; // dB of margin above the threshold
    // The squares of each spot's S/N less its power (snr - txDbm), for the
    // spread of the cell: a margin is that plus the settings' one offset
    // (MarginOffset), so the spread is the same, and no square of a value
    // within +-255 dB can overflow, whatever threshold was set.
    int64_t snrSquares = 0;
};

// What the settings add to a spot's snr - txDbm to make its margin:
// 30 + dbw - thresh.
inline int64_t MarginOffset(const PathSettings& s) {
    return int64_t{30} + s.dbw - s.thresh;
}

// The answer's cells: 24 UTC hours by every band (answer_bands.h), whose
// rows 1 to 9 are the report's nine, so that a band index is a row.
class PathGrid {
public:
    // hour 0..23, band row 1..kAnswerBandCount
    PathCell& at(int hour, int bandIndex) {
        return cells_[static_cast<std::size_t>(hour)][static_cast<std::size_t>(bandIndex - 1)];
    }
    const PathCell& at(int hour, int bandIndex) const {
        return cells_[static_cast<std::size_t>(hour)][static_cast<std::size_t>(bandIndex - 1)];
    }
    void clear() { cells_ = {}; }
    // The spots of the report's nine bands.
    int64_t spots() const {
        int64_t total = 0;
        for (const auto& hour : cells_)
            for (std::size_t band = 0; band < kBandCount; ++band)
                total += hour[band].count;
        return total;
    }
    // Whether any hour of the band row has a spot.
    bool bandHasSpots(int row) const {
        for (const auto& hour : cells_)
            if (hour[static_cast<std::size_t>(row - 1)].count != 0)
                return true;
        return false;
    }
    void add(const PathGrid& other) {
        for (std::size_t hour = 0; hour < kHourCount; ++hour)
            for (std::size_t band = 0; band < kAnswerBandCount; ++band) {
                cells_[hour][band].count += other.cells_[hour][band].count;
                cells_[hour][band].sum += other.cells_[hour][band].sum;
                cells_[hour][band].snrSquares += other.cells_[hour][band].snrSquares;
            }
    }

private:
    std::array<std::array<PathCell, kAnswerBandCount>, kHourCount> cells_{};
};

// Flat-earth distance in km between two points in degrees: 111 km per degree
// of latitude, 111 km times the cosine of the mean latitude per degree of
// longitude. A longitude difference beyond 180 degrees is wrapped once, so
// points either side of the 180th meridian are neighbours; NO_POSITION
// coordinates stay far outside any region.
double ApproxDistanceKm(double latA, double lonA, double latB, double lonB);

// The two region tests of one locator against the settings: whether its point
// lies within km1 of station 1 and within km2 of station 2. A locator of a
// length other than 4 or 6 is placed at NO_POSITION in both coordinates.
struct RegionHits {
    bool inRegion1 = false;
    bool inRegion2 = false;
};
RegionHits LocatorRegions(const SpotLocator& loc, const PathSettings& s);

// Adds one matched spot into the grid cell of its hour and band row and
// counts it. The margin is the S/N corrected to the reference power,
// less the threshold.
void AccumulateSpot(const SpotRecord& r, const PathSettings& s, PathGrid& grid,
                    int64_t& matchCount);

// Evaluates one record against the settings: the day range, both directions,
// then accumulation. A record whose hour has no grid row is skipped.
void EvaluateSpot(const SpotRecord& r, const PathSettings& s, PathGrid& grid, int64_t& matchCount);

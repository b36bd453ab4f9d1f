#include "path/matcher.h"

#include <cmath>

#include "core/locator.h"

namespace {

constexpr long double kPi = 3.1415926535897932385L;
constexpr long double kKmPerDegree = 111.0L;

// A record locator's point; one of a length other than 4 or 6 has none and
// is placed at NO_POSITION like any undecodable locator.
void locatorPoint(const SpotLocator& loc, double& lat, double& lon) {
    lat = NO_POSITION;
    lon = NO_POSITION;
    LocatorToLatLon(loc.text(), lat, lon);
}

static_assert(
    [] {
        for (std::size_t i = 0; i < BandCodes.size(); ++i)
            if (kCodedBands[i].code != BandCodes[i] || kCodedBands[i].metres != BandMetres[i])
                return false;
        return true;
    }(),
    "the answer's first nine rows are the report's nine bands");

} // namespace

int BandIndex(int32_t bandCode) {
    for (int i = 0; i < kBandCount; ++i)
        if (BandCodes[static_cast<std::size_t>(i)] == bandCode)
            return i + 1;
    return 0;
}

double ApproxDistanceKm(double latA, double lonA, double latB, double lonB) {
    const double northSouth =
        static_cast<double>((static_cast<long double>(latA) - latB) * kKmPerDegree);
    const long double angle = ((static_cast<long double>(latA) + latB) * kPi) / 360.0L;
    const long double cosine = std::cos(angle);
    long double dLon = static_cast<long double>(lonA) - lonB;
    // Once only, so that a NO_POSITION longitude (999) stays out of reach.
    if (dLon > 180.0L)
        dLon -= 360.0L;
    else if (dLon < -180.0L)
        dLon += 360.0L;
    const double eastWest = static_cast<double>((dLon * kKmPerDegree) * cosine);
    const long double ew = eastWest;
    const long double ns = northSouth;
    return static_cast<double>(std::sqrt(ew * ew + ns * ns));
}

RegionHits LocatorRegions(const SpotLocator& loc, const PathSettings& s) {
    double lat = 0.0;
    double lon = 0.0;
    locatorPoint(loc, lat, lon);
    RegionHits hits;
    hits.inRegion1 = ApproxDistanceKm(s.stn1Lat, s.stn1Lon, lat, lon) <= s.km1;
    hits.inRegion2 = ApproxDistanceKm(s.stn2Lat, s.stn2Lon, lat, lon) <= s.km2;
    return hits;
}

void AccumulateSpot(const SpotRecord& r, const PathSettings& s, PathGrid& grid,
                    int64_t& matchCount) {
    // S/N corrected from the transmitter's dBW (txDbm - 30) to the
    // reference dBW; 64-bit so that no threshold can overflow it.
    const int64_t adjusted = int64_t{r.snr} - r.txDbm + 30 + s.dbw;
    const int64_t margin = adjusted - s.thresh;
    PathCell& cell = grid.at(r.hour, AnswerBandRow(r.band));
    cell.sum += margin;
    const int64_t snr = int64_t{r.snr} - r.txDbm;
    cell.snrSquares += snr * snr;
    ++cell.count;
    ++matchCount;
}

void EvaluateSpot(const SpotRecord& r, const PathSettings& s, PathGrid& grid, int64_t& matchCount) {
    if (r.day < s.daylo || r.day > s.dayhi)
        return;
    if (r.hour < 0 || r.hour >= kHourCount)
        return; // only a damaged file has such a record; there is no row for it
    double latR = 0.0, lonR = 0.0, latT = 0.0, lonT = 0.0;
    locatorPoint(r.rxLoc, latR, lonR);
    locatorPoint(r.txLoc, latT, lonT);
    const bool forward = ApproxDistanceKm(s.stn1Lat, s.stn1Lon, latR, lonR) <= s.km1 &&
                         ApproxDistanceKm(s.stn2Lat, s.stn2Lon, latT, lonT) <= s.km2;
    const bool backward = !forward && ApproxDistanceKm(s.stn1Lat, s.stn1Lon, latT, lonT) <= s.km1 &&
                          ApproxDistanceKm(s.stn2Lat, s.stn2Lon, latR, lonR) <= s.km2;
    if (forward || backward)
        AccumulateSpot(r, s, grid, matchCount);
}

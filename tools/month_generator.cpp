#include "month_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

constexpr uint64_t kFirstId = 2500000000;
constexpr uint32_t kStationCount = 3500;
constexpr int kSubsquares = 4320; // per axis: 18 fields x 10 squares x 24

// A region of sub-square indices: centre and half-width, longitude then latitude.
struct Region {
    int lon, lat, lonSpread, latSpread;
    uint32_t weight;
    std::array<const char*, 6> prefixes;
};

// Sub-square indices: longitude (lon + 180) * 12, latitude (lat + 90) * 24.
constexpr std::array<Region, 5> kRegions{{
    {1153, 3115, 55, 80, 12, {"K", "W", "N", "KD", "AA", "VE"}},        // around EM89bt
    {2188, 3332, 50, 70, 12, {"F", "ON", "PA", "G", "DL", "F"}},        // around JN18eu
    {780, 2880, 330, 290, 30, {"K", "W", "N", "KB", "VE", "WA"}},       // North America
    {2280, 3360, 240, 310, 30, {"DL", "G", "SM", "OH", "EA", "I"}},     // Europe
    {2160, 2160, 2100, 1900, 16, {"JA", "VK", "ZL", "PY", "ZS", "BH"}}, // elsewhere
}};

struct BandPlan {
    int code;
    uint32_t dialHz; // the WSPR dial frequency; signals lie 1400..1600 Hz above
    uint32_t weight;
};

constexpr std::array<BandPlan, MonthGenerator::kBandCount> kBands{{
    {0, 474200, 3},
    {1, 1836600, 4},
    {3, 3568600, 8},
    {5, 5287200, 3},
    {7, 7038600, 18},
    {10, 10138700, 10},
    {14, 14095600, 22},
    {18, 18104600, 6},
    {21, 21094600, 7},
    {24, 24924600, 3},
    {28, 28124600, 8},
    {50, 50293000, 3},
    {144, 144489000, 3},
    {432, 432300000, 2},
}};

constexpr std::array<int, 19> kPowers{0,  3,  7,  10, 13, 17, 20, 23, 27, 30,
                                      33, 37, 40, 43, 47, 50, 53, 57, 60};
constexpr std::array<const char*, 6> kVersions{"2.2.2", "2.3.0", "2.5.4", "2.6.1", "1.9.1", ""};

uint64_t splitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

std::string locator(int lonIndex, int latIndex) {
    return {
        static_cast<char>('A' + lonIndex / 240),     static_cast<char>('A' + latIndex / 240),
        static_cast<char>('0' + lonIndex / 24 % 10), static_cast<char>('0' + latIndex / 24 % 10),
        static_cast<char>('a' + lonIndex % 24),      static_cast<char>('a' + latIndex % 24)};
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Great-circle distance in km and initial bearing in degrees, rounded.
void distanceAndAzimuth(double lat1, double lon1, double lat2, double lon2, long& km, long& az) {
    const double p1 = radians(lat1), p2 = radians(lat2), dl = radians(lon2 - lon1);
    const double h = std::sin((p2 - p1) / 2) * std::sin((p2 - p1) / 2) +
                     std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    km = std::lround(2 * 6371.0 * std::asin(std::sqrt(std::fmin(1.0, h))));
    const double bearing =
        std::atan2(std::sin(dl) * std::cos(p2),
                   std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
    az = std::lround(std::fmod(bearing * 180.0 / std::numbers::pi + 360.0, 360.0)) % 360;
}

void appendMHz(std::string& out, uint32_t hz) {
    out += std::to_string(hz / 1000000);
    const std::string fraction = std::to_string(1000000 + hz % 1000000);
    out.push_back('.');
    out.append(fraction, 1, 6);
}

} // namespace

MonthGenerator::MonthGenerator(uint64_t seed, uint64_t lineCount, int64_t monthStart, int days)
    : lineCount_(lineCount), monthStart_(monthStart), slots_(static_cast<uint64_t>(days) * 720) {
    for (uint64_t& s : state_)
        s = splitMix(seed);
    addStations(kStationCount);
}

// xoshiro256**: fast, and the same numbers on every platform.
uint64_t MonthGenerator::next() {
    const uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = std::rotl(state_[3], 45);
    return result;
}

void MonthGenerator::addStations(uint32_t count) {
    uint32_t totalWeight = 0;
    for (const Region& r : kRegions)
        totalWeight += r.weight;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t w = below(totalWeight);
        std::size_t k = 0;
        while (w >= kRegions[k].weight)
            w -= kRegions[k++].weight;
        const Region& r = kRegions[k];
        // Triangular spread: denser towards the centre.
        const auto spread = [this](int centre, int half) {
            const int offset = static_cast<int>(below(static_cast<uint32_t>(half) + 1)) +
                               static_cast<int>(below(static_cast<uint32_t>(half) + 1)) - half;
            return std::clamp(centre + offset, 0, kSubsquares - 1);
        };
        const int lonIndex = spread(r.lon, r.lonSpread);
        const int latIndex = spread(r.lat, r.latSpread);
        Station s;
        s.call = std::string(r.prefixes[below(6)]) + std::to_string(below(10));
        for (uint32_t letters = 2 + below(2); letters > 0; --letters)
            s.call.push_back(static_cast<char>('A' + below(26)));
        const std::string grid = locator(lonIndex, latIndex);
        s.reporterGrid = below(100) < 85 ? grid : grid.substr(0, 4);
        s.txGrid = below(100) < 45 ? grid : grid.substr(0, 4);
        s.lon = -180.0 + (lonIndex + 0.5) / 12.0;
        s.lat = -90.0 + (latIndex + 0.5) / 24.0;
        s.band = pickBand();
        s.power = kPowers[below(kPowers.size())];
        s.offsetHz = below(197);
        s.version = kVersions[below(20) % kVersions.size()];
        transmitters_[s.band].push_back(static_cast<uint32_t>(stations_.size()));
        stations_.push_back(std::move(s));
    }
}

std::size_t MonthGenerator::pickBand() {
    uint32_t w = below(100);
    std::size_t b = 0;
    while (w >= kBands[b].weight)
        w -= kBands[b++].weight;
    return b;
}

// Activity is uneven: a few stations report or transmit far more than most.
std::size_t MonthGenerator::pickBusy(std::size_t count) {
    const uint64_t u = below(1u << 16);
    return static_cast<std::size_t>((u * u * count) >> 32);
}

// A reporter uploads from one to a dozen decodes at once, a few more often
// than many.
void MonthGenerator::startUpload() {
    upload_.reporter = pickBusy(stations_.size());
    upload_.band = pickBand();
    upload_.linesLeft = 1 + std::min(below(12), below(12));
}

void MonthGenerator::appendLine(uint64_t index, std::string& out) {
    if (upload_.linesLeft == 0)
        startUpload();
    --upload_.linesLeft;
    const Station& rx = stations_[upload_.reporter];
    const std::size_t b = upload_.band;
    // Transmitters keep to their band; the others' signals are elsewhere.
    const std::vector<uint32_t>& heard = transmitters_[b];
    const Station& tx = heard.empty() ? stations_[pickBusy(stations_.size())]
                                      : stations_[heard[pickBusy(heard.size())]];
    const int snr = -30 + static_cast<int>(std::min(below(41), below(41)));
    const uint32_t driftRoll = below(100);
    const int drift = driftRoll < 85   ? 0
                      : driftRoll < 95 ? (driftRoll % 2 ? 1 : -1)
                                       : static_cast<int>(below(7)) - 3;
    long km = 0, az = 0;
    distanceAndAzimuth(rx.lat, rx.lon, tx.lat, tx.lon, km, az);
    const uint32_t codeRoll = below(100);

    out += std::to_string(kFirstId + index);
    out +=
        ',' + std::to_string(monthStart_ + static_cast<int64_t>(index * slots_ / lineCount_) * 120);
    out += ',' + rx.call + ',' + rx.reporterGrid + ',' + std::to_string(snr) + ',';
    // Receivers' clocks and dials differ by a hertz or two.
    appendMHz(out, kBands[b].dialHz + 1400 + tx.offsetHz + below(5));
    // Some change their power now and then.
    const int power = below(10) == 0 ? kPowers[below(kPowers.size())] : tx.power;
    out += ',' + tx.call + ',' + tx.txGrid + ',' + std::to_string(power);
    out += ',' + std::to_string(drift) + ',' + std::to_string(km) + ',' + std::to_string(az);
    out += ',' + std::to_string(kBands[b].code) + ',' + rx.version;
    out += codeRoll < 90 ? ",0\n" : codeRoll < 95 ? ",1\n" : ",2\n";
}

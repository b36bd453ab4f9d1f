#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A made-up month of WSPR spot reports in the public archive's format, 15
// fields a line:
//   id,unix_time,reporter,reporter_grid,snr,frequency,call,grid,power,drift,
//   distance,azimuth,band,version,code
// The same seed and line count give the same bytes on every run. Time stamps
// rise through one month (March 2020 unless told) in the network's 2-minute slots; a few thousand
// stations, clustered in North America and Europe (denser around EM89 and
// JN18), report each other on the nine HF bands and a few others.
// The lines repeat themselves as a published archive's do, so that the month
// compresses more like one: a reporter uploads its decodes of a slot on one
// band together, under its own software version, and each transmitter keeps
// its band, its power and its place in the band's 200 Hz.
class MonthGenerator {
public:
    // The month is March 2020 unless `monthStart` (seconds since 1970, the
    // first second of a month) and its length in days are given.
    MonthGenerator(uint64_t seed, uint64_t lineCount, int64_t monthStart = kMarch2020,
                   int days = 31);
    static constexpr int64_t kMarch2020 = 1583020800; // 2020-03-01 00:00:00 UTC
    static constexpr std::size_t kBandCount = 14;

    // Appends line `index` (0-based, in order) with its line feed.
    void appendLine(uint64_t index, std::string& out);

private:
    struct Station {
        std::string call;
        std::string reporterGrid; // 6 characters, or 4 for some
        std::string txGrid;       // 4 characters, or 6 for some
        double lat, lon;          // degrees, centre of the sub-square
        std::size_t band;         // where it transmits
        int power;                // dBm, as it transmits
        uint32_t offsetHz;        // its signal above 1400 Hz over the dial
        const char* version;      // its software, as it reports
    };
    // One reporter's decodes of one slot on one band.
    struct Upload {
        std::size_t reporter = 0; // in stations_
        std::size_t band = 0;
        uint32_t linesLeft = 0;
    };

    uint64_t next();
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    void addStations(uint32_t count);
    std::size_t pickBand();
    std::size_t pickBusy(std::size_t count);
    void startUpload();

    uint64_t state_[4];
    uint64_t lineCount_;
    int64_t monthStart_;
    uint64_t slots_; // 2-minute slots of the month
    std::vector<Station> stations_;
    std::vector<uint32_t> transmitters_[kBandCount]; // indices in stations_, by band
    Upload upload_;
};

// Scan throughput on a generated record file, against a raw read of the same
// file in the same run. Usage: spotlane-scan-bench [RECORDS] [DIR]
// (default 10,000,000 records in a fresh folder under the temp directory).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "core/file_handle.h"
#include "path/scan.h"
#include "records/spot_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A locator near (lonField, latField) in field letters, 6 or 4 characters.
std::string randomLocator(std::mt19937_64& rng, int lonField, int latField) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string loc;
    // Each field letter lands within one step of the region's and is clamped to A..R: lonField 4
    // gives D, E or F.
    loc += static_cast<char>('A' + std::clamp(lonField + pick(-1, 1), 0, 17));
    loc += static_cast<char>('A' + std::clamp(latField + pick(-1, 1), 0, 17));
    loc += static_cast<char>('0' + pick(0, 9));
    loc += static_cast<char>('0' + pick(0, 9));
    // Four locators in five get the two extra letters; the rest stay at 4 characters.
    if (pick(0, 4) != 0) {
        loc += static_cast<char>('a' + pick(0, 23));
        loc += static_cast<char>('a' + pick(0, 23));
    }
    return loc;
}

// Spots of one month: a few thousand stations, most in North America and
// Europe, days ascending through the file.
void generate(const std::string& path, long long records) {
    // The fixed seed gives the same stations and records again for the same record count and
    // standard library.
    std::mt19937_64 rng(20240301);
    std::vector<std::string> stations;
    const int regions[][2] = {{4, 12}, {9, 13}, {10, 14}, {5, 13}, {15, 5}, {13, 11}, {1, 11}};
    for (int i = 0; i < 6000; ++i) {
        // Three in seven stations take regions 0 to 2 in turn, and most others fall back to region
        // 0 or 1. So i = 3 gives region 1 (3 % 11 < 8, 3 % 2 = 1), while i = 10 gives region 3.
        const auto& r = regions[i % 7 < 3 ? i % 7 : (i % 11 < 8 ? i % 2 : i % 7)];
        stations.push_back(randomLocator(rng, r[0], r[1]));
    }
    // Repeated entries are weights: with 16 equally likely slots, 14 is drawn three times as often
    // as 1.
    const int8_t bands[] = {1, 3, 7, 10, 14, 14, 14, 7, 18, 21, 24, 28, 0, 5, 50, -112};
    SpotFileWriter writer = SpotFileWriter::create(path);
    std::uniform_int_distribution<std::size_t> station(0, stations.size() - 1);
    for (long long i = 0; i < records; ++i) {
        // Zeroed for each record, so the characters a 4-character locator leaves unused don't hold
        // an earlier one's.
        SpotRecord r{};
        // Multiplying before dividing keeps the fraction of the month. Record 5,000,000 of
        // 10,000,000 gives minute 22320, hence day 16, hour 12; the last record stays below 44640,
        // so day never passes 31.
        const long long minute = i * (31LL * 24 * 60) / records;
        r.day = static_cast<int8_t>(1 + minute / (24 * 60));
        r.hour = static_cast<int8_t>((minute / 60) % 24);
        const std::string& rx = stations[station(rng)];
        const std::string& tx = stations[station(rng)];
        r.rxLoc.length = static_cast<uint8_t>(rx.size());
        std::memcpy(r.rxLoc.chars, rx.data(), rx.size());
        r.txLoc.length = static_cast<uint8_t>(tx.size());
        std::memcpy(r.txLoc.chars, tx.data(), tx.size());
        // The cast to int keeps the subtraction signed; the range is -30 to 10.
        r.snr = static_cast<int8_t>(static_cast<int>(rng() % 41) - 30);
        r.txDbm = static_cast<int8_t>(rng() % 61);
        r.band = bands[rng() % 16];
        writer.write(r);
    }
    writer.close();
}

// The baseline: reads the file to its end and discards the bytes, with opening and buffer
// allocation inside the timing.
double rawRead(const std::string& path) {
    const auto start = Clock::now();
    FileHandle file = FileHandle::open(path, O_RDONLY);
    std::vector<char> block(1 << 20);
    while (file.readSome(block.data(), block.size()) > 0) {
    }
    return secondsSince(start);
}

// Times RunScan alone, with a new grid and record for each call. line7 receives the report line
// after the one containing "Spots were", without its CR LF, so the report must contain both.
double timeScan(const std::filesystem::path& dir, const PathSettings& s, std::string& line7) {
    PathGrid grid;
    SpotRecord record{};
    NullProgress progress;
    const auto start = Clock::now();
    const std::string report = RunScan(dir, s, grid, record, progress);
    const double seconds = secondsSince(start);
    const std::size_t from = report.find("\r\n", report.find("Spots were")) + 2;
    line7 = report.substr(from, report.find("\r\n", from) - from);
    return seconds;
}

// Takes a copy because it sorts. The list must not be empty; an even count gives the upper of the
// two middle values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const long long records = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    std::filesystem::path dir;
    if (argc > 2) {
        dir = argv[2];
        std::filesystem::create_directories(dir);
    } else {
        // mkdtemp overwrites the six X's in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "scanbench-XXXXXX");
        dir = mkdtemp(pattern.data());
    }
    const std::string path = (dir / kSpotFileName).string();
    // An existing file is reused when its size fits the record count; its contents are not
    // compared.
    if (!std::filesystem::exists(path) ||
        std::filesystem::file_size(path) != static_cast<uintmax_t>(records) * SPOT_RECORD_SIZE) {
        std::printf("generating %lld records in %s\n", records, path.c_str());
        generate(path, records);
    }

    PathSettings defaults = StartupSettings('.');
    PathSettings wide = defaults;
    CommitRadius(wide, Station::One, "1000", '.');
    CommitRadius(wide, Station::Two, "1000", '.');

    std::vector<double> raw, scanDefault, scanWide;
    std::string line7Default, line7Wide;
    // Each round times all three in turn, so a slow spell of the machine is shared among them. The
    // count is repeated in the heading printed below.
    for (int run = 0; run < 5; ++run) {
        raw.push_back(rawRead(path));
        scanDefault.push_back(timeScan(dir, defaults, line7Default));
        scanWide.push_back(timeScan(dir, wide, line7Wide));
    }
    const double mb = static_cast<double>(records) * SPOT_RECORD_SIZE / 1e6;
    const double rawRate = static_cast<double>(records) / median(raw);
    // The ratio compares record rates: 0.50 means the scan took twice as long as the raw read.
    auto report = [&](const char* name, const std::vector<double>& times, const std::string& l7) {
        const double rate = static_cast<double>(records) / median(times);
        std::printf("%-22s %8.3f s  %7.1f M records/s  %.2f x raw read\n    %s\n", name,
                    median(times), rate / 1e6, rate / rawRate, l7.c_str());
    };
    std::printf("record file: %lld records, %.0f MB (median of 5 runs)\n", records, mb);
    std::printf("%-22s %8.3f s  %7.1f M records/s  %.0f MB/s\n", "raw read (1 MiB blocks)",
                median(raw), rawRate / 1e6, mb / median(raw));
    report("scan, default path", scanDefault, line7Default);
    report("scan, 1000/1000 km", scanWide, line7Wide);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. The peak is the whole process's, including generation if it
    // ran.
    std::printf("peak memory (max RSS): %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    // Only the temporary folder is deleted; one named on the command line keeps its record file
    // for later runs.
    if (argc <= 2)
        std::filesystem::remove_all(dir);
    return 0;
}

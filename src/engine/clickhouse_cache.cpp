/*
 * Keeps counts per month in a text file that a later scan reads back. The file opens with a format
 * line and the full key, then gives three lines per month: totals with the non-empty cells,
 * transmitters, receivers. save and load must agree on that order, so a change to one needs the
 * other and a new kHeader. The hash from PathCacheKey picks the file and is compared again inside
 * it. Damage and failed writes stay silent: load then returns an empty map, and save leaves the
 * earlier file in place.
 */
#include "engine/clickhouse_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

// The format's number: a cache of another format is none, so that an older
// one (nine bands, no squares, no stations) is asked again, never misread.
constexpr const char* kHeader = "spotlane month cache 2";

std::string hex64(uint64_t value) {
    // 16 digits, zero-padded, and the terminator: the fixed width lets MonthCache cut a key after
    // its first hash.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// FNV-1a: the key's text (which holds the server's query) stays out of the
// file and its name.
uint64_t fnv(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char ch : text) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 1099511628211ull;
    }
    return hash;
}

// A locator's bytes as hex digits, so that any byte survives the file's
// spaces and lines; "-" for the empty locator.
std::string hexText(const std::string& bytes) {
    std::string out;
    for (const char ch : bytes) {
        char two[3];
        // Without the cast a negative char would widen to FFFFFF.. and its first two digits, FF,
        // would be kept.
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(ch));
        out += two;
    }
    return out.empty() ? "-" : out;
}

// Reverses hexText, upper-case digits only. At most 12 digits pass, which is 6 bytes; "4A" gives 4
// * 16 + 10 = 74, the letter J.
std::optional<std::string> fromHex(const std::string& hex) {
    if (hex == "-")
        return std::string();
    if (hex.size() % 2 != 0 || hex.size() > 12)
        return std::nullopt;
    const auto digit = [](char ch) {
        return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

void writeSide(std::ostringstream& out, const char* name, const std::vector<StationCount>& side) {
    // The name is written even for an empty side, because load expects both lines for a month.
    out << name;
    for (const StationCount& station : side)
        out << ' ' << hexText(station.locator) << ' ' << station.spots;
    out << '\n';
}

// A "tx" or "rx" line's stations into `stations`; false when damaged.
bool readSide(std::istringstream& fields, bool transmitters, StationTally& stations) {
    std::string hex;
    int64_t spots = 0;
    while (fields >> hex >> spots) {
        const std::optional<std::string> locator = fromHex(hex);
        if (!locator || spots <= 0)
            return false;
        if (transmitters)
            stations.addTx(*locator, spots);
        else
            stations.addRx(*locator, spots);
    }
    // The loop also ends when a count cannot be read; stopping short of the line's end leaves eof
    // unset, which marks the line as damaged.
    return fields.eof();
}

} // namespace

std::filesystem::path DefaultCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CACHE_HOME is passed over in favour of HOME. The empty path returned at the
    // end turns the cache off in MonthCache.
    if (cache && *cache == '/')
        return std::filesystem::path(cache) / "spotlane";
    if (home && *home)
        return std::filesystem::path(home) / ".cache" / "spotlane";
    return {};
}

std::string PathCacheKey(const std::string& server, const std::string& table,
                         const PathSettings& s) {
    char path[256];
    // 17 significant digits tell any two different doubles apart, so the slightest change of a
    // centre or radius gives another key. Six numbers of at most 24 characters and two ints fit
    // the buffer.
    std::snprintf(path, sizeof path, "%.17g %.17g %.17g %.17g %.17g %.17g %d %d", s.stn1Lat,
                  s.stn1Lon, s.km1, s.stn2Lat, s.stn2Lon, s.km2, s.daylo, s.dayhi);
    const std::string text = server + "\n" + table + "\n" + path;
    // Two hashes of differing texts make a key of 32 digits.
    return hex64(fnv(text)) + hex64(fnv(text + "\n2"));
}

MonthCache::MonthCache(std::filesystem::path folder, const std::string& key) : key_(key) {
    if (!folder.empty())
        file_ = folder / ("clickhouse-" + key.substr(0, 16) + ".months");
}

bool MonthCache::exists() const {
    std::error_code ec;
    return !file_.empty() && std::filesystem::exists(file_, ec);
}

std::map<int, MonthCounts> MonthCache::load() const {
    std::map<int, MonthCounts> months;
    if (file_.empty())
        return months;
    std::ifstream in(file_);
    std::string line;
    // A missing file, another format and another key all end here as an empty cache.
    if (!std::getline(in, line) || line != kHeader || !std::getline(in, line) || line != key_)
        return months;
    // Each month: its line of cells, then its transmitters' and receivers'.
    // A damaged file counts as none.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MonthCounts m;
        if (!(fields >> m.month >> m.recordsRead >> m.matchCount))
            return {};
        int hour = 0;
        int band = 0;
        PathCell cell;
        while (fields >> hour >> band >> cell.count >> cell.sum >> cell.snrSquares) {
            // Checked before the grid is indexed; hours count from 0, bands from 1.
            if (hour < 0 || hour >= kHourCount || band < 1 || band > kAnswerBandCount)
                return {};
            m.grid.at(hour, band) = cell;
        }
        // Cells are read until extraction fails, so eof separates a finished line from one with
        // unreadable text.
        if (!fields.eof())
            return {};
        for (const char* side : {"tx", "rx"}) {
            std::string name;
            if (!std::getline(in, line))
                return {};
            std::istringstream stations(line);
            if (!(stations >> name) || name != side ||
                !readSide(stations, name == "tx", m.stations))
                return {};
        }
        months[m.month] = std::move(m);
    }
    return months;
}

void MonthCache::save(const std::map<int, MonthCounts>& months, int currentMonth) const {
    if (file_.empty())
        return;
    std::ostringstream out;
    out << kHeader << "\n" << key_ << "\n";
    for (const auto& [key, m] : months) {
        // YYYYMM numbers sort by date, 202312 before 202401, so a plain comparison drops the
        // current month and later ones.
        if (key >= currentMonth)
            continue;
        out << m.month << ' ' << m.recordsRead << ' ' << m.matchCount;
        for (int hour = 0; hour < kHourCount; ++hour)
            for (int band = 1; band <= kAnswerBandCount; ++band)
                if (const PathCell& c = m.grid.at(hour, band); c.count != 0)
                    out << ' ' << hour << ' ' << band << ' ' << c.count << ' ' << c.sum << ' '
                        << c.snrSquares;
        out << '\n';
        const Stations stations = m.stations.stations();
        writeSide(out, "tx", stations.tx);
        writeSide(out, "rx", stations.rx);
    }
    // Written aside and renamed, so that a scan never reads half a file.
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // The process id keeps two processes from writing the same temporary file, and staying in the
    // target's folder keeps the rename within one file system.
    const std::filesystem::path temp = file_.string() + "." + std::to_string(getpid());
    {
        std::ofstream file(temp, std::ios::trunc);
        file << out.str();
        // Buffered text may fail to reach the disk only now, so the flush is tested before the old
        // file is replaced. A folder that could not be created shows up here too.
        if (!file.flush())
            return std::filesystem::remove(temp, ec), void();
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec)
        std::filesystem::remove(temp, ec);
}

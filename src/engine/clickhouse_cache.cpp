#include "engine/clickhouse_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "spotlane month cache 1";

std::string hex64(uint64_t value) {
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

} // namespace

std::filesystem::path DefaultCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache && *cache == '/')
        return std::filesystem::path(cache) / "spotlane";
    if (home && *home)
        return std::filesystem::path(home) / ".cache" / "spotlane";
    return {};
}

std::string PathCacheKey(const std::string& server, const std::string& table,
                         const PathSettings& s) {
    char path[256];
    std::snprintf(path, sizeof path, "%.17g %.17g %.17g %.17g %.17g %.17g %d %d", s.stn1Lat,
                  s.stn1Lon, s.km1, s.stn2Lat, s.stn2Lon, s.km2, s.daylo, s.dayhi);
    const std::string text = server + "\n" + table + "\n" + path;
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
    if (!std::getline(in, line) || line != kHeader || !std::getline(in, line) || line != key_)
        return months;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MonthCounts m;
        if (!(fields >> m.month >> m.recordsRead >> m.matchCount))
            return {}; // a damaged file counts as none
        int hour = 0;
        int band = 0;
        int64_t count = 0;
        int64_t sum = 0;
        while (fields >> hour >> band >> count >> sum) {
            if (hour < 0 || hour >= kHourCount || band < 1 || band > kBandCount)
                return {};
            m.grid.at(hour, band) = PathCell{count, sum};
        }
        if (!fields.eof())
            return {};
        months[m.month] = m;
    }
    return months;
}

void MonthCache::save(const std::map<int, MonthCounts>& months, int currentMonth) const {
    if (file_.empty())
        return;
    std::ostringstream out;
    out << kHeader << "\n" << key_ << "\n";
    for (const auto& [key, m] : months) {
        if (key >= currentMonth)
            continue;
        out << m.month << ' ' << m.recordsRead << ' ' << m.matchCount;
        for (int hour = 0; hour < kHourCount; ++hour)
            for (int band = 1; band <= kBandCount; ++band)
                if (const PathCell& c = m.grid.at(hour, band); c.count != 0 || c.sum != 0)
                    out << ' ' << hour << ' ' << band << ' ' << c.count << ' ' << c.sum;
        out << '\n';
    }
    // Written aside and renamed, so that a scan never reads half a file.
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const std::filesystem::path temp = file_.string() + "." + std::to_string(getpid());
    {
        std::ofstream file(temp, std::ios::trunc);
        file << out.str();
        if (!file.flush())
            return std::filesystem::remove(temp, ec), void();
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec)
        std::filesystem::remove(temp, ec);
}

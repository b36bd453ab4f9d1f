#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "engine/clickhouse_path_sql.h"

// The answers of past months that a read-only server gave for one table and
// one path (the regions and the days; power and threshold apply after), in
// a file of the cache folder. A month is taken from it only while the server
// still counts the rows it counted then, and only for a month before the
// current UTC month, which still grows.
class MonthCache {
public:
    // `key` names the server, the table and the path; empty `folder`: no
    // cache (nothing is read or written).
    MonthCache(std::filesystem::path folder, const std::string& key);

    std::map<int, MonthCounts> load() const;
    // Keeps `months` (only those before `currentMonth`, YYYYMM). A cache
    // that cannot be written is no failure: the next scan asks again.
    void save(const std::map<int, MonthCounts>& months, int currentMonth) const;
    bool exists() const;

private:
    std::filesystem::path file_;
    std::string key_;
};

// $XDG_CACHE_HOME/spotlane, else ~/.cache/spotlane; empty when neither is set.
std::filesystem::path DefaultCacheFolder();

// The key of a path's months on a server's table: the regions' centres,
// radii and the days, with the server's URL, query and user, hashed.
std::string PathCacheKey(const std::string& server, const std::string& table,
                         const PathSettings& settings);

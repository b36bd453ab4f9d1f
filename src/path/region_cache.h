#pragma once

#include <cstdint>
#include <vector>

#include "path/matcher.h"

// Remembers LocatorRegions per distinct locator text for one scan. The
// answer depends only on the locator's bytes and the settings, which a scan
// holds fixed, so a month of spots costs one decoding per distinct locator.
class RegionCache {
public:
    explicit RegionCache(const PathSettings& settings);

    RegionHits lookup(const SpotLocator& loc);

private:
    struct Slot {
        uint64_t key = 0; // 0: empty (no locator text packs to 0)
        RegionHits hits;
    };
    std::size_t probe(uint64_t key) const;
    void grow();

    const PathSettings& settings_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

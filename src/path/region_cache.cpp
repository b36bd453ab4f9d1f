#include "path/region_cache.h"

#include <cstring>

namespace {

constexpr std::size_t kInitialSlots = 1 << 12;
// A cap on memory whatever the file holds: past half of this many distinct
// locators, new ones are computed each time instead of remembered.
constexpr std::size_t kMaxSlots = 1 << 20;

// The locator's length (at most 6) and its counted characters, packed into
// one word: length + 1 in the top byte (so no key is 0, the empty mark),
// the characters below it, zero past the length.
uint64_t packLocator(const SpotLocator& loc) {
    const std::size_t n = loc.length > 6 ? 6 : loc.length;
    uint64_t key = uint64_t{n + 1} << 56;
    for (std::size_t i = 0; i < n; ++i)
        key |= uint64_t{static_cast<unsigned char>(loc.chars[i])} << (8 * i);
    return key;
}

uint64_t hashKey(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return key;
}

} // namespace

RegionCache::RegionCache(const PathSettings& settings)
    : settings_(settings), slots_(kInitialSlots) {}

RegionHits RegionCache::lookup(const SpotLocator& loc) {
    const uint64_t key = packLocator(loc);
    const std::size_t i = probe(key);
    if (slots_[i].key == key)
        return slots_[i].hits;
    const RegionHits hits = LocatorRegions(loc, settings_);
    if ((used_ + 1) * 2 <= slots_.size()) {
        slots_[i] = Slot{key, hits};
        ++used_;
    } else if (slots_.size() < kMaxSlots) {
        grow();
        slots_[probe(key)] = Slot{key, hits};
        ++used_;
    }
    return hits;
}

// The slot that holds `key`, or the empty slot where it belongs.
std::size_t RegionCache::probe(uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashKey(key) & mask;
    while (slots_[i].key != 0 && slots_[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void RegionCache::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old)
        if (slot.key != 0)
            slots_[probe(slot.key)] = slot;
}

#include "path/region_cache.h"

namespace {

constexpr int kInitialBits = 12;
// Memory stays bounded whatever the file holds: with this many slots a
// quarter full, further locators are computed each time instead of kept.
constexpr int kMaxBits = 21;

} // namespace

RegionCache::RegionCache(const PathSettings& settings)
    : settings_(settings), slots_(std::size_t{1} << kInitialBits), mask_(slots_.size() - 1),
      shift_(64 - kInitialBits) {}

uint8_t RegionCache::insert(const SpotLocator& loc, uint64_t tagged, std::size_t emptySlot) {
    const RegionHits hits = LocatorRegions(loc, settings_);
    const auto bits =
        static_cast<uint8_t>((hits.inRegion1 ? kRegion1 : 0) | (hits.inRegion2 ? kRegion2 : 0));
    // A quarter full at most, so that almost every lookup ends at its first slot.
    if ((used_ + 1) * 4 > slots_.size()) {
        if (64 - shift_ >= kMaxBits)
            return bits;
        grow();
        emptySlot = slotOf(tagged);
        while (slots_[emptySlot] != 0)
            emptySlot = (emptySlot + 1) & mask_;
    }
    slots_[emptySlot] = tagged | (uint64_t{bits} << kHitsShift);
    ++used_;
    return bits;
}

void RegionCache::grow() {
    std::vector<uint64_t> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    --shift_;
    for (const uint64_t slot : old) {
        if (slot == 0)
            continue;
        std::size_t i = slotOf(slot & ~kHitsBits);
        while (slots_[i] != 0)
            i = (i + 1) & mask_;
        slots_[i] = slot;
    }
}

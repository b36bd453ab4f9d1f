#include "path/region_cache.h"

#include <cstring>

namespace {

constexpr std::size_t kOddSlots = 1 << 12;
// A cap on memory whatever the file holds: past half of this many distinct
// odd locators, new ones are computed each time instead of remembered.
constexpr std::size_t kMaxOddSlots = 1 << 20;

// A slot of the odd-locator table is one word: the key in bits 0..55 (the
// length, at most 6, then the counted characters, zero beyond), a marker in
// bit 63 so that no key is 0 (the empty slot), and the hits in bits 56..57.
constexpr uint64_t kMarker = uint64_t{1} << 63;
constexpr uint64_t kKeyBits = kMarker | ((uint64_t{1} << 56) - 1);
constexpr int kHitsShift = 56;

uint64_t packLocator(const SpotLocator& loc) {
    const std::string_view text = loc.text();
    uint64_t key = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        key |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i + 1));
    return key | kMarker;
}

std::size_t slotOf(uint64_t key, std::size_t slots) {
    key ^= key >> 29;
    key *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(key >> 40) & (slots - 1);
}

void insertSlot(std::vector<uint64_t>& slots, uint64_t slot) {
    std::size_t i = slotOf(slot & kKeyBits, slots.size());
    while (slots[i] != 0)
        i = (i + 1) & (slots.size() - 1);
    slots[i] = slot;
}

} // namespace

RegionCache::RegionCache(const PathSettings& settings)
    : settings_(settings), squareBlocks_(kSquares, 0), odd_(kOddSlots, 0) {}

uint8_t RegionCache::compute(const SpotLocator& loc) const {
    const RegionHits hits = LocatorRegions(loc, settings_);
    return static_cast<uint8_t>((hits.inRegion1 ? kRegion1 : 0) | (hits.inRegion2 ? kRegion2 : 0));
}

uint32_t RegionCache::addBlock(unsigned square) {
    subSquares_.resize(subSquares_.size() + kSubSquares, 0);
    const auto block = static_cast<uint32_t>(subSquares_.size() / kSubSquares);
    squareBlocks_[square] = block;
    return block;
}

uint8_t RegionCache::lookupOdd(const SpotLocator& loc) {
    const uint64_t key = packLocator(loc);
    const std::size_t mask = odd_.size() - 1;
    std::size_t i = slotOf(key, odd_.size());
    for (; odd_[i] != 0; i = (i + 1) & mask)
        if ((odd_[i] & kKeyBits) == key)
            return static_cast<uint8_t>(odd_[i] >> kHitsShift);
    const uint8_t bits = compute(loc);
    if ((oddUsed_ + 1) * 2 > odd_.size()) {
        if (odd_.size() >= kMaxOddSlots)
            return bits;
        std::vector<uint64_t> old(odd_.size() * 2, 0);
        old.swap(odd_);
        for (const uint64_t slot : old)
            if (slot != 0)
                insertSlot(odd_, slot);
    }
    insertSlot(odd_, key | (uint64_t{bits} << kHitsShift));
    ++oddUsed_;
    return bits;
}

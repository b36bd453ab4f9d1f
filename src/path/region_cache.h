#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "path/matcher.h"

// Remembers the region tests of each distinct locator for one scan. The
// answer depends only on the locator's bytes and the settings, which a scan
// holds fixed, so a month of spots costs one decoding per distinct locator.
// Not shared between threads: each scanning thread has its own.
//
// The key is the locator's 7 bytes as they stand in the record, with the
// bytes past its length cleared; spellings that decode alike ("EM89bt",
// "em89BT") get entries of their own, each with the same answer.
class RegionCache {
public:
    // Bits of a lookup: within km1 of station 1, within km2 of station 2.
    static constexpr uint8_t kRegion1 = 1;
    static constexpr uint8_t kRegion2 = 2;

    explicit RegionCache(const PathSettings& settings);

    uint8_t receiver(const SpotRecord& r) { return lookup(r, offsetof(SpotRecord, rxLoc)); }
    uint8_t transmitter(const SpotRecord& r) { return lookup(r, offsetof(SpotRecord, txLoc)); }

    // Whether a spot with these two lookups went from one region to the other.
    static bool matches(uint8_t rx, uint8_t tx) {
        // rx in 1 and tx in 2, or tx in 1 and rx in 2; without branches.
        return (((rx & (tx >> 1)) | (tx & (rx >> 1))) & kRegion1) != 0;
    }

private:
    // A slot: the key in bits 0..55, kOccupied in bit 63 (so that no slot in
    // use is 0, the empty slot), the hits in bits 56..57.
    static constexpr uint64_t kOccupied = uint64_t{1} << 63;
    static constexpr int kHitsShift = 56;
    static constexpr uint64_t kHitsBits = uint64_t{3} << kHitsShift;

    // The key of the locator at byte `offset` of the record. A record locator
    // is followed in its record by at least one more byte, so 8 bytes of the
    // record (not of the 7-byte locator) can be loaded at once; the eighth and
    // those past the length are masked off. A length above 6 keeps all six
    // characters.
    static uint64_t keyOf(const SpotRecord& r, std::size_t offset) {
        const auto* locator = reinterpret_cast<const unsigned char*>(&r) + offset;
        uint64_t raw = 0;
        std::memcpy(&raw, locator, sizeof raw);
        return (raw & keyMask(locator[0])) | kOccupied;
    }
    uint8_t lookup(const SpotRecord& r, std::size_t offset) {
        const uint64_t tagged = keyOf(r, offset);
        for (std::size_t i = slotOf(tagged);; i = (i + 1) & mask_) {
            const uint64_t slot = slots_[i];
            if ((slot & ~kHitsBits) == tagged)
                return static_cast<uint8_t>(slot >> kHitsShift);
            if (slot == 0)
                return insert(offset == offsetof(SpotRecord, rxLoc) ? r.rxLoc : r.txLoc, tagged, i);
        }
    }

    // The length byte and the first min(length, 6) characters.
    static uint64_t keyMask(uint8_t length) {
        static constexpr auto kMasks = [] {
            std::array<uint64_t, 256> masks{};
            for (unsigned n = 0; n < 256; ++n)
                masks[n] = (uint64_t{1} << (8 * (1 + (n > 6 ? 6 : n)))) - 1;
            return masks;
        }();
        return kMasks[length];
    }
    std::size_t slotOf(uint64_t tagged) const {
        return static_cast<std::size_t>((tagged * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    uint8_t insert(const SpotLocator& loc, uint64_t tagged, std::size_t emptySlot);
    void grow();

    const PathSettings& settings_;
    std::vector<uint64_t> slots_;
    std::size_t mask_;
    int shift_;
    std::size_t used_ = 0;
};

static_assert(offsetof(SpotRecord, rxLoc) + 8 <= sizeof(SpotRecord) &&
                  offsetof(SpotRecord, txLoc) + 8 <= sizeof(SpotRecord),
              "RegionCache loads 8 bytes from each record locator");

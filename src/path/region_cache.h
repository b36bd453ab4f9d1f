#pragma once

#include <cstdint>
#include <vector>

#include "path/matcher.h"

// Remembers the region tests of each distinct locator text for one scan. The
// answer depends only on the locator's text and the settings, which a scan
// holds fixed, so a month of spots costs one decoding per distinct locator.
// Not shared between threads: each scanning thread has its own.
//
// Well-formed locators (4 or 6 characters in their ranges, any case) index a
// table directly: one block of 24 x 24 sub-squares per square that occurs.
// A 4-character locator decodes exactly as its sub-square M M, so it shares
// that entry. Anything else goes to a small hash table keyed by the text.
class RegionCache {
public:
    // Bits of a lookup: within km1 of station 1, within km2 of station 2.
    static constexpr uint8_t kRegion1 = 1;
    static constexpr uint8_t kRegion2 = 2;

    explicit RegionCache(const PathSettings& settings);

    uint8_t lookup(const SpotLocator& loc) {
        const auto* c = reinterpret_cast<const unsigned char*>(loc.chars);
        const unsigned length = loc.length;
        const bool six = length >= 6;
        // Letters are upper-cased by clearing bit 5, which maps no other byte
        // into "A".."X"; unsigned wrap-around turns every byte below the range
        // into a large value, so one comparison checks each position.
        const unsigned lonField = (c[0] & 0xDFu) - 'A';
        const unsigned latField = (c[1] & 0xDFu) - 'A';
        const unsigned lonSquare = c[2] - unsigned{'0'};
        const unsigned latSquare = c[3] - unsigned{'0'};
        const unsigned lonSub = six ? (c[4] & 0xDFu) - 'A' : kMiddleSub;
        const unsigned latSub = six ? (c[5] & 0xDFu) - 'A' : kMiddleSub;
        const bool wellFormed = (length == 4) | six;
        if (!(wellFormed & (lonField < 18) & (latField < 18) & (lonSquare < 10) & (latSquare < 10) &
              (lonSub < 24) & (latSub < 24)))
            return lookupOdd(loc);
        const unsigned square = ((lonField * 18 + latField) * 10 + lonSquare) * 10 + latSquare;
        uint32_t block = squareBlocks_[square];
        if (block == 0)
            block = addBlock(square);
        uint8_t& entry = subSquares_[(block - 1) * kSubSquares + lonSub * 24 + latSub];
        if (entry == 0)
            entry = kKnown | compute(loc);
        return entry & (kRegion1 | kRegion2);
    }

    // Whether a spot with these two lookups went from one region to the other.
    static bool matches(uint8_t rx, uint8_t tx) {
        // rx in 1 and tx in 2, or tx in 1 and rx in 2; without branches.
        return (((rx & (tx >> 1)) | (tx & (rx >> 1))) & kRegion1) != 0;
    }

private:
    static constexpr unsigned kSquares = 18 * 18 * 10 * 10;
    static constexpr unsigned kSubSquares = 24 * 24;
    static constexpr unsigned kMiddleSub = 'M' - 'A';
    static constexpr uint8_t kKnown = 0x80;

    uint8_t compute(const SpotLocator& loc) const;
    uint32_t addBlock(unsigned square);
    uint8_t lookupOdd(const SpotLocator& loc);

    const PathSettings& settings_;
    std::vector<uint32_t> squareBlocks_; // block number + 1, 0: none yet
    std::vector<uint8_t> subSquares_;    // kKnown | bits, 0: not computed
    std::vector<uint64_t> odd_;          // open addressing: key | bits << 56
    std::size_t oddUsed_ = 0;
};

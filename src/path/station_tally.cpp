/*
 * Counts matched spots by locator in an open-addressed hash table with linear probing, then turns
 * it into two sorted lists. A count goes through entry(), which calls insert() when probing meets
 * an empty slot; insert() enlarges a table that would pass half full, and place() stores the
 * entry. The key holds the whole text, so locatorText() rebuilds the locator from it.
 */
#include "path/station_tally.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kInitialBits = 8;

std::string locatorText(uint64_t key) {
    std::string text;
    const auto length = static_cast<std::size_t>(key & 0xff);
    for (std::size_t i = 1; i <= length; ++i)
        text += static_cast<char>((key >> (8 * i)) & 0xff);
    return text;
}

// Busiest first; equal counts in the locators' byte order.
void order(std::vector<StationCount>& side) {
    std::sort(side.begin(), side.end(), [](const StationCount& a, const StationCount& b) {
        if (a.spots != b.spots)
            return a.spots > b.spots;
        return std::lexicographical_compare(a.locator.begin(), a.locator.end(), b.locator.begin(),
                                            b.locator.end(), [](char x, char y) {
                                                return static_cast<unsigned char>(x) <
                                                       static_cast<unsigned char>(y);
                                            });
    });
}

} // namespace

uint64_t StationTally::keyOf(std::string_view locator) {
    const std::size_t length = std::min<std::size_t>(locator.size(), 6);
    // Must give the same key as the record overload, or one locator would get two entries: "EM89"
    // puts 4 in byte 0, 'E' in byte 1 and '9' in byte 4.
    uint64_t key = length | kOccupied;
    for (std::size_t i = 0; i < length; ++i)
        key |= uint64_t{static_cast<unsigned char>(locator[i])} << (8 * (i + 1));
    return key;
}

// The key must be absent, as place() does not look for an equal one. Growing the table invalidates
// references returned earlier.
StationTally::Entry& StationTally::insert(uint64_t key) {
    // Half full at most, so that a lookup mostly ends at its first slot.
    if ((used_ + 1) * 2 > slots_.size()) {
        // The first insertion makes 256 slots; the 129th locator finds shift_ at 56 and gets 64 -
        // 56 + 1 = 9 bits, 512 slots.
        const int bits = slots_.empty() ? kInitialBits : 64 - shift_ + 1;
        std::vector<Entry> old(std::size_t{1} << bits, Entry{0, 0, 0});
        old.swap(slots_);
        shift_ = 64 - bits;
        for (const Entry& e : old)
            if (e.key != 0)
                place(e);
    }
    ++used_;
    return place({key, 0, 0});
}

StationTally::Entry& StationTally::place(const Entry& e) {
    std::size_t i = slotOf(e.key);
    while (slots_[i].key != 0)
        i = (i + 1) & (slots_.size() - 1);
    slots_[i] = e;
    return slots_[i];
}

void StationTally::addMatches(const SpotRecord* records, const uint32_t* matched,
                              std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        add(records[matched[k]]);
}

void StationTally::add(const StationTally& other) {
    for (const Entry& e : other.slots_) {
        if (e.key == 0)
            continue;
        Entry& mine = entry(e.key);
        mine.tx += e.tx;
        mine.rx += e.rx;
    }
}

void StationTally::clear() {
    if (used_ == 0)
        return;
    // A table that one busy block grew is given back, so that clearing the
    // next blocks does not cost its size each time.
    if (used_ * 16 < slots_.size()) {
        // With no slots, entry() skips slotOf(), where a shift by 64 would be undefined, and
        // insert() starts again at 256.
        slots_ = {};
        shift_ = 64;
    } else {
        std::fill(slots_.begin(), slots_.end(), Entry{0, 0, 0});
    }
    used_ = 0;
}

Stations StationTally::stations() const {
    Stations out;
    for (const Entry& e : slots_) {
        if (e.key == 0)
            continue;
        if (e.tx != 0)
            out.tx.push_back({locatorText(e.key), e.tx});
        if (e.rx != 0)
            out.rx.push_back({locatorText(e.key), e.rx});
    }
    // Slot order follows the hash, so sorting makes the lists repeatable.
    order(out.tx);
    order(out.rx);
    return out;
}

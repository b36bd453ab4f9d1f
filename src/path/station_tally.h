#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "path/stations.h"
#include "records/spot_file.h"

// The matched spots counted per distinct locator on each side, as the scan
// finds them. Additive like the grid: a range's tally is the sum of its
// months', whichever source counted them. A locator is its text as the
// record keeps it (at most six characters), so spellings that differ in
// case are stations of their own, as the record tells them apart.
class StationTally {
public:
    // One matched spot: its transmitter and its receiver.
    void add(const SpotRecord& r) {
        ++entry(keyOf(r, offsetof(SpotRecord, txLoc))).tx;
        ++entry(keyOf(r, offsetof(SpotRecord, rxLoc))).rx;
    }
    // The matches among `records`, at the places `matched` names.
    void addMatches(const SpotRecord* records, const uint32_t* matched, std::size_t count);
    // Spots counted elsewhere (a server) for the locator text, cut as a
    // record cuts it.
    void addTx(std::string_view locator, int64_t spots) { entry(keyOf(locator)).tx += spots; }
    void addRx(std::string_view locator, int64_t spots) { entry(keyOf(locator)).rx += spots; }
    void add(const StationTally& other);
    // Forgets the counts and keeps the memory, for the next block.
    void clear();
    bool empty() const { return used_ == 0; }

    // The counts as the answer presents them, the busiest first.
    Stations stations() const;

private:
    // A slot of the table: the counts stand beside the key, so that a
    // matched spot costs one probe of one array.
    struct Entry {
        uint64_t key; // 0: an empty slot
        int64_t tx;
        int64_t rx;
    };

    // The key: the length (at most 6) in the low byte, the characters above
    // it, bit 63 set so that no key is 0, the empty slot.
    static constexpr uint64_t kOccupied = uint64_t{1} << 63;
    static uint64_t keyOf(const SpotRecord& r, std::size_t offset) {
        // A record locator is followed in its record by at least one more
        // byte, so 8 bytes of the record can be loaded at once.
        uint64_t raw = 0;
        std::memcpy(&raw, reinterpret_cast<const unsigned char*>(&r) + offset, sizeof raw);
        const uint64_t length = (raw & 0xff) > 6 ? 6 : raw & 0xff;
        const uint64_t chars = raw & ((uint64_t{1} << (8 * (1 + length))) - 1) & ~uint64_t{0xff};
        return chars | length | kOccupied;
    }
    static uint64_t keyOf(std::string_view locator);
    Entry& entry(uint64_t key) {
        if (!slots_.empty())
            for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
                Entry& slot = slots_[i];
                if (slot.key == key)
                    return slot;
                if (slot.key == 0)
                    break;
            }
        return insert(key);
    }
    std::size_t slotOf(uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    Entry& insert(uint64_t key);
    Entry& place(const Entry& e);

    std::vector<Entry> slots_;
    std::size_t used_ = 0;
    int shift_ = 64;
};

static_assert(offsetof(SpotRecord, rxLoc) + 8 <= sizeof(SpotRecord) &&
                  offsetof(SpotRecord, txLoc) + 8 <= sizeof(SpotRecord),
              "StationTally loads 8 bytes from each record locator");

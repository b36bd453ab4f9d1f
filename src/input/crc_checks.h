#pragma once

#include <cstdint>

// Where a compressed container leaves the CRC-32 checks of its data to the
// thread that reads the data (DecompressAhead): that thread copies every
// byte anyway, while the inflating thread sets the pace of the whole import
// and is spared a pass over what it inflated.
class CrcChecks {
public:
    // The CRC-32 of the data from the end of the last check (or from the
    // data's start) up to byte `end` must be `crc`, else the data is damaged.
    // Told at the read after byte `end`, before any byte after it.
    virtual void expect(uint64_t end, uint32_t crc) = 0;

protected:
    ~CrcChecks() = default;
};

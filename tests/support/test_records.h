#pragma once

#include <cstring>
#include <string_view>

#include "records/spot_file.h"

// A record as the import would write it, the bytes after short locators zero.
inline SpotRecord MakeRecord(int8_t day, int8_t hour, std::string_view rx, std::string_view tx,
                             int8_t snr, int8_t txDbm, int8_t band) {
    SpotRecord r{};
    r.day = day;
    r.hour = hour;
    r.rxLoc.length = static_cast<uint8_t>(rx.size());
    std::memcpy(r.rxLoc.chars, rx.data(), rx.size());
    r.txLoc.length = static_cast<uint8_t>(tx.size());
    std::memcpy(r.txLoc.chars, tx.data(), tx.size());
    r.snr = snr;
    r.txDbm = txDbm;
    r.band = band;
    return r;
}

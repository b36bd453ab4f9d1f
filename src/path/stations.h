#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One locator of the matched spots and how many of them it sent or heard,
// spelt as the record keeps it (up to six characters).
struct StationCount {
    std::string locator;
    int64_t spots = 0;
};

// The distinct locators of a scan's matched spots on each side, on any band,
// the busiest first (equal counts in the locators' byte order), so that a
// map or an export lists them the same way whatever source answered.
struct Stations {
    std::vector<StationCount> tx;
    std::vector<StationCount> rx;
};

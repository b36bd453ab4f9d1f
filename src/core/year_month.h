#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A calendar month, as the library names its files and the user names a
// range ("2024-03").
struct YearMonth {
    int year = 0;  // 1..9999
    int month = 0; // 1..12

    auto operator<=>(const YearMonth&) const = default;
    // Months since year 0: consecutive months have consecutive keys.
    int key() const { return year * 12 + (month - 1); }
    static YearMonth fromKey(int key) { return {key / 12, key % 12 + 1}; }
    YearMonth next() const { return fromKey(key() + 1); }
    // "YYYY-MM".
    std::string text() const;
};

// "YYYY-MM" exactly (four digits, a hyphen, two digits, month 01..12, year
// 0001..9999); nothing otherwise.
std::optional<YearMonth> ParseYearMonth(std::string_view text);

// The month of the date `days` days after 1970-01-01, and the number of days
// from 1970-01-01 to the first of `month` (proleptic Gregorian calendar).
YearMonth MonthOfDay(int64_t days);
int64_t FirstDayOf(YearMonth month);

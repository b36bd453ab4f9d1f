#include "core/year_month.h"

#include <cstdio>

std::string YearMonth::text() const {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d", year, month);
    return buffer;
}

std::optional<YearMonth> ParseYearMonth(std::string_view text) {
    if (text.size() != 7 || text[4] != '-')
        return std::nullopt;
    int digits[6];
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        digits[n++] = text[i] - '0';
    }
    const YearMonth month{digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                          digits[4] * 10 + digits[5]};
    if (month.year < 1 || month.month < 1 || month.month > 12)
        return std::nullopt;
    return month;
}

#include "path/range_answer.h"

#include <algorithm>

PathGrid RangeAnswer::grid() const {
    PathGrid sum;
    for (const MonthGrid& m : months)
        sum.add(m.grid);
    return sum;
}

StationTally RangeAnswer::stations() const {
    StationTally sum;
    for (const MonthGrid& m : months)
        sum.add(m.stations);
    return sum;
}

int64_t RangeAnswer::recordsRead() const {
    int64_t sum = 0;
    for (const MonthGrid& m : months)
        sum += m.recordsRead;
    return sum;
}

int64_t RangeAnswer::matchCount() const {
    int64_t sum = 0;
    for (const MonthGrid& m : months)
        sum += m.matchCount;
    return sum;
}

ScanTotals RangeAnswer::totals() const {
    return {recordsRead() / 1000, matchCount(), recordsRead()};
}

void CompleteRange(RangeAnswer& answer) {
    std::sort(answer.months.begin(), answer.months.end(),
              [](const MonthGrid& a, const MonthGrid& b) { return a.month < b.month; });
    answer.missing.clear();
    auto held = answer.months.begin();
    for (YearMonth m = answer.from; m <= answer.to; m = m.next()) {
        while (held != answer.months.end() && held->month < m)
            ++held;
        if (held == answer.months.end() || held->month != m)
            answer.missing.push_back(m);
    }
}

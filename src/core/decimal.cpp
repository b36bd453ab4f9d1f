#include "core/decimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps the first `keep` digits (keep may be 0 or negative) and rounds up when
// the first dropped digit is 5 or more: the dropped part is then at least one
// half of the last kept place, since the digits are exact.
DecimalDigits roundAt(DecimalDigits d, int keep) {
    if (d.isZero() || keep >= static_cast<int>(d.digits.size()))
        return d;
    if (keep < 0) {
        d.digits.clear();
        return d;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

} // namespace

DecimalDigits ExactDigits(double x) {
    DecimalDigits d;
    d.negative = std::signbit(x);
    if (x == 0.0 || !std::isfinite(x))
        return d;
    // A double's exact decimal expansion has at most 767 significant digits,
    // so 800 digits after the first are exact and end in zeros.
    char buf[840];
    std::snprintf(buf, sizeof buf, "%.800e", std::fabs(x));
    char* e = buf;
    while (*e != 'e')
        ++e;
    d.digits.push_back(buf[0]);
    d.digits.append(buf + 2, e);
    d.exponent = std::atoi(e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

DecimalDigits RoundToSignificant(DecimalDigits d, int count) {
    return roundAt(std::move(d), count);
}

DecimalDigits RoundToDecimals(DecimalDigits d, int decimals) {
    if (d.isZero())
        return d;
    // Keep the digits down to the place 10^-decimals. With keep == 0 the value
    // is below one unit of that place and rounds to it or to zero.
    const int keep = d.exponent + decimals;
    if (keep == 0) {
        if (d.digits[0] >= '5') {
            d.digits = "1";
            ++d.exponent;
        } else {
            d.digits.clear();
        }
        return d;
    }
    return roundAt(std::move(d), keep);
}

std::string FixedMagnitude(const DecimalDigits& d, int decimals, char decimalSep) {
    // digit at place p (p = exponent-1 ... down): index exponent - 1 - p
    auto digitAt = [&](int place) -> char {
        const int index = d.exponent - 1 - place;
        if (index < 0 || index >= static_cast<int>(d.digits.size()))
            return '0';
        return d.digits[static_cast<std::size_t>(index)];
    };
    std::string out;
    if (d.isZero() || d.exponent <= 0) {
        out.push_back('0');
    } else {
        for (int place = d.exponent - 1; place >= 0; --place)
            out.push_back(digitAt(place));
    }
    if (decimals > 0) {
        out.push_back(decimalSep);
        for (int place = -1; place >= -decimals; --place)
            out.push_back(d.isZero() ? '0' : digitAt(place));
    }
    return out;
}

#pragma once

#include <string>

// The exact decimal value of a double, for the number texts that must round
// halves away from zero judged on that exact value (printf rounds the binary
// value to even and cannot do this).
//
// The value is 0.d1d2d3... x 10^exponent; `digits` has no leading or trailing
// zeros and is empty for zero.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return digits.empty(); }
};

DecimalDigits ExactDigits(double x);

// Rounds to `count` significant digits (count >= 1), halves away from zero.
DecimalDigits RoundToSignificant(DecimalDigits d, int count);

// Rounds to `decimals` places after the point, halves away from zero.
DecimalDigits RoundToDecimals(DecimalDigits d, int decimals);

// The magnitude in fixed point: the whole part ("0" below 1), then, when
// `decimals` > 0, the separator and exactly `decimals` digits. Digits beyond
// `decimals` are dropped, so round first.
std::string FixedMagnitude(const DecimalDigits& d, int decimals, char decimalSep);

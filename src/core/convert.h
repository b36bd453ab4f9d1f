#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between the texts of the window's fields and numbers.
// Failures throw AppError with the exact message the user sees.

// An ASCII digit, whatever the locale says.
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal symbol of the user's locale (LC_NUMERIC from the environment),
// or '.' where the locale gives none or a symbol of more than one byte.
char UserDecimalSeparator();

// Decimal ("-12", "+7") or hexadecimal ("$1F", "x1f", "0X1F", 32 bits,
// two's complement) after leading spaces; nothing may follow the digits.
// Fails with "'<text>' is not a valid integer value".
int32_t TextToInt(std::string_view text);

// A decimal number with `decimalSep` as its point, optional exponent, spaces
// allowed around it; the value is formed in extended precision and then
// rounded to double. Fails with "'<text>' is not a valid floating point value",
// or "Floating point overflow" beyond the double range.
double TextToReal(std::string_view text, char decimalSep);

// General text with at most 15 significant digits: 300, 250.5, 1E-5, 1E15.
std::string RealToText(double x, char decimalSep);

// Exactly four decimals, halves away from zero: 39.8125, -83.8750, 0.0000.
std::string RealToFixed4(double x, char decimalSep);

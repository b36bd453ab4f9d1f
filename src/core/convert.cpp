#include "core/convert.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

#include "core/decimal.h"
#include "core/errors.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void invalidInteger(std::string_view text) {
    throw AppError::quoting("'", text, "' is not a valid integer value");
}

[[noreturn]] void invalidReal(std::string_view text) {
    throw AppError::quoting("'", text, "' is not a valid floating point value");
}

locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

} // namespace

char UserDecimalSeparator() {
    static const char sep = [] {
        const locale_t user = newlocale(LC_NUMERIC_MASK, "", nullptr);
        if (user == nullptr)
            return '.';
        const char* radix = nl_langinfo_l(RADIXCHAR, user);
        const char result =
            (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
        freelocale(user);
        return result;
    }();
    return sep;
}

int32_t TextToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::string_view body = text.substr(i);

    std::size_t hexStart = 0;
    if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
        hexStart = 2;
    else if (!body.empty() && (body[0] == '$' || body[0] == 'x' || body[0] == 'X'))
        hexStart = 1;

    if (hexStart > 0) {
        if (hexStart == body.size())
            invalidInteger(text);
        uint64_t value = 0;
        for (std::size_t k = hexStart; k < body.size(); ++k) {
            const int v = hexValue(body[k]);
            if (v < 0)
                invalidInteger(text);
            value = value * 16 + static_cast<uint64_t>(v);
            if (value > 0xFFFFFFFFu)
                invalidInteger(text);
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    std::size_t k = 0;
    bool negative = false;
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) {
        negative = body[k] == '-';
        ++k;
    }
    if (k == body.size())
        invalidInteger(text);
    int64_t value = 0;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; k < body.size(); ++k) {
        if (!IsDigit(body[k]))
            invalidInteger(text);
        value = value * 10 + (body[k] - '0');
        if (value > limit)
            invalidInteger(text);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

double TextToReal(std::string_view text, char decimalSep) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    // Rebuild the number in the C locale's form for the extended-precision
    // conversion: sign, digits, ".", digits, "e", exponent.
    std::string number;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        number.push_back(text[i++]);
    bool anyDigit = false;
    bool separator = false;
    while (i < n && IsDigit(text[i])) {
        number.push_back(text[i++]);
        anyDigit = true;
    }
    if (i < n && text[i] == decimalSep) {
        separator = true;
        number.push_back('.');
        ++i;
        while (i < n && IsDigit(text[i])) {
            number.push_back(text[i++]);
            anyDigit = true;
        }
    }
    if (!anyDigit && !separator)
        invalidReal(text);
    if (!anyDigit)
        number.push_back('0'); // a lone separator reads as zero
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        std::string exponent = "e";
        if (i < n && (text[i] == '+' || text[i] == '-'))
            exponent.push_back(text[i++]);
        bool expDigit = false;
        while (i < n && IsDigit(text[i])) {
            exponent.push_back(text[i++]);
            expDigit = true;
        }
        if (expDigit)
            number += exponent; // no digits: the exponent is 0
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        invalidReal(text);

    const long double extended = strtold_l(number.c_str(), nullptr, cLocale());
    const double value = static_cast<double>(extended);
    if (std::isinf(value))
        throw AppError(kFloatOverflow);
    return value;
}

std::string RealToText(double x, char decimalSep) {
    if (x == 0.0)
        return "0";
    const DecimalDigits d = RoundToSignificant(ExactDigits(x), 15);
    const std::string& digits = d.digits;
    const int count = static_cast<int>(digits.size());
    const int e = d.exponent;
    std::string out = x < 0 ? "-" : "";
    if (e >= -3 && e <= 15) {
        if (e >= 1) {
            for (int k = 0; k < e; ++k)
                out.push_back(k < count ? digits[static_cast<std::size_t>(k)] : '0');
            if (count > e) {
                out.push_back(decimalSep);
                out.append(digits, static_cast<std::size_t>(e));
            }
        } else {
            out += "0";
            out.push_back(decimalSep);
            out.append(static_cast<std::size_t>(-e), '0');
            out += digits;
        }
        return out;
    }
    out.push_back(digits[0]);
    if (count > 1) {
        out.push_back(decimalSep);
        out.append(digits, 1);
    }
    out.push_back('E');
    out += std::to_string(e - 1);
    return out;
}

std::string RealToFixed4(double x, char decimalSep) {
    constexpr int kDecimals = 4;
    constexpr int kSignificant = 8;
    DecimalDigits d = ExactDigits(x);
    // At most 8 significant digits: fewer decimals for magnitudes >= 10000.
    const int decimals = d.isZero() ? kDecimals : std::min(kDecimals, kSignificant - d.exponent);
    d = RoundToDecimals(std::move(d), decimals);
    const std::string sign = (x < 0 && !d.isZero()) ? "-" : "";
    return sign + FixedMagnitude(d, kDecimals, decimalSep);
}

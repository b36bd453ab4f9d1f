#include "import/loose_real.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/convert.h"

namespace {

// Clamping the exponent keeps its arithmetic in 64 bits; any exponent this
// large takes every significand short of 10^15 digits out of the extended
// range, just as the exact one would.
constexpr int64_t kExponentClamp = 1000000000000000;

// The parts of a number text, as far as they fit the accepted form.
struct NumberText {
    bool negative = false;
    std::string digits;   // significand digits, point removed
    int64_t fraction = 0; // how many of them follow the point
    int64_t exponent = 0; // clamped
    bool wellFormed = false;
};

// Reads the exponent after "e" at `i`; false when it has no digit.
bool readExponent(std::string_view text, std::size_t i, int64_t& exponent, std::size_t& end) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t first = i;
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = value < kExponentClamp ? value * 10 + (text[i] - '0') : kExponentClamp;
    end = i;
    exponent = negative ? -value : value;
    return i > first;
}

NumberText parse(std::string_view text) {
    NumberText n;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        n.negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i)
        n.digits.push_back(text[i]);
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++n.fraction)
            n.digits.push_back(text[i]);
    }
    if (n.digits.empty())
        return n;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        if (!readExponent(text, i + 1, n.exponent, i))
            return n;
    }
    n.wellFormed = i == text.size();
    return n;
}

// digits x 10^exponent in extended precision, rounded to double. The text
// handed to strtold has no decimal point, so the locale cannot change it.
double scaledValue(const std::string& digits, int64_t exponent, bool negative) {
    std::string normal;
    normal.reserve(digits.size() + 24);
    if (negative)
        normal.push_back('-');
    normal += digits;
    normal.push_back('e');
    normal += std::to_string(exponent);
    return static_cast<double>(std::strtold(normal.c_str(), nullptr));
}

} // namespace

double TextToRealLoose(std::string_view text) {
    const NumberText n = parse(text);
    if (n.digits.empty())
        return 0.0;
    if (!n.wellFormed)
        return scaledValue(n.digits, 0, false);
    return scaledValue(n.digits, n.exponent - n.fraction, n.negative);
}

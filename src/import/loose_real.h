#pragma once

#include <string_view>

// Reads a number and never fails. Accepted: leading spaces, an optional sign,
// digits with an optional "." among or after them, an optional exponent ("e"
// or "E", optional sign, at least one digit), and nothing after it; the value
// is formed in extended precision and then rounded to double (a value beyond
// the double range gives an infinity). Any other text gives the whole number
// made of the significand digits read before the first misfit, without sign,
// point or exponent ("12.5x" gives 125); 0 when there were none.
double TextToRealLoose(std::string_view text);

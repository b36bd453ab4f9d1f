#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "core/convert.h"
#include "support/error_message.h"

TEST(TextToIntTest, AcceptsDecimalAndHexadecimalForms) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"-13", -13},
        {"+7", 7},
        {" 7", 7},
        {"  -2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"$10", 16},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"$FFFFFFFF", -1},
        {"$000000001", 1},
        {"$80000000", INT32_MIN},
        {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}

TEST(TextToIntTest, RejectsEverythingElseWithTheWholeText) {
    for (const char* text : {"", " ", "-13.5", "7 ", "2147483648", "-2147483649", "-$10", "+$10",
                             "$", "0x", "$100000000", "1e3", "\t7", "abc", "+", "- 1", "$G"}) {
        EXPECT_EQ(MessageOf([&] { TextToInt(text); }),
                  "'" + std::string(text) + "' is not a valid integer value")
            << text;
    }
}

TEST(TextToRealTest, ReadsTheAcceptedForms) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"300", 300.0}, {"250.50", 250.5}, {"  250.50  ", 250.5}, {"1e3", 1000.0}, {"1E+3", 1000.0},
        {"5e-1", 0.5},  {".", 0.0},        {"-.", 0.0},           {".5", 0.5},     {"7.", 7.0},
        {"+2", 2.0},    {"1e", 1.0},       {"2.5E", 2.5},         {"1e-400", 0.0}, {"0.001", 0.001},
        {"-20", -20.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToReal(c.text, '.'), c.value) << c.text;
}

TEST(TextToRealTest, UsesTheGivenDecimalSeparatorOnly) {
    EXPECT_EQ(TextToReal("1,5", ','), 1.5);
    EXPECT_EQ(MessageOf([] { TextToReal("1,5", '.'); }),
              "'1,5' is not a valid floating point value");
    EXPECT_EQ(MessageOf([] { TextToReal("1.5", ','); }),
              "'1.5' is not a valid floating point value");
}

TEST(TextToRealTest, RejectsOtherTextsWithTheWholeText) {
    for (const char* text : {"", "  ", "abc", "+", "- 1", "e5", "1 000", "0x10", "inf", "nan",
                             "1e5x", "1.2.3", "\t1"}) {
        EXPECT_EQ(MessageOf([&] { TextToReal(text, '.'); }),
                  "'" + std::string(text) + "' is not a valid floating point value")
            << text;
    }
}

TEST(TextToRealTest, ValuesBeyondTheDoubleRangeOverflow) {
    EXPECT_EQ(MessageOf([] { TextToReal("1e309", '.'); }), "Floating point overflow");
    EXPECT_EQ(MessageOf([] { TextToReal("-2e308", '.'); }), "Floating point overflow");
    EXPECT_EQ(TextToReal("1.7976931348623157e308", '.'), DBL_MAX);
}

// The value is rounded to the 64-bit significand first and then to double;
// this input lands exactly on a double midpoint after the first rounding,
// where a direct conversion rounds the other way.
TEST(TextToRealTest, RoundsThroughExtendedPrecision) {
    const char* text = "78.6639633641e-28";
    const double viaExtended = static_cast<double>(std::strtold(text, nullptr));
    ASSERT_NE(viaExtended, std::strtod(text, nullptr));
    EXPECT_EQ(TextToReal(text, '.'), viaExtended);
}

TEST(RealToTextTest, WritesAtMost15SignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {300.0, "300"},
        {250.5, "250.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {0.0, "0"},
        {-20.0, "-20"},
        {1000.0, "1000"},
        {2.0 / 3.0, "0.666666666666667"},
        {1.5e-7, "1.5E-7"},
        {9.999999999999999, "10"},
        {1.7976931348623157e308, "1.79769313486232E308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealToText(c.value, '.'), c.text) << c.text;
    EXPECT_EQ(RealToText(250.5, ','), "250,5");
}

TEST(RealToFixed4Test, RoundsHalvesAwayFromZeroOnTheExactValue) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {39.812499966666664, "39.8125"},
        {-83.87499996666666, "-83.8750"},
        {48.854166633333335, "48.8542"},
        {2.3750000333333334, "2.3750"},
        {0.0208333, "0.0208"},
        {-0.00004, "0.0000"},
        {0.00005, "0.0001"},
        {-0.00005, "-0.0001"},
        {0.0, "0.0000"},
        {999.0, "999.0000"},
        {39.5208333, "39.5208"},
        {-82.9583333, "-82.9583"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RealToFixed4(c.value, '.'), c.text) << c.text;
    EXPECT_EQ(RealToFixed4(-83.87499996666666, ','), "-83,8750");
}

TEST(ErrorDisplayTest, AddsAFullStopAfterCharactersSortingAfterIt) {
    EXPECT_EQ(DisplayText("Disk full"), "Disk full.");
    EXPECT_EQ(DisplayText("'abc' is not a valid integer value"),
              "'abc' is not a valid integer value.");
    EXPECT_EQ(DisplayText("'' is not a valid floating point value"),
              "'' is not a valid floating point value.");
    EXPECT_EQ(DisplayText("I/O error 5"), "I/O error 5.");
    EXPECT_EQ(DisplayText("ends with a full stop."), "ends with a full stop.");
    EXPECT_EQ(DisplayText("ends with a comma,"), "ends with a comma,");
}

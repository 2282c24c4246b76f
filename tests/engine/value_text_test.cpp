// The value text every format shows, on its own: plain values to ASCII with
// two truncated decimals inside 128 units, and typed text back, from 8-bit
// and from 16-bit units alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/value_text.h"

namespace {

constexpr char sentinel = '\x7F';

struct Written {
    std::string text;
    int length;           // what valueTextWrite returned
    bool untouchedBeyond; // nothing written past the 128 units
};

Written write(double plain) {
    char buffer[2 * valueTextUnits];
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    int length = valueTextWrite(plain, buffer);
    bool untouched = std::all_of(buffer + valueTextUnits, std::end(buffer), [](char u) { return u == sentinel; });
    return {std::string(buffer, strnlen(buffer, valueTextUnits)), length, untouched};
}

TEST(ValueTextWrite, TwoTruncatedDecimalsASignAndZeroBelowOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double plain;
        const char* text;
    } cases[] = {
        {0.0, "0.00"},           {-0.0, "0.00"},  // no sign: it is not below 0
        {0.5, "0.50"},           {0.999, "0.99"}, // truncated, and "0" below 1
        {1.0, "1.00"},           {9.999, "9.99"}, // not rounded up to the next integer
        {10.0, "10.00"},                          // a power of ten starts a digit more
        {99.995, "99.99"},       {100.0, "100.00"},        {123456789.0, "123456789.00"},
        {-0.5, "-0.50"},         {-42.0, "-42.00"},        {-1e-300, "-0.00"}, // a sign for every value below 0
        {std::nan(""), "--.--"}, {-std::nan(""), "--.--"}, {inf, "--.--"},
        {-inf, "--.--"},         {1e300, "--.--"},         {std::numeric_limits<double>::max(), "--.--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        Written w = write(c.plain);
        EXPECT_EQ(w.text, c.text);
        EXPECT_EQ(w.length, static_cast<int>(std::strlen(c.text)));
        EXPECT_TRUE(w.untouchedBeyond);
    }
    EXPECT_STREQ(valueTextNoDigits, "--.--");
}

// 124 integer digits, "." and two decimals fill 127 units and the zero the
// last one; a sign or one digit more has no room and gives "--.--".  The
// doubles nearest 1e124 and 1e123 lie just below them: 124 and 123 digits.
TEST(ValueTextWrite, FillsTheHundredAndTwentyEightUnitsAndNotOneMore) {
    const struct {
        double plain;
        int length; // 0: "--.--"
    } cases[] = {{1e124, 127}, {-1e123, 127}, {1e123, 126}, {9e123, 127}, {-1e124, 0}, {2e124, 0}, {1e125, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        Written w = write(c.plain);
        EXPECT_TRUE(w.untouchedBeyond);
        if (c.length == 0) {
            EXPECT_EQ(w.text, valueTextNoDigits);
            EXPECT_EQ(w.length, 5);
            continue;
        }
        EXPECT_EQ(w.length, c.length);
        ASSERT_EQ(static_cast<int>(w.text.size()), c.length);
        EXPECT_EQ(w.text[w.text.size() - 3], '.');
        EXPECT_EQ(w.text[0] == '-', c.plain < 0);
        EXPECT_TRUE(std::all_of(w.text.begin() + (c.plain < 0), w.text.end(),
                                [](char u) { return u == '.' || (u >= '0' && u <= '9'); }));
    }
}

std::u16string widened(const char* text) {
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

// The same answers from 8-bit and from 16-bit units, as exact doubles.
TEST(ValueTextParse, StopsAtTheFirstUnitThatDoesNotFit) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"50", 50.0},
        {"-3", -3.0},
        {"12.5", 12.5},
        {"7.5 %", 7.5},
        {"1a2", 1.0},
        {"1 2", 1.0},
        {"0.5.5", 0.5},
        {"5.", 5.0},
        {".5", 0.5},
        {".", 0.0},
        {"-", -0.0},
        {"-.", -0.0},
        {"", 0.0},
        {"+1", 0.0},
        {"x9", 0.0},
        {"-x9", -0.0},
        {"12.34xyz",
         std::bit_cast<double>(std::uint64_t{0x4028AE147AE147AE})}, // the fraction's digits weigh 0.1, 0.1 * 0.1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double narrow = valueTextParse(c.text);
        const double wide = valueTextParse(widened(c.text).c_str());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(narrow), std::bit_cast<std::uint64_t>(c.value)) << narrow;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(wide), std::bit_cast<std::uint64_t>(c.value)) << wide;
    }
}

// A 16-bit unit is a digit only as itself: one whose low byte is a digit,
// or a digit of another script, ends the number.
TEST(ValueTextParse, SixteenBitUnitsAreNotCutToTheirLowByte) {
    EXPECT_EQ(valueTextParse(u"4\u0135"), 4.0);      // low byte '5'
    EXPECT_EQ(valueTextParse(u"\u0132\u0130"), 0.0); // '2', '0'
    EXPECT_EQ(valueTextParse(u"1\u0663"), 1.0);      // ARABIC-INDIC DIGIT THREE
    EXPECT_EQ(valueTextParse(u"2\u012E5"), 2.0);     // low byte '.'
    EXPECT_EQ(valueTextParse(u"\u012D5"), 0.0);      // low byte '-'
    EXPECT_EQ(valueTextParse("2\xB5"), 2.0);         // an 8-bit unit above 0x7F
}

// What the writer writes, the parser reads back to within the truncated
// hundredth.
TEST(ValueText, WrittenTextReadsBackToTheTruncatedHundredth) {
    for (double plain : {0.0, 0.01, 0.3, 1.0 / 3.0, 42.42, 99.999, 100.0, -17.125, 65535.5}) {
        SCOPED_TRACE(plain);
        Written w = write(plain);
        const double back = valueTextParse(w.text.c_str());
        EXPECT_LE(std::fabs(back), std::fabs(plain) + 1e-9);
        EXPECT_GT(std::fabs(back), std::fabs(plain) - 0.01 - 1e-9);
        EXPECT_EQ(std::signbit(back), plain < 0);
    }
}

} // namespace

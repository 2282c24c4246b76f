// Value text inside the controller library: the parser on every platform
// (on Windows it is not exported, so only this test reaches it by name) and
// the exact edge of the 128-unit buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "vst3/value_text.h"
#include "vst3/value_text_cases.h"

namespace {

constexpr char16 sentinel = 0xFFFF;

std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

TEST(TCharToD, GivesTheseExactDoubles) {
    for (const ParseCase& c : parseCases) {
        double value = 12345.0;
        TCharToD(c.text, &value);
        EXPECT_EQ(std::bit_cast<uint64_t>(value), c.bits) << narrow(c.text) << " gave " << value;
    }
}

TEST(TCharToD, LongDigitRunsEndWithoutFailing) {
    std::u16string many(400, u'9');
    double value = 0.0;
    TCharToD(many.c_str(), &value);
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
    std::u16string fraction = u"0." + std::u16string(400, u'1');
    TCharToD(fraction.c_str(), &value);
    EXPECT_NEAR(value, 1.0 / 9.0, 1e-15);
}

struct Written {
    std::u16string text;
    bool untouchedAfterBuffer;
};

Written format(double plain) {
    char16 buffer[2 * valueTextUnits];
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    valueTextFormat(plain, buffer);
    bool untouched = std::all_of(buffer + valueTextUnits, std::end(buffer), [](char16 u) { return u == sentinel; });
    return {std::u16string(buffer), untouched};
}

// The largest integer parts that fit: 124 digits with "." and two decimals
// fill 127 units and the zero the last one; a sign needs one unit more.
TEST(ValueTextFormat, UsesTheWholeBufferButNotOneUnitMore) {
    // The doubles nearest 1e124 and 1e123 lie just below those powers, so
    // their integer parts have 124 and 123 digits.
    const double fits124 = 1e124;
    const double fits123 = 1e123;
    const double needs125 = 2e124;
    struct Case {
        double plain;
        std::size_t length; // 0: the short text
    };
    const Case cases[] = {
        {fits124, 127}, {-fits123, 127}, {fits123, 126}, {-fits124, 0}, {needs125, 0}, {-needs125, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        Written w = format(c.plain);
        EXPECT_TRUE(w.untouchedAfterBuffer);
        if (c.length == 0) {
            EXPECT_EQ(w.text, std::u16string(valueTextUnwritable));
            continue;
        }
        ASSERT_EQ(w.text.size(), c.length);
        EXPECT_EQ(w.text[w.text.size() - 3], u'.');
        // The digits stand for the value: repeated subtraction in doubles
        // drifts only in the far digits.
        double back = 0.0;
        TCharToD(w.text.c_str(), &back);
        EXPECT_NEAR(back / c.plain, 1.0, 1e-12);
    }
}

TEST(ValueTextFormat, ShortTextIsMadeOfTheAllowedUnits) {
    std::u16string text = valueTextUnwritable;
    EXPECT_LT(text.size(), 8u);
    for (char16_t u : text)
        EXPECT_TRUE(u == u'-' || u == u'.' || (u >= u'0' && u <= u'9'));
}

} // namespace

// Value text through the bundle: the digits the host shows, what it parses
// back from typed text, and that no normalized value it can pass makes the
// controller loop or write past the 128 units of its buffer.
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "vst3/bundle_fixture.h"
#include "vst3/value_text_cases.h"

namespace {

using ValueText = BundleTest;

constexpr char16 sentinel = 0xFFFF;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double dmax = std::numeric_limits<double>::max();

bool onlyAllowedUnits(const std::u16string& s) {
    for (char16_t u : s)
        if (!(u == u'-' || u == u'.' || (u >= u'0' && u <= u'9'))) return false;
    return true;
}

TEST_F(ValueText, WorkedExamplesWriteTheseCodeUnitsAndNothingAfterTheZero) {
    for (ParamID id : parameterIds) {
        for (const FormatCase& c : formatCases) {
            std::u16string expected = c.text;
            SCOPED_TRACE(utf8(expected));
            String128 buffer;
            std::fill(std::begin(buffer), std::end(buffer), sentinel);
            ASSERT_EQ(ctl->lpVtbl->getParamStringByValue(ctl, id, c.normalized, buffer), kResultOk);
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(buffer[i], expected[i]) << "unit " << i;
            EXPECT_EQ(buffer[expected.size()], 0) << "terminating zero";
            for (std::size_t i = expected.size() + 1; i < 128; ++i)
                ASSERT_EQ(buffer[i], sentinel) << "unit " << i;
        }
    }
}

TEST_F(ValueText, FiftyPercentIsTheseSixUnits) {
    String128 buffer;
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    ASSERT_EQ(ctl->lpVtbl->getParamStringByValue(ctl, idTone, 0.5, buffer), kResultOk);
    const char16 units[] = {0x0035, 0x0030, 0x002E, 0x0030, 0x0030, 0x0000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buffer[i], units[i]) << i;
}

TEST_F(ValueText, UnknownIdentifierLeavesBufferAndValueUntouched) {
    String128 buffer;
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    EXPECT_EQ(ctl->lpVtbl->getParamStringByValue(ctl, idUnknown, 0.5, buffer), kResultFalse);
    for (char16 u : buffer)
        ASSERT_EQ(u, sentinel);
    ParamValue value = -7.0;
    char16 typed[] = u"50";
    EXPECT_EQ(ctl->lpVtbl->getParamValueByString(ctl, idUnknown, typed, &value), kResultFalse);
    EXPECT_EQ(value, -7.0);
}

// Values no host should send, but which must neither hang nor overrun: they
// all get the short text "--.--"; every value whose digits fit keeps them.
TEST_F(ValueText, ValuesWithoutRoomForTheirDigitsGiveTheShortText) {
    const double unwritable[] = {std::nan(""), -std::nan(""), inf, -inf, dmax, -dmax, 1e300, -1e300, 1e200, 1e130};
    for (double n : unwritable) {
        SCOPED_TRACE(n);
        char16 buffer[256];
        std::fill(std::begin(buffer), std::end(buffer), sentinel);
        ASSERT_EQ(ctl->lpVtbl->getParamStringByValue(ctl, idCutoffLow, n, buffer), kResultOk);
        EXPECT_EQ(std::u16string(buffer), u"--.--");
        for (int i = 128; i < 256; ++i)
            ASSERT_EQ(buffer[i], sentinel) << "unit " << i;
    }
}

TEST_F(ValueText, LongButFittingValuesKeepTheirDigits) {
    struct Case {
        double normalized;
        std::u16string text;
    };
    const Case cases[] = {
        {1e20, u"10000000000000000000000.00"},
        {-1e20, u"-10000000000000000000000.00"},
        {21474836.5, u"2147483650.00"}, // beyond a 32-bit integer part
        {1234567890.25, u"123456789025.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(text(idTone, c.normalized)), utf8(c.text));
    for (double n : {1e50, -1e50, 1e100, -1e100, 9e121}) {
        std::u16string t = text(idTone, n);
        EXPECT_TRUE(onlyAllowedUnits(t)) << utf8(t);
        EXPECT_GT(t.size(), 50u) << utf8(t);
        EXPECT_LE(t.size(), 127u);
    }
}

// The host shows values in 0..1; their text is short and parses back to the
// plain value or to at most one hundredth below it (the decimals are
// truncated), within the rounding of doubles near 100.
TEST_F(ValueText, EveryNormalizedValueRoundTripsWithinOneHundredth) {
    constexpr double roundingSlack = 1e-12;
    auto check = [this](double n) {
        std::u16string t = text(idCutoffHigh, n);
        ASSERT_LE(t.size() + 1, 7u) << n;
        ASSERT_TRUE(onlyAllowedUnits(t)) << utf8(t);
        std::u16string typed = t;
        ParamValue back = -1.0;
        ASSERT_EQ(ctl->lpVtbl->getParamValueByString(ctl, idCutoffHigh, typed.data(), &back), kResultOk);
        double plain = ctl->lpVtbl->normalizedParamToPlain(ctl, idCutoffHigh, n);
        double parsed = ctl->lpVtbl->normalizedParamToPlain(ctl, idCutoffHigh, back);
        ASSERT_LE(parsed, plain + roundingSlack) << n << " " << utf8(t);
        ASSERT_GE(parsed, plain - 0.01 - roundingSlack) << n << " " << utf8(t);
    };
    // Every two-decimal value with its neighbouring doubles, where the
    // truncation is closest to the edge, and a dense even grid.
    for (int k = 0; k <= 10000; ++k) {
        double n = k / 10000.0;
        check(n);
        check(std::nextafter(n, 0.0));
        check(std::nextafter(n, 1.0));
    }
    for (int i = 0; i <= 300000; ++i)
        check(i / 300000.0);
}

TEST_F(ValueText, TypedTextGivesTheNormalizedValueUnclamped) {
    struct Case {
        const char16_t* text;
        double normalized;
    };
    const Case cases[] = {
        {u"50", 0.5},  {u"50.00", 0.5}, {u"50 %", 0.5}, {u"50%", 0.5}, {u"-20", -0.2},
        {u"150", 1.5}, {u"abc", 0.0},   {u"", 0.0},     {u"100", 1.0}, {u"80.00", 0.8},
    };
    for (ParamID id : parameterIds) {
        for (const Case& c : cases) {
            std::u16string typed = c.text;
            ParamValue value = -7.0;
            EXPECT_EQ(ctl->lpVtbl->getParamValueByString(ctl, id, typed.data(), &value), kResultOk);
            EXPECT_EQ(value, c.normalized) << utf8(typed);
        }
    }
}

#if defined(_WIN32)
TEST_F(ValueText, ParserIsInternalOnWindows) { EXPECT_EQ(moduleSymbol(module, "TCharToD"), nullptr); }
#else
using ParseFunction = void (*)(const TChar*, double*);

TEST_F(ValueText, ExportedParserGivesTheseExactDoubles) {
    auto parse = reinterpret_cast<ParseFunction>(moduleSymbol(module, "TCharToD"));
    ASSERT_NE(parse, nullptr) << "TCharToD is not exported under its unmangled name";
    for (const ParseCase& c : parseCases) {
        double value = 12345.0;
        parse(c.text, &value);
        EXPECT_EQ(std::bit_cast<uint64_t>(value), c.bits) << utf8(c.text) << " gave " << value;
    }
}
#endif

} // namespace

/*
 * Pins the scalar reciprocal, floor, minimum, sine, cosine and tangent in two ways. Listed inputs
 * must give fixed results, mostly as exact bit patterns through expectPatterns, so that a change
 * in rounding or in the order of operations shows. Sweeps over a range then hold the reciprocal,
 * floor, sine and tangent against the true value, with an error bound where the function is an
 * approximation. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "dsp/bits.h"
#include "dsp/gs_math.h"

namespace {

struct Case {
    float x;
    std::uint32_t expected;
};

// Comparing bits instead of floats tells -0.0 from 0.0, which compare equal as floats, and makes
// the last bit count.
template <std::size_t N> void expectPatterns(float (*fn)(float), const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.x);
        EXPECT_EQ(bits(fn(c.x)), c.expected) << std::hex << bits(fn(c.x));
    }
}

TEST(GsRecipf, GivesTheTwoStepNewtonRaphsonPatterns) {
    const Case cases[] = {
        {1.0f, 0x3F7FFF35}, // 0.99998790, not 1.0
        {2.0f, 0x3EFFFF35},
        {3.0f, 0x3EAAAA97},
        {0.001f, 0x4479FFA3},               // 999.99432
        {0.0f, 0x7F800000},                 // +inf
        {-0.0f, 0xFF800000},                // -inf
        {fromBits(0x00000001), 0x7F800000}, // subnormals below about 5e-39
        {fromBits(0x00200000), 0x7F800000},
    };
    expectPatterns(gs_recipf, cases);
    EXPECT_TRUE(std::isnan(gs_recipf(std::numeric_limits<float>::quiet_NaN())));
}

TEST(GsRecipf, IsOddAndWithinItsErrorBoundOverTheNormalRange) {
    // Every 4099th pattern from the smallest normal up to about 8e37.
    for (std::uint32_t b = 0x00800000; b < bits(8e37f); b += 4099) {
        // Up to 8e37 the reciprocal, about 1.25e-38, still lies above the smallest normal float,
        // about 1.18e-38.
        float x = fromBits(b);
        float r = gs_recipf(x);
        ASSERT_EQ(bits(gs_recipf(-x)), bits(r) ^ 0x80000000u) << x;
        // The product of two floats is exact in double, so this measures the error of r alone. For
        // x = 1 it is 1.21e-5, just inside the bound.
        double rel = std::fabs(static_cast<double>(r) * x - 1.0);
        ASSERT_LE(rel, 1.23e-5) << x;
    }
}

TEST(GsFloorf, GivesTheListedValues) {
    const Case cases[] = {
        {-0.5f, 0xBF800000}, {-1.0f, 0xBF800000},     {-1.5f, 0xC0000000}, {2.5f, 0x40000000},
        {-0.0f, 0x80000000}, {0.999999f, 0x00000000}, {1e8f, bits(1e8f)},  {-1e8f, bits(-1e8f)},
    };
    expectPatterns(gs_floorf, cases);
}

TEST(GsFloorf, AgreesWithTheLibraryFloorOnEveryNonNaNFloat) {
    // The counter has 64 bits because a 32-bit one would wrap and never pass 0xFFFFFFFF. The
    // stride samples one pattern in 4093.
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4093) {
        float x = fromBits(static_cast<std::uint32_t>(b));
        if (std::isnan(x)) continue;
        ASSERT_EQ(bits(gs_floorf(x)), bits(std::floor(x))) << x;
    }
    // -8388607.5 is the largest negative magnitude that still has a fraction; from 2^23 on, floats
    // are whole numbers.
    for (float x : {-8388607.5f, -8388608.0f, -0.1f, 0.1f, -3.0f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(bits(gs_floorf(x)), bits(std::floor(x))) << x;
}

TEST(GsMinf, GivesTheSecondArgumentUnlessTheFirstIsSmaller) {
    // A comparison with NaN is false, so the second argument comes back: a NaN is dropped in first
    // place but passed on in second, and swapping the arguments changes the result.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(gs_minf(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(gs_minf(2.0f, 1.0f), 1.0f);
    EXPECT_EQ(gs_minf(nan, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(gs_minf(1.0f, nan)));
}

TEST(GsSinTurnsf, GivesTheListedValues) {
    // Near whole turns the fraction is lost: 1e-8 gives exactly 0.
    const Case cases[] = {
        {0.0f, 0x00000000},   {0.25f, 0x3F800000}, {0.5f, 0x80000000 /* -0.0 */},         {0.75f, 0xBF800000},
        {-0.25f, 0xBF800000}, {0.3f, 0x3F723E74},  {0.125f, 0x3F3243F7 /* 0.69634956 */}, {1e-8f, 0x00000000},
    };
    expectPatterns(gs_sin_turnsf, cases);
}

TEST(GsCosTurnsf, GivesTheListedValues) {
    const Case cases[] = {{0.0f, 0x3F800000}, {0.5f, 0xBF800000}, {0.3f, 0xBE9C3118}};
    expectPatterns(gs_cos_turnsf, cases);
}

TEST(GsSinTurnsf, StaysWithinTheCubicsErrorOfTheTrueSine) {
    // Two turns either way, in steps of 1/4000 turn. The true sine is taken at the rounded p, so
    // that the rounding of p does not count as error.
    for (int i = -8000; i <= 8000; i++) {
        float p = static_cast<float>(i) * 0.00025f;
        double truth = std::sin(2.0 * std::numbers::pi * static_cast<double>(p));
        ASSERT_LE(std::fabs(gs_sin_turnsf(p) - truth), 0.0111) << p;
    }
}

TEST(GsTanf, GivesTheListedValues) {
    // The argument is in radians, where the sine and cosine above take turns. The error has both
    // signs: the true values are 0.54630 at 0.5 and 1.55741 at 1.
    const Case cases[] = {
        {0.5f, 0x3F0AFC74}, // 0.54291463
        {1.0f, 0x3FC8561C}, // 1.5651278
        {0.1f, 0x3DCC8EBE},
        {1.5707964f, 0xFF800000}, // the cosine term is exactly zero: -inf
    };
    expectPatterns(gs_tanf, cases);
}

TEST(GsTanf, StaysWithinItsRelativeErrorBelowOnePointFive) {
    // Starts at 1 because the ratio at 0 would be 0/0, and stops short of the pole at pi/2.
    for (int i = 1; i < 1500; i++) {
        float x = static_cast<float>(i) * 0.001f;
        double truth = std::tan(static_cast<double>(x));
        ASSERT_LT(std::fabs(gs_tanf(x) / truth - 1.0), 0.008) << x;
    }
}

} // namespace

/*
 * Drives the mono cabinet wrapper and compares the results with exact constants or with a
 * reference run, usually bit for bit. Tests build a settled record, change parameters, then push
 * blocks through run, which leaves the filter memory in the record so that a following call
 * continues the same stream. Several tests repeat on both the fast and the plain path. Records are
 * copied by value to serve as snapshots or references, so a copy must be taken before the call
 * whose effect it is compared with.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/bits.h"
#include "dsp/plugin_dsp.h"

namespace {

// The reset comes last because it settles the smoothed values on the current targets. No parameter
// is set here, so each control stays at its initial 50 %: cutoffs of 100 and 4000 Hz, gains of
// 2.25 and 3.75.
pluginDsp readyDsp() {
    pluginDsp dsp;
    pluginDspInit(&dsp);
    pluginDspSetSampleRate(&dsp, 48000.0f);
    pluginDspReset(&dsp);
    return dsp;
}

TEST(PluginDsp, PercentValuesGiveTheExactCabinetTargets) {
    // With e = percent / 100, the rows follow cutoffLow = 50 + 50e + 100e², cutoffHigh = 40 times
    // that, and gains of 3 - 1.5e and 3 + 1.5e. At 25 %: 50 + 12.5 + 6.25 = 68.75. Exact equality
    // is possible because 25, 50, 75 and 100 times 0.01f each round to exactly 0.25, 0.5, 0.75 and
    // 1.
    const struct {
        float percent, cutoffLow, cutoffHigh, gainLow, gainHigh;
    } cases[] = {
        {0.0f, 50.0f, 2000.0f, 3.0f, 3.0f},     {25.0f, 68.75f, 2750.0f, 2.625f, 3.375f},
        {50.0f, 100.0f, 4000.0f, 2.25f, 3.75f}, {75.0f, 143.75f, 5750.0f, 1.875f, 4.125f},
        {100.0f, 200.0f, 8000.0f, 1.5f, 4.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " %");
        pluginDsp dsp = readyDsp();
        for (std::size_t index = 0; index < 3; index++)
            pluginDspSetParameter(&dsp, index, c.percent);
        // Read without processing a block: setting a parameter must update the targets at once.
        // The high-pass and the low bump share one cutoff, the low-pass and the high bump the
        // other.
        const gs_cab_coeffs& cab = dsp.cabCoeffs;
        EXPECT_EQ(cab.highpass_coeffs.cutoff, c.cutoffLow);
        EXPECT_EQ(cab.bump_low_coeffs.cutoff, c.cutoffLow);
        EXPECT_EQ(cab.lowpass_coeffs.cutoff, c.cutoffHigh);
        EXPECT_EQ(cab.bump_high_coeffs.cutoff, c.cutoffHigh);
        EXPECT_EQ(cab.gain_low_target, c.gainLow);
        EXPECT_EQ(cab.gain_high_target, c.gainHigh);
    }
}

// A multiplication by the float nearest 0.01, which differs from a division
// by 100 for many values (10 % among them).
TEST(PluginDsp, PercentIsScaledByMultiplyingByOneHundredth) {
    // volatile keeps both operations at run time. The float product 10 * 0.01f is an exact tie
    // that rounds to even, 0x3DCCCCCC, while 10 / 100 gives 0x3DCCCCCD.
    volatile float ten = 10.0f;
    EXPECT_NE(bits(ten * 0.01f), bits(ten / 100.0f));
    // Near 10 % the floats around the gain of 2.85 lie 32 times farther apart than those around e,
    // so a last-bit difference in e is often rounded away. A single value could miss it; hence
    // 1001 of them.
    for (int i = 0; i <= 1000; i++) {
        float percent = static_cast<float>(i) * 0.1f;
        pluginDsp dsp = readyDsp();
        pluginDspSetParameter(&dsp, 2, percent);
        float e = percent * 0.01f;
        ASSERT_EQ(bits(dsp.cabCoeffs.gain_low_target), bits(3.0f - e * 1.5f)) << percent;
    }
}

// Index 0 moves the low cutoff, 1 the high cutoff and 2 both gains. The controls not yet touched
// must still show their 50 % values, and the second call must leave the 200 Hz of the first in
// place.
TEST(PluginDsp, EachIndexDrivesItsOwnControl) {
    pluginDsp dsp = readyDsp();
    pluginDspSetParameter(&dsp, 0, 100.0f);
    EXPECT_EQ(dsp.cabCoeffs.highpass_coeffs.cutoff, 200.0f);
    EXPECT_EQ(dsp.cabCoeffs.lowpass_coeffs.cutoff, 4000.0f);
    EXPECT_EQ(dsp.cabCoeffs.gain_low_target, 2.25f);
    pluginDspSetParameter(&dsp, 1, 0.0f);
    EXPECT_EQ(dsp.cabCoeffs.lowpass_coeffs.cutoff, 2000.0f);
    EXPECT_EQ(dsp.cabCoeffs.highpass_coeffs.cutoff, 200.0f);
    EXPECT_EQ(dsp.cabCoeffs.gain_high_target, 3.75f);
}

TEST(PluginDsp, IndexBeyondTheThreeParametersChangesNothing) {
    // The first index past the end, the one after it, and SIZE_MAX, which is what -1 becomes as a
    // size_t.
    for (std::size_t index : {std::size_t{3}, std::size_t{4}, SIZE_MAX}) {
        pluginDsp dsp = readyDsp();
        pluginDsp before = dsp;
        pluginDspSetParameter(&dsp, index, 100.0f);
        EXPECT_TRUE(sameBytes(dsp, before)) << index;
    }
}

TEST(PluginDsp, SecondResetChangesNothing) {
    pluginDsp dsp = readyDsp();
    pluginDspSetParameter(&dsp, 2, 80.0f);
    pluginDspReset(&dsp);
    pluginDsp once = dsp;
    pluginDspReset(&dsp);
    EXPECT_TRUE(sameBytes(dsp, once));
    // Equal bytes alone would also hold for a reset that does nothing, so this checks that the
    // smoother really reached its target of about 1.8.
    EXPECT_EQ(dsp.cabCoeffs.gain_low.prev_out, dsp.cabCoeffs.gain_low_target);
}

TEST(PluginDsp, ProcessRunsTheCabinetFromFirstChannelToFirstChannel) {
    pluginDsp dsp = readyDsp();
    // Both records are copied before the block, since processing advances them; the direct call
    // must start from the same point.
    gs_cab_coeffs coeffs = dsp.cabCoeffs;
    gs_cab_state state = dsp.cabState;
    std::vector<float> x(64, 0.0f), y(64), expected(64);
    x[0] = 1.0f;
    const float* inputs[1] = {x.data()};
    float* outputs[1] = {y.data()};
    pluginDspProcess(&dsp, inputs, outputs, y.size());
    gs_cab_process(&coeffs, &state, x.data(), expected.data(), expected.size());
    for (std::size_t i = 0; i < y.size(); i++)
        ASSERT_EQ(bits(y[i]), bits(expected[i])) << i;
    // Rules out a pass in which both outputs are silent.
    EXPECT_NE(y[0], 0.0f);
}

using ProcessFn = void (*)(pluginDsp*, const float* const*, float* const*, std::size_t);
// The captureless lambda converts to ProcessFn, so both paths can be called alike through run.
constexpr struct {
    const char* name;
    ProcessFn process;
} processPaths[] = {
    {"fast", [](pluginDsp* d, const float* const* x, float* const* y, std::size_t n) { pluginDspProcess(d, x, y, n); }},
    {"plain", pluginDspProcessPlain}};

std::vector<float> noise(std::size_t n, std::uint32_t seed) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, centred on zero and scaled by 2^-24, give values in [-0.5, 0.5) with no
        // rounding. Seed 7 steps to 1025555898; shifted that is 4006077, less 8388608 is -4382531,
        // about -0.261.
        v = static_cast<float>(static_cast<std::int32_t>(seed >> 8) - 0x800000) * 0x1p-24f;
    }
    return x;
}

std::vector<float> run(ProcessFn process, pluginDsp* dsp, const std::vector<float>& x) {
    std::vector<float> y(x.size());
    const float* inputs[1] = {x.data()};
    float* outputs[1] = {y.data()};
    process(dsp, inputs, outputs, x.size());
    return y;
}

// Bits are compared because -0 equals +0 and a NaN equals nothing. The largest finite values,
// subnormals and -0 pass unchanged; whatever has all exponent bits set becomes +0, whatever its
// sign.
TEST(PluginDsp, OnlyNonFiniteSamplesAreReplaced) {
    const std::uint32_t kept[] = {0x7F7FFFFFu, 0xFF7FFFFFu, 0x00000001u, 0x80000000u, 0x00800000u, 0x3F800000u};
    for (std::uint32_t b : kept)
        EXPECT_EQ(bits(pluginDspFiniteOrZero(fromBits(b))), b) << std::hex << b;
    const std::uint32_t replaced[] = {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFFFFFFFFu};
    for (std::uint32_t b : replaced)
        EXPECT_EQ(bits(pluginDspFiniteOrZero(fromBits(b))), 0u) << std::hex << b;
}

// One NaN or infinity anywhere in a block (in a whole lane group or in the
// tail after the last) sounds as a 0 there: the block
// and the ones after it are those of the same input with a 0 in its place.
TEST(PluginDsp, NonFiniteInputSampleCountsAsZero) {
    const std::uint32_t specials[] = {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7FA5A5A5u, 0x7F800000u, 0xFF800000u};
    for (const auto& path : processPaths) {
        for (std::uint32_t special : specials) {
            // In 67 samples, 0, 17 and 63 fall in whole groups of four or eight lanes, 63 being
            // the last such sample; 66 is in the tail of three.
            for (std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{63}, std::size_t{66}}) {
                SCOPED_TRACE(testing::Message()
                             << path.name << " 0x" << std::hex << special << std::dec << " at " << at);
                pluginDsp dsp = readyDsp(), reference = readyDsp();
                // Set after the reset, so the cutoff is still gliding from its 50 % value while
                // the blocks run.
                pluginDspSetParameter(&dsp, 1, 90.0f);
                pluginDspSetParameter(&reference, 1, 90.0f);
                std::vector<float> x = noise(67, 7), silenced = x;
                x[at] = fromBits(special);
                silenced[at] = 0.0f;
                std::vector<float> y = run(path.process, &dsp, x);
                // The reference takes the plain path even when the fast one is tested, so this
                // also compares the two.
                std::vector<float> want = run(pluginDspProcessPlain, &reference, silenced);
                std::vector<float> after = noise(256, 8);
                std::vector<float> y2 = run(path.process, &dsp, after);
                std::vector<float> want2 = run(pluginDspProcessPlain, &reference, after);
                for (std::size_t i = 0; i < y.size(); i++)
                    ASSERT_EQ(bits(y[i]), bits(want[i])) << i;
                for (std::size_t i = 0; i < y2.size(); i++)
                    ASSERT_EQ(bits(y2[i]), bits(want2[i])) << i;
                // Two identical NaNs would pass the bit comparison.
                EXPECT_TRUE(std::isfinite(y2.back()));
            }
        }
    }
}

// Enormous finite input overflows the filter memory within its block; the
// next block starts from silence, as after a state reset, and sounds again.
TEST(PluginDsp, OverflowedFilterMemoryStartsFromSilenceAtTheNextBlock) {
    for (const auto& path : processPaths) {
        SCOPED_TRACE(path.name);
        pluginDsp dsp = readyDsp();
        std::vector<float> huge(64);
        // Neighbours differ by twice FLT_MAX, which no finite float can hold.
        for (std::size_t i = 0; i < huge.size(); i++)
            huge[i] = i % 2 ? FLT_MAX : -FLT_MAX;
        run(path.process, &dsp, huge);
        // The precondition of the test: at least one memory must have overflowed, or the recovery
        // below would prove nothing.
        ASSERT_FALSE(std::isfinite(dsp.cabState.lowpass_state.lp_prev) &&
                     std::isfinite(dsp.cabState.bump_high_state.bp_prev));
        // Copied after the huge block, so the reference keeps the coefficients as that block left
        // them and only its filter memory is cleared.
        pluginDsp reference = dsp;
        gs_cab_reset_state(&reference.cabCoeffs, &reference.cabState);
        std::vector<float> x = noise(128, 9), want(x.size());
        gs_cab_process(&reference.cabCoeffs, &reference.cabState, x.data(), want.data(), x.size());
        std::vector<float> y = run(path.process, &dsp, x);
        for (std::size_t i = 0; i < y.size(); i++)
            ASSERT_EQ(bits(y[i]), bits(want[i])) << i;
        EXPECT_TRUE(std::isfinite(y.back()));
        EXPECT_NE(y.back(), 0.0f);
    }
}

TEST(PluginDsp, EmptyBlockWritesNoSample) {
    pluginDsp dsp = readyDsp();
    // The -3 is a marker that must survive; the input of 1 would show if a sample were processed.
    float in[1] = {1.0f}, out[1] = {-3.0f};
    const float* inputs[1] = {in};
    float* outputs[1] = {out};
    pluginDspProcess(&dsp, inputs, outputs, 0);
    EXPECT_EQ(out[0], -3.0f);
}

} // namespace

namespace {

// The one rule of a workable rate, for the three formats: from 1 Hz up to
// the largest float.  Below 1 Hz down to the rates that round to a float
// above zero every sample came out NaN.
TEST(PluginDspRate, WorksFromOneHertzToTheLargestFloat) {
    using limits = std::numeric_limits<double>;
    // The double just below 1 rounds to 1.0f, so the limit has to be tested before narrowing to
    // float. Likewise twice FLT_MAX is a finite double but too large for a float.
    const double refused[] = {0.0,
                              -0.0,
                              -48000.0,
                              -1.0,
                              limits::quiet_NaN(),
                              -limits::quiet_NaN(),
                              limits::infinity(),
                              -limits::infinity(),
                              static_cast<double>(FLT_MAX) * 2.0,
                              limits::max(),
                              1e39,
                              limits::denorm_min(),
                              1e-50,
                              1e-45,
                              static_cast<double>(std::numeric_limits<float>::denorm_min()),
                              1e-40,
                              static_cast<double>(FLT_MIN),
                              1e-20,
                              4e-13,
                              1e-3,
                              0.5,
                              std::nextafter(1.0, 0.0),
                              static_cast<double>(std::nextafter(1.0f, 0.0f))};
    const double taken[] = {1.0, std::nextafter(1.0, 2.0),    2.0, 8000.0, 44100.0, 48000.0000001, 384000.0,
                            1e7, static_cast<double>(FLT_MAX)};
    for (double rate : refused)
        EXPECT_FALSE(pluginDspRateWorks(rate)) << rate;
    for (double rate : taken)
        EXPECT_TRUE(pluginDspRateWorks(rate)) << rate;
}

// Every accepted rate from 1 Hz to 10 MHz, eight to a decade, at the
// extremes of every control and gliding between them: finite input gives
// finite output on both paths.
TEST(PluginDspRate, AcceptedRatesGiveFiniteOutputForFiniteInput) {
    std::vector<float> x = noise(2048, 11);
    x[0] = 1.0f;
    for (int step = 0; step <= 56; step++) {
        // Step 0 gives exactly 1 Hz, the lowest accepted rate, and step 56 gives 10^7.
        double rate = std::pow(10.0, step / 8.0);
        ASSERT_TRUE(pluginDspRateWorks(rate)) << rate;
        for (const auto& path : processPaths) {
            for (float from : {0.0f, 50.0f, 100.0f}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << path.name << ", from " << from << " %");
                pluginDsp dsp;
                pluginDspInit(&dsp);
                // Unlike in readyDsp, the parameters come before the reset, so the first block
                // starts settled at `from`.
                for (std::size_t index = 0; index < 3; index++)
                    pluginDspSetParameter(&dsp, index, from);
                pluginDspSetSampleRate(&dsp, static_cast<float>(rate));
                pluginDspReset(&dsp);
                // Each target is set after a block and heard in the next: from 0 %, the first
                // block stays at 0, the second glides towards 100 and the third back towards 0.
                for (float to : {100.0f - from, from, 100.0f - from}) {
                    std::vector<float> y = run(path.process, &dsp, x);
                    for (std::size_t i = 0; i < y.size(); i++)
                        ASSERT_TRUE(std::isfinite(y[i])) << i << ": " << y[i];
                    for (std::size_t index = 0; index < 3; index++)
                        pluginDspSetParameter(&dsp, index, to);
                }
            }
        }
    }
}

} // namespace

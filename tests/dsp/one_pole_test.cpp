/*
 * Tests a one-pole smoother from its settings to its output. A coefficient record takes a time
 * constant, a snap threshold and a sample rate, and a reset or block update turns them into coef
 * and snap_thresh_sq. The step functions then take that record as const and carry the last output
 * in a separate state record. Setters raise bits in changed_flags, which the block update acts on
 * and clears. Some tests overwrite coef after the reset to choose how far one step moves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/bits.h"
#include "dsp/gs_one_pole.h"

namespace {

// The reset comes after the setters, so the returned record has its derived values in place and no
// change pending; tests may then overwrite single fields.
gs_one_pole_coeffs smootherAt(float rate, float tau, float snap) {
    gs_one_pole_coeffs c;
    gs_one_pole_init(&c);
    gs_one_pole_set_time_constant(&c, tau);
    gs_one_pole_set_snap_thresh(&c, snap);
    gs_one_pole_set_sample_rate(&c, rate);
    gs_one_pole_reset_coeffs(&c);
    return c;
}

TEST(GsOnePole, InitMarksEverySettingChanged) {
    gs_one_pole_coeffs c;
    gs_one_pole_init(&c);
    // With all bits set, the first update treats each setting as changed.
    EXPECT_EQ(c.changed_flags, 0xFFFFFFFFu);
}

TEST(GsOnePole, TimeConstantsGiveTheFastReciprocalsCutoffs) {
    const struct {
        float tau;
        std::uint32_t cutoff;
    } cases[] = {
        {0.005f, 0x41FEA5D6}, // 31.830975, a true division gives 31.830988
        {0.05f, 0x404BB7DD},  // 3.1830971
    };
    // The cutoff is 1 / (2 pi tau) and is ready straight after the setter, with no sample rate or
    // reset needed.
    for (const auto& c : cases) {
        gs_one_pole_coeffs s;
        gs_one_pole_init(&s);
        gs_one_pole_set_time_constant(&s, c.tau);
        EXPECT_EQ(bits(s.cutoff), c.cutoff) << c.tau;
    }
}

TEST(GsOnePole, CoefficientsAtBothSampleRates) {
    const struct {
        float rate, tau;
        std::uint32_t coef;
    } cases[] = {
        {48000.0f, 0.005f, 0x3F7EEF79}, // 0.99584156
        {48000.0f, 0.05f, 0x3F7FE43B},  // 0.99957627
        {44100.0f, 0.005f, 0x3F7ED821},
        {44100.0f, 0.05f, 0x3F7FE24A},
    };
    // The expected values agree with r / (r + cutoff), r being rate_over_2pi, to about 1e-5: at
    // 48000 Hz and 0.005 that is 7639.437 / 7671.268 = 0.99585. A longer time constant or a higher
    // rate brings coef closer to 1.
    for (const auto& c : cases) {
        gs_one_pole_coeffs s = smootherAt(c.rate, c.tau, 0.001f);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, tau " << c.tau);
        EXPECT_EQ(bits(s.coef), c.coef);
        EXPECT_EQ(bits(s.snap_thresh_sq), 0x358637BEu); // 1.0000001e-6
        EXPECT_EQ(s.changed_flags, 0u);
    }
    EXPECT_EQ(bits(smootherAt(48000.0f, 0.005f, 0).rate_over_2pi), 0x45EEBB7Fu); // 7639.4370
}

TEST(GsOnePole, CutoffLimitSwitchesToFollowingTheInputOnlyAboveIt) {
    gs_one_pole_coeffs c = smootherAt(48000.0f, 0.005f, 0.0f);
    EXPECT_NEAR(gs_one_pole_coef(&c, 159154944.0f), 4.8e-5f, 1e-6f);
    // Floats are 16 apart here, so this is 159154960; the limit itself still gets an ordinary
    // coefficient.
    float above = std::nextafter(159154944.0f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(bits(gs_one_pole_coef(&c, above)), 0u);
    EXPECT_FLOAT_EQ(gs_one_pole_coef(&c, 0.0f), 0.99999291f);
    // A NaN cutoff does not count as above the limit, which would have given 0.
    EXPECT_TRUE(std::isnan(gs_one_pole_coef(&c, std::numeric_limits<float>::quiet_NaN())));

    // With coef 0 the old output drops out: (123 - 0.25) * 0 + 0.25 = 0.25.
    c.coef = gs_one_pole_coef(&c, above);
    gs_one_pole_state s{123.0f};
    EXPECT_EQ(gs_one_pole_step(&c, &s, 0.25f), 0.25f);
}

TEST(GsOnePole, StepIsDifferenceProductSum) {
    gs_one_pole_coeffs c = smootherAt(48000.0f, 0.005f, 0.0f);
    gs_one_pole_state s{1.0f};
    // The order of operations matters to the last bit; coef * prev + (1 - coef) * x is equal on
    // paper but may round differently.
    float expected = (1.0f - 0.3f) * c.coef + 0.3f;
    EXPECT_EQ(bits(gs_one_pole_step(&c, &s, 0.3f)), bits(expected));
    EXPECT_EQ(bits(s.prev_out), bits(expected));
}

// With coef 0.5 each step halves the distance to the input, so the previous
// output is placed at twice the distance the new output should have.
TEST(GsOnePole, SnappingLandsExactlyOnTheInputInsideItsBand) {
    // Relative bands scale with the input: 0.001 at 1000 allows 1, so a previous output of 998.02
    // steps to 999.01 and snaps. The absolute band stays 0.001 at any input; at 0.5 a relative one
    // would be only 0.0005. The threshold 0 cases show that a small distance alone does not snap.
    const struct {
        const char* what;
        float (*step)(const gs_one_pole_coeffs*, gs_one_pole_state*, float);
        float snap, x, distance;
        bool snaps;
    } cases[] = {
        {"relative, 0.99 from 1000", gs_one_pole_step_snap_rel, 0.001f, 1000.0f, 0.99f, true},
        {"relative, 1.01 from 1000", gs_one_pole_step_snap_rel, 0.001f, 1000.0f, 1.01f, false},
        {"absolute, 0.00099 from 0.5", gs_one_pole_step_snap_abs, 0.001f, 0.5f, 0.00099f, true},
        {"absolute, 0.00101 from 0.5", gs_one_pole_step_snap_abs, 0.001f, 0.5f, 0.00101f, false},
        {"relative, threshold 0", gs_one_pole_step_snap_rel, 0.0f, 0.5f, 1e-6f, false},
        {"absolute, threshold 0", gs_one_pole_step_snap_abs, 0.0f, 0.5f, 1e-6f, false},
        {"plain step never snaps", gs_one_pole_step, 0.001f, 0.5f, 1e-6f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gs_one_pole_coeffs s = smootherAt(48000.0f, 0.005f, c.snap);
        s.coef = 0.5f;
        gs_one_pole_state state{c.x - 2.0f * c.distance};
        float y = c.step(&s, &state, c.x);
        // Exact equality, since an output merely close to the input has not snapped.
        EXPECT_EQ(y == c.x, c.snaps) << y;
        // The state must hold the snapped value too, so that the next step starts from the input
        // itself.
        EXPECT_EQ(bits(state.prev_out), bits(y));
    }
}

TEST(GsOnePole, NaNInputIsNotSnappedAway) {
    gs_one_pole_coeffs s = smootherAt(48000.0f, 0.005f, 0.001f);
    gs_one_pole_state state{1.0f};
    EXPECT_TRUE(std::isnan(gs_one_pole_step_snap_rel(&s, &state, std::numeric_limits<float>::quiet_NaN())));
}

TEST(GsOnePole, ResetStateHoldsAConstantInputExactly) {
    gs_one_pole_coeffs c = smootherAt(44100.0f, 0.05f, 0.001f);
    using Step = float (*)(const gs_one_pole_coeffs*, gs_one_pole_state*, float);
    for (Step step : {Step{gs_one_pole_step}, Step{gs_one_pole_step_snap_rel}, Step{gs_one_pole_step_snap_abs}}) {
        gs_one_pole_state s;
        EXPECT_EQ(gs_one_pole_reset_state(&c, &s, 0.7f), 0.7f);
        // Once prev_out equals the input the difference is zero, so coef has no effect and no
        // rounding error can build up.
        for (int i = 0; i < 1000; i++)
            ASSERT_EQ(bits(step(&c, &s, 0.7f)), bits(0.7f)) << i;
    }
}

TEST(GsOnePole, BlockUpdateRecomputesOnlyFlaggedSettings) {
    gs_one_pole_coeffs c = smootherAt(48000.0f, 0.005f, 0.001f);
    // A copy of the whole record, to show that an update with no flag raised changes no byte.
    gs_one_pole_coeffs before = c;
    gs_one_pole_update_coeffs_block(&c);
    EXPECT_TRUE(sameBytes(c, before));

    gs_one_pole_set_time_constant(&c, 0.05f);
    EXPECT_EQ(c.changed_flags, 1u);
    c.snap_thresh = 0.5f; // unflagged: left alone
    gs_one_pole_update_coeffs_block(&c);
    // The same pattern as a full reset gives for 48000 Hz and 0.05, so the block update reaches
    // the same coefficient.
    EXPECT_EQ(bits(c.coef), 0x3F7FE43Bu);
    EXPECT_EQ(bits(c.snap_thresh_sq), 0x358637BEu);
    EXPECT_EQ(c.changed_flags, 0u);

    // The field already holds 0.5 from the direct write, yet the setter still raises its flag, and
    // only now does the square follow: 0.5 * 0.5 = 0.25.
    gs_one_pole_set_snap_thresh(&c, 0.5f);
    EXPECT_EQ(c.changed_flags, 4u);
    gs_one_pole_update_coeffs_block(&c);
    EXPECT_EQ(c.snap_thresh_sq, 0.25f);
    EXPECT_EQ(bits(c.coef), 0x3F7FE43Bu);
    EXPECT_EQ(c.changed_flags, 0u);
}

} // namespace

// Loudspeaker-cabinet simulator: a low-pass at the high cutoff and a
// high-pass at the low cutoff in series give h; two band-pass bumps at the
// two cutoffs, weighted by gains the tone control tilts, are added to 0.45 h.
#pragma once

#include <cstddef>

#include "dsp/gs_one_pole.h"
#include "dsp/gs_svf.h"

struct gs_cab_coeffs {
    gs_svf_coeffs lowpass_coeffs;  // cutoff: the high cutoff
    gs_svf_coeffs highpass_coeffs; // cutoff: the low cutoff
    gs_svf_coeffs bump_low_coeffs;
    gs_svf_coeffs bump_high_coeffs;
    gs_one_pole_coeffs gain_low_smoother;
    gs_one_pole_state gain_low;
    float gain_low_target;
    gs_one_pole_coeffs gain_high_smoother;
    gs_one_pole_state gain_high;
    float gain_high_target;
};

struct gs_cab_state {
    gs_svf_state lowpass_state;
    gs_svf_state highpass_state;
    gs_svf_state bump_low_state;
    gs_svf_state bump_high_state;
};

inline constexpr float gs_cab_highpass_gain = 0.45f;

// f = (scale e + base) e + base, the curve of both cutoff controls.
inline float gs_cab_cutoff_curve(float e, float scale, float base) {
    float f = scale * e;
    f = f + base;
    f = f * e;
    return f + base;
}

// 50 to 200 Hz.
inline void gs_cab_set_cutoff_low(gs_cab_coeffs* coeffs, float e) {
    float f = gs_cab_cutoff_curve(e, 100.0f, 50.0f);
    gs_svf_set_cutoff(&coeffs->highpass_coeffs, f);
    gs_svf_set_cutoff(&coeffs->bump_low_coeffs, f);
}

// 2 to 8 kHz.
inline void gs_cab_set_cutoff_high(gs_cab_coeffs* coeffs, float e) {
    float f = gs_cab_cutoff_curve(e, 4000.0f, 2000.0f);
    gs_svf_set_cutoff(&coeffs->lowpass_coeffs, f);
    gs_svf_set_cutoff(&coeffs->bump_high_coeffs, f);
}

// The bump gains always add up to 6; tone moves weight from low to high.
inline void gs_cab_set_tone(gs_cab_coeffs* coeffs, float e) {
    float d = e * 1.5f;
    coeffs->gain_low_target = 3.0f - d;
    coeffs->gain_high_target = 3.0f + d;
}

inline void gs_cab_init(gs_cab_coeffs* coeffs) {
    *coeffs = gs_cab_coeffs{};
    gs_svf_init(&coeffs->lowpass_coeffs);
    gs_svf_init(&coeffs->highpass_coeffs);
    gs_svf_init(&coeffs->bump_low_coeffs);
    gs_svf_init(&coeffs->bump_high_coeffs);
    gs_one_pole_coeffs* smoothers[] = {&coeffs->gain_low_smoother, &coeffs->gain_high_smoother};
    for (gs_one_pole_coeffs* smoother : smoothers) {
        gs_one_pole_init(smoother);
        gs_one_pole_set_time_constant(smoother, 0.05f);
        gs_one_pole_set_snap_thresh(smoother, 0.0f);
    }
    gs_cab_set_cutoff_low(coeffs, 0.5f);
    gs_cab_set_cutoff_high(coeffs, 0.5f);
    gs_cab_set_tone(coeffs, 0.5f);
}

inline void gs_cab_set_sample_rate(gs_cab_coeffs* coeffs, float sample_rate) {
    gs_svf_set_sample_rate(&coeffs->lowpass_coeffs, sample_rate);
    gs_svf_set_sample_rate(&coeffs->highpass_coeffs, sample_rate);
    gs_svf_set_sample_rate(&coeffs->bump_low_coeffs, sample_rate);
    gs_svf_set_sample_rate(&coeffs->bump_high_coeffs, sample_rate);
    gs_one_pole_set_sample_rate(&coeffs->gain_low_smoother, sample_rate);
    gs_one_pole_set_sample_rate(&coeffs->gain_high_smoother, sample_rate);
}

// The gains start on their targets, so that a reset ends any glide at once.
inline void gs_cab_reset_coeffs(gs_cab_coeffs* coeffs) {
    gs_svf_reset_coeffs(&coeffs->lowpass_coeffs);
    gs_svf_reset_coeffs(&coeffs->highpass_coeffs);
    gs_svf_reset_coeffs(&coeffs->bump_low_coeffs);
    gs_svf_reset_coeffs(&coeffs->bump_high_coeffs);
    gs_one_pole_reset_coeffs(&coeffs->gain_low_smoother);
    gs_one_pole_reset_state(&coeffs->gain_low_smoother, &coeffs->gain_low, coeffs->gain_low_target);
    gs_one_pole_reset_coeffs(&coeffs->gain_high_smoother);
    gs_one_pole_reset_state(&coeffs->gain_high_smoother, &coeffs->gain_high, coeffs->gain_high_target);
}

inline void gs_cab_reset_state(const gs_cab_coeffs* coeffs, gs_cab_state* state) {
    gs_svf_reset_state(&coeffs->lowpass_coeffs, &state->lowpass_state);
    gs_svf_reset_state(&coeffs->highpass_coeffs, &state->highpass_state);
    gs_svf_reset_state(&coeffs->bump_low_coeffs, &state->bump_low_state);
    gs_svf_reset_state(&coeffs->bump_high_coeffs, &state->bump_high_state);
}

inline void gs_cab_update_coeffs_block(gs_cab_coeffs* coeffs) {
    gs_one_pole_update_coeffs_block(&coeffs->gain_low_smoother);
    gs_one_pole_update_coeffs_block(&coeffs->gain_high_smoother);
}

inline void gs_cab_update_coeffs(gs_cab_coeffs* coeffs) {
    gs_svf_update_coeffs(&coeffs->lowpass_coeffs);
    gs_svf_update_coeffs(&coeffs->highpass_coeffs);
    gs_svf_update_coeffs(&coeffs->bump_low_coeffs);
    gs_svf_update_coeffs(&coeffs->bump_high_coeffs);
    gs_one_pole_step(&coeffs->gain_low_smoother, &coeffs->gain_low, coeffs->gain_low_target);
    gs_one_pole_step(&coeffs->gain_high_smoother, &coeffs->gain_high, coeffs->gain_high_target);
}

// Every filter runs its full step, even where one output is used.
inline float gs_cab_step(const gs_cab_coeffs* coeffs, gs_cab_state* state, float x) {
    float lp, bp, hp;
    gs_svf_step(&coeffs->lowpass_coeffs, &state->lowpass_state, x, &lp, &bp, &hp);
    float l = lp;
    gs_svf_step(&coeffs->highpass_coeffs, &state->highpass_state, l, &lp, &bp, &hp);
    float h = hp;
    gs_svf_step(&coeffs->bump_low_coeffs, &state->bump_low_state, h, &lp, &bp, &hp);
    float b_low = bp;
    gs_svf_step(&coeffs->bump_high_coeffs, &state->bump_high_state, h, &lp, &bp, &hp);
    float b_high = bp;
    float y = coeffs->gain_low.prev_out * b_low;
    float yh = coeffs->gain_high.prev_out * b_high;
    y = y + yh;
    float direct = gs_cab_highpass_gain * h;
    return y + direct;
}

// In place is allowed: x[i] is read before y[i] is written.
inline void gs_cab_process(gs_cab_coeffs* coeffs, gs_cab_state* state, const float* x, float* y, std::size_t n) {
    gs_cab_update_coeffs_block(coeffs);
    for (std::size_t i = 0; i < n; i++) {
        gs_cab_update_coeffs(coeffs);
        y[i] = gs_cab_step(coeffs, state, x[i]);
    }
}

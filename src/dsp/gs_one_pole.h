// First-order low-pass used as a smoother: the output moves toward the input
// by a fixed fraction per sample.  One coefficient record may serve several
// smoothed values, each a single float of output memory.
#pragma once

#include <cstdint>

#include "dsp/gs_math.h"

inline constexpr std::uint32_t gs_one_pole_changed_cutoff = 1;
inline constexpr std::uint32_t gs_one_pole_changed_snap_thresh = 4;

// Above 10^9 / (2 pi) Hz the output follows the input at once.
inline constexpr float gs_one_pole_cutoff_max = 159154944.0f; // 0x4D17C830

struct gs_one_pole_coeffs {
    float rate_over_2pi;
    float coef;
    float snap_thresh_sq;
    float cutoff;
    float snap_thresh;
    std::uint32_t changed_flags;
};

struct gs_one_pole_state {
    float prev_out;
};

inline void gs_one_pole_init(gs_one_pole_coeffs* coeffs) {
    *coeffs = gs_one_pole_coeffs{};
    coeffs->changed_flags = 0xFFFFFFFFu;
}

inline void gs_one_pole_set_time_constant(gs_one_pole_coeffs* coeffs, float tau) {
    float r = gs_recipf(tau);
    coeffs->cutoff = gs_inv_two_pi * r;
    coeffs->changed_flags |= gs_one_pole_changed_cutoff;
}

inline void gs_one_pole_set_snap_thresh(gs_one_pole_coeffs* coeffs, float value) {
    coeffs->snap_thresh = value;
    coeffs->changed_flags |= gs_one_pole_changed_snap_thresh;
}

inline void gs_one_pole_set_sample_rate(gs_one_pole_coeffs* coeffs, float sample_rate) {
    coeffs->rate_over_2pi = gs_inv_two_pi * sample_rate;
}

// coef = 1 / (1 + 2 pi cutoff / rate), written as rate_over_2pi / (cutoff + rate_over_2pi).
// Strictly greater, so that a NaN cutoff keeps the formula.
inline float gs_one_pole_coef(const gs_one_pole_coeffs* coeffs, float cutoff) {
    if (cutoff > gs_one_pole_cutoff_max) return 0.0f;
    float sum = cutoff + coeffs->rate_over_2pi;
    float r = gs_recipf(sum);
    return r * coeffs->rate_over_2pi;
}

inline void gs_one_pole_reset_coeffs(gs_one_pole_coeffs* coeffs) {
    coeffs->coef = gs_one_pole_coef(coeffs, coeffs->cutoff);
    coeffs->snap_thresh_sq = coeffs->snap_thresh * coeffs->snap_thresh;
    coeffs->changed_flags = 0;
}

inline float gs_one_pole_reset_state(const gs_one_pole_coeffs*, gs_one_pole_state* state, float x0) {
    state->prev_out = x0;
    return x0;
}

inline void gs_one_pole_update_coeffs_block(gs_one_pole_coeffs* coeffs) {
    if (coeffs->changed_flags == 0) return;
    if (coeffs->changed_flags & gs_one_pole_changed_cutoff) coeffs->coef = gs_one_pole_coef(coeffs, coeffs->cutoff);
    if (coeffs->changed_flags & gs_one_pole_changed_snap_thresh)
        coeffs->snap_thresh_sq = coeffs->snap_thresh * coeffs->snap_thresh;
    coeffs->changed_flags = 0;
}

// y = (prev_out - x) * coef + x: difference, product, sum.
inline float gs_one_pole_glide(const gs_one_pole_coeffs* coeffs, float prev_out, float x) {
    float d = prev_out - x;
    float p = d * coeffs->coef;
    return p + x;
}

inline float gs_one_pole_step(const gs_one_pole_coeffs* coeffs, float* prev_out, float x) {
    float y = gs_one_pole_glide(coeffs, *prev_out, x);
    *prev_out = y;
    return y;
}

// Snapping lands the output exactly on the input, so that owners comparing
// the two can tell that the glide is over.  A NaN comparison is false.
inline float gs_one_pole_step_snap_rel(const gs_one_pole_coeffs* coeffs, float* prev_out, float x) {
    float y = gs_one_pole_glide(coeffs, *prev_out, x);
    float e = y - x;
    float e2 = e * e;
    float band = x * coeffs->snap_thresh_sq;
    band = band * x;
    if (e2 <= band) y = x;
    *prev_out = y;
    return y;
}

inline float gs_one_pole_step_snap_abs(const gs_one_pole_coeffs* coeffs, float* prev_out, float x) {
    float y = gs_one_pole_glide(coeffs, *prev_out, x);
    float e = y - x;
    float e2 = e * e;
    if (e2 <= coeffs->snap_thresh_sq) y = x;
    *prev_out = y;
    return y;
}

// The same steps on a stand-alone state record.
inline float gs_one_pole_step(const gs_one_pole_coeffs* coeffs, gs_one_pole_state* state, float x) {
    return gs_one_pole_step(coeffs, &state->prev_out, x);
}

inline float gs_one_pole_step_snap_rel(const gs_one_pole_coeffs* coeffs, gs_one_pole_state* state, float x) {
    return gs_one_pole_step_snap_rel(coeffs, &state->prev_out, x);
}

inline float gs_one_pole_step_snap_abs(const gs_one_pole_coeffs* coeffs, gs_one_pole_state* state, float x) {
    return gs_one_pole_step_snap_abs(coeffs, &state->prev_out, x);
}

// The cabinet's four filters packed in four lanes, one channel's or two
// channels' at once: the lane layout and the few lane moves that the
// packed filter steps make (gs_cab_packed_steps.h).
//
// A channel's four lanes hold, in this order, the high-pass, the low-pass,
// the high bump and the low bump, each on its own sample: at step t the
// low-pass takes sample t, the high-pass t-1 (its input, the low-pass's
// output, was made in the step before), both bumps t-2 (their input the
// high-pass's).  Two channels take lanes 0-3 and 4-7: one eight-lane vector
// with AVX2, else a pair of four-lane vectors.  The lanes of every channel
// take the same coefficients; every lane does gs_svf_step's operations in
// its order, so that its values are the scalar step's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/gs_cab.h"
#include "dsp/gs_lanes.h"
#include "dsp/gs_lanes8.h"

// Two four-lane vectors as one: each operation on both halves.
struct gs_f32x4x2 {
    gs_f32x4 lo, hi;
};
inline gs_f32x4x2 operator+(gs_f32x4x2 a, gs_f32x4x2 b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline gs_f32x4x2 operator-(gs_f32x4x2 a, gs_f32x4x2 b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline gs_f32x4x2 operator*(gs_f32x4x2 a, gs_f32x4x2 b) { return {a.lo * b.lo, a.hi * b.hi}; }

template <typename V> struct gs_cab_packed;

namespace gs_cab_packed_detail {
// {L[1], x, H[0], H[0]}: the low-pass takes the sample, the high-pass the
// low-pass's output of the step before, the bumps the high-pass's.  Two
// shuffles, the fewest on the chain from the low-pass's output to the
// high-pass's input.
inline gs_f32x4 inputs4(gs_f32x4 L, gs_f32x4 H, float x) {
    gs_f32x4 xs = __builtin_shufflevector(L, H, 1, 1, 4, 4);
    xs[1] = x;
    return xs;
}

// The cabinet's output of the sample that the bumps took: gs_cab_step's
// last operations, on the gains of that sample and the high-pass's output
// of the step before (`high_pass`).
inline float output4(float bump_low, float bump_high, float high_pass, float gain_low, float gain_high) {
    float out = gain_low * bump_low;
    float out_high = gain_high * bump_high;
    out = out + out_high;
    float direct = gs_cab_highpass_gain * high_pass;
    return out + direct;
}
} // namespace gs_cab_packed_detail

// One channel.
template <> struct gs_cab_packed<gs_f32x4> {
    using V = gs_f32x4;
    static constexpr std::size_t channels = 1;
    static V wide(gs_f32x4 v) { return v; }
    static V select(gs_u32x4 mask, V a, V b) { return gs_lanes4::select(mask, a, b); }
    static V join(const gs_f32x4* parts) { return parts[0]; }
    static gs_f32x4 part(V v, std::size_t) { return v; }
    static V inputs(V L, V H, const float* x) { return gs_cab_packed_detail::inputs4(L, H, x[0]); }
    static float output(V b, V h_before, std::size_t, float gain_low, float gain_high) {
        return gs_cab_packed_detail::output4(b[3], b[2], h_before[0], gain_low, gain_high);
    }
};

// Two channels in a pair of four-lane vectors.
template <> struct gs_cab_packed<gs_f32x4x2> {
    using V = gs_f32x4x2;
    static constexpr std::size_t channels = 2;
    static V wide(gs_f32x4 v) { return {v, v}; }
    static V select(gs_u32x4 mask, V a, V b) {
        return {gs_lanes4::select(mask, a.lo, b.lo), gs_lanes4::select(mask, a.hi, b.hi)};
    }
    static V join(const gs_f32x4* parts) { return {parts[0], parts[1]}; }
    static gs_f32x4 part(V v, std::size_t c) { return c ? v.hi : v.lo; }
    static V inputs(V L, V H, const float* x) {
        return {gs_cab_packed_detail::inputs4(L.lo, H.lo, x[0]), gs_cab_packed_detail::inputs4(L.hi, H.hi, x[1])};
    }
    static float output(V b, V h_before, std::size_t c, float gain_low, float gain_high) {
        gs_f32x4 bc = c ? b.hi : b.lo, hc = c ? h_before.hi : h_before.lo;
        return gs_cab_packed_detail::output4(bc[3], bc[2], hc[0], gain_low, gain_high);
    }
};

#if defined(__x86_64__) || defined(_M_X64)
// Two channels in the eight lanes of one vector: AVX2 only.
GS_AVX2_BEGIN
template <> struct gs_cab_packed<gs_f32x8> {
    using V = gs_f32x8;
    static constexpr std::size_t channels = 2;
    [[gnu::always_inline]] static V wide(gs_f32x4 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3); }
    [[gnu::always_inline]] static V select(gs_u32x4 mask, V a, V b) {
        gs_u32x8 m = __builtin_shufflevector(mask, mask, 0, 1, 2, 3, 0, 1, 2, 3);
        return gs_lanes8::select(m, a, b);
    }
    [[gnu::always_inline]] static V join(const gs_f32x4* parts) {
        return __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
    }
    [[gnu::always_inline]] static gs_f32x4 part(V v, std::size_t c) {
        return c ? __builtin_shufflevector(v, v, 4, 5, 6, 7) : __builtin_shufflevector(v, v, 0, 1, 2, 3);
    }
    [[gnu::always_inline]] static V inputs(V L, V H, const float* x) {
        V xs = __builtin_shufflevector(L, H, 1, 1, 8, 8, 5, 5, 12, 12);
        xs[1] = x[0];
        xs[5] = x[1];
        return xs;
    }
    [[gnu::always_inline]] static float output(V b, V h_before, std::size_t c, float gain_low, float gain_high) {
        std::size_t o = 4 * c;
        return gs_cab_packed_detail::output4(b[o + 3], b[o + 2], h_before[o], gain_low, gain_high);
    }
};
GS_AVX2_END
#endif

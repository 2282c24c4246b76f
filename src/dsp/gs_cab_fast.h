// The cabinet's block in a faster schedule with the same bits.
//
// gs_cab_process_fast equals the plain loop of gs_cab_process on in(x[i]):
// gs_cab_update_coeffs_block, then gs_cab_update_coeffs and gs_cab_step for
// each sample.  The bits are the same because every value is made by the
// same operations in the same order; only when and where they run differs:
//  - the four filters' records are copied into locals for the block, so
//    that the compiler keeps them in registers (the output buffer can no
//    longer alias them), and written back at its end;
//  - the low-pass and the high bump, and the high-pass and the low bump,
//    get the same settings from the setters, so their records are equal at
//    every sample (checked at the block start: if not, the plain loop
//    runs, as it does where a test has asked for it with
//    gs_cab_set_plain); the update is computed for one of each pair and
//    copied;
//  - while settled, gs_svf_update_coeffs writes nothing (its three
//    comparisons fail and nothing changes until the next block), so it is
//    left out;
//  - while gliding, the smoothing steps run ahead for a segment of samples
//    (each setting's glide is a prefix: on its target it stays there), and
//    the tangents and reciprocals of those samples, independent of each
//    other, run side by side in lanes (gs_cab_glide.h);
//  - and while Q stays (always, in the cabinet), those updates run a lane
//    group at a time, one or two groups ahead of the filters and inside
//    their loop, on eight lanes where the processor has AVX2, else on four
//    (gs_cab_glide_pipeline.h);
//  - and a silent block from a filter memory that is zero (after a reset)
//    or frozen (where flush-to-zero leaves it once the filters have rung
//    out) leaves the filters' steps out: the values are the plain ones
//    (gs_cab_silence.h), while the settings' updates run as above.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/gs_cab.h"
#include "dsp/gs_cab_glide.h"
#include "dsp/gs_cab_packed.h"
#include "dsp/gs_cpu.h"
#include "dsp/gs_lanes8.h"

namespace gs_cab_fast_detail {

inline void take(gs_svf_coeffs* c, const svf_track& t, std::size_t j) {
    c->cutoff_smoothed = t.cutoff_smoothed[j];
    c->gain_per_hz = t.gain_per_hz[j];
    c->integ_gain = t.integ_gain[j];
    c->feedback_sum = t.feedback_sum[j];
    c->hp_norm = t.hp_norm[j];
}

// The plain decision of gs_svf_update_coeffs: true when it would write nothing.
inline bool settled(const gs_svf_coeffs* c) {
    return c->cutoff == c->cutoff_smoothed && gs_svf_prewarp_target(c) == c->prewarp_smoothed && c->q == c->q_smoothed;
}

inline bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// memcmp's answer, word by word in lanes, without a call: the record has
// no padding.
inline bool same_record(const gs_svf_coeffs& a, const gs_svf_coeffs& b) {
    using words = std::array<std::uint32_t, sizeof(gs_svf_coeffs) / 4>;
    static_assert(sizeof(words) == sizeof(gs_svf_coeffs));
    words wa = std::bit_cast<words>(a), wb = std::bit_cast<words>(b);
    std::uint32_t differ = 0;
    for (std::size_t k = 0; k < wa.size(); k++)
        differ |= wa[k] ^ wb[k];
    return differ == 0;
}

// Settled filters whose states all hold the smoothed cutoff as their
// previous one: every sample's update then leaves everything as it is.
inline bool filters_settled(const gs_cab_coeffs* c, const gs_cab_state* s) {
    float high = c->lowpass_coeffs.cutoff_smoothed, low = c->highpass_coeffs.cutoff_smoothed;
    return settled(&c->lowpass_coeffs) && settled(&c->highpass_coeffs) &&
           same_bits(s->lowpass_state.cutoff_prev, high) && same_bits(s->bump_high_state.cutoff_prev, high) &&
           same_bits(s->highpass_state.cutoff_prev, low) && same_bits(s->bump_low_state.cutoff_prev, low);
}

inline void gains_step(gs_cab_coeffs* c) {
    gs_one_pole_step(&c->gain_low_smoother, &c->gain_low, c->gain_low_target);
    gs_one_pole_step(&c->gain_high_smoother, &c->gain_high, c->gain_high_target);
}

// Flattened: every call inside is inlined, so that the records copied into
// locals live in registers; a function of its own, so that the register
// allocation of its loop does not depend on the gliding code around it.
template <typename InputMap>
[[gnu::flatten, gnu::noinline]] inline void process_settled(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y,
                                                            std::size_t n, InputMap in) {
    gs_cab_coeffs lc = *c;
    gs_cab_state ls = *s;
    for (std::size_t i = 0; i < n; i++) {
        gains_step(&lc);
        y[i] = gs_cab_step(&lc, &ls, in(x[i]));
    }
    c->gain_low = lc.gain_low;
    c->gain_high = lc.gain_high;
    *s = ls;
}

template <typename InputMap>
[[gnu::flatten]] inline void process_gliding(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y, std::size_t n,
                                             InputMap in) {
    svf_track high, low;
    track(&c->lowpass_coeffs, &c->highpass_coeffs, &high, &low, n);
    gs_cab_coeffs lc = *c;
    gs_cab_state ls = *s;
    auto sample = [&](std::size_t i) {
        take(&lc.lowpass_coeffs, high, i);
        take(&lc.bump_high_coeffs, high, i);
        take(&lc.highpass_coeffs, low, i);
        take(&lc.bump_low_coeffs, low, i);
        gains_step(&lc);
        y[i] = gs_cab_step(&lc, &ls, in(x[i]));
    };
    if (n > 0) sample(0);
    for (std::size_t i = 1; i < n; i++) {
        // What the step before left in the states, read back from the
        // track rather than carried, which frees registers.
        ls.lowpass_state.cutoff_prev = high.cutoff_smoothed[i - 1];
        ls.bump_high_state.cutoff_prev = high.cutoff_smoothed[i - 1];
        ls.highpass_state.cutoff_prev = low.cutoff_smoothed[i - 1];
        ls.bump_low_state.cutoff_prev = low.cutoff_smoothed[i - 1];
        sample(i);
    }
    c->gain_low = lc.gain_low;
    c->gain_high = lc.gain_high;
    *s = ls;
    c->bump_high_coeffs = c->lowpass_coeffs;
    c->bump_low_coeffs = c->highpass_coeffs;
}

} // namespace gs_cab_fast_detail

// The pipeline on four lanes (SSE2 on x86-64, NEON on arm64), in the
// namespace of gs_cab_glide.h's lane steps on four lanes.  Each width's
// namespace adds to its lane operations the shuffles the pipeline packs
// with.
namespace gs_cab_glide4 {
inline lf from_quarters(const gs_f32x4* q) { return q[0]; }
// Lane i: sample i-s of the vector `cur`, from `prev` (the vector before
// it) where i < s.
template <int s> inline lf shift(lf prev, lf cur) {
    return __builtin_shufflevector(prev, cur, 4 - s, 5 - s, 6 - s, 7 - s);
}
// out[i] = {a[i], b[i], c[i], d[i]}.
inline void interleave(lf a, lf b, lf c, lf d, gs_f32x4* out) {
    lf ab_lo = __builtin_shufflevector(a, b, 0, 4, 1, 5), ab_hi = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    lf cd_lo = __builtin_shufflevector(c, d, 0, 4, 1, 5), cd_hi = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(ab_lo, cd_lo, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(ab_lo, cd_lo, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(ab_hi, cd_hi, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(ab_hi, cd_hi, 2, 3, 6, 7);
}
#include "dsp/gs_cab_packed_steps.h"
// After the packed steps, which it runs.
#include "dsp/gs_cab_glide_pipeline.h"
} // namespace gs_cab_glide4

#if defined(__x86_64__) || defined(_M_X64)
// The pipeline on eight lanes, every function compiled for AVX2 alone, and
// taken only where the processor has it (gs_cpu.h).
GS_AVX2_BEGIN
namespace gs_cab_glide8 {
using namespace gs_lanes8;
#include "dsp/gs_svf_lanes.h"
inline lf from_quarters(const gs_f32x4* q) { return __builtin_shufflevector(q[0], q[1], 0, 1, 2, 3, 4, 5, 6, 7); }
template <int s> inline lf shift(lf prev, lf cur) {
    return __builtin_shufflevector(prev, cur, 8 - s, 9 - s, 10 - s, 11 - s, 12 - s, 13 - s, 14 - s, 15 - s);
}
// out[i] = {a[i], b[i], c[i], d[i]}: four samples in each half, the halves
// stored apart.
inline void interleave(lf a, lf b, lf c, lf d, gs_f32x4* out) {
    lf ab_lo = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    lf ab_hi = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    lf cd_lo = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    lf cd_hi = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    lf q0 = __builtin_shufflevector(ab_lo, cd_lo, 0, 1, 8, 9, 4, 5, 12, 13);
    lf q1 = __builtin_shufflevector(ab_lo, cd_lo, 2, 3, 10, 11, 6, 7, 14, 15);
    lf q2 = __builtin_shufflevector(ab_hi, cd_hi, 0, 1, 8, 9, 4, 5, 12, 13);
    lf q3 = __builtin_shufflevector(ab_hi, cd_hi, 2, 3, 10, 11, 6, 7, 14, 15);
    out[0] = __builtin_shufflevector(q0, q0, 0, 1, 2, 3);
    out[1] = __builtin_shufflevector(q1, q1, 0, 1, 2, 3);
    out[2] = __builtin_shufflevector(q2, q2, 0, 1, 2, 3);
    out[3] = __builtin_shufflevector(q3, q3, 0, 1, 2, 3);
    out[4] = __builtin_shufflevector(q0, q0, 4, 5, 6, 7);
    out[5] = __builtin_shufflevector(q1, q1, 4, 5, 6, 7);
    out[6] = __builtin_shufflevector(q2, q2, 4, 5, 6, 7);
    out[7] = __builtin_shufflevector(q3, q3, 4, 5, 6, 7);
}
#include "dsp/gs_cab_packed_steps.h"
// After the packed steps, which it runs.
#include "dsp/gs_cab_glide_pipeline.h"
} // namespace gs_cab_glide8
GS_AVX2_END
#endif

// Whether every block takes the plain loop instead of the fast schedule:
// off unless a test turns it on with gs_cab_set_plain, so that a harness
// driving the plug-in through its entry points can hold the fast schedule
// to the plain loop.  An atomic with a constant initial value, as the lane
// width's choice (gs_cpu.h).
namespace gs_cab_fast_detail {
inline std::atomic<bool>& plain_chosen() {
    static std::atomic<bool> on{false};
    return on;
}
} // namespace gs_cab_fast_detail

inline bool gs_cab_use_plain() { return gs_cab_fast_detail::plain_chosen().load(std::memory_order_relaxed); }

inline void gs_cab_set_plain(bool on) { gs_cab_fast_detail::plain_chosen().store(on, std::memory_order_relaxed); }

struct gs_cab_input_as_is {
    float operator()(float x) const { return x; }
};

// After filters_settled and gains_step, which it uses.
#include "dsp/gs_cab_silence.h"

namespace gs_cab_fast_detail {
inline bool q_settled(const gs_cab_coeffs* c) {
    return c->lowpass_coeffs.q == c->lowpass_coeffs.q_smoothed && c->highpass_coeffs.q == c->highpass_coeffs.q_smoothed;
}

// Gliding samples from x[0] on, as many as glide; how many ran.
template <typename InputMap>
inline std::size_t gliding(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y, std::size_t n, InputMap in) {
    bool pairs_prev = same_bits(s->lowpass_state.cutoff_prev, s->bump_high_state.cutoff_prev) &&
                      same_bits(s->highpass_state.cutoff_prev, s->bump_low_state.cutoff_prev);
    if (!q_settled(c) || !pairs_prev) {
        std::size_t m = n < segment ? n : segment;
        process_gliding(c, s, x, y, m, in);
        return m;
    }
#if defined(__x86_64__) || defined(_M_X64)
    if (gs_cab_use_avx2()) return gs_cab_glide8::process_gliding(c, s, x, y, n, in);
#endif
    return gs_cab_glide4::process_gliding(c, s, x, y, n, in);
}
} // namespace gs_cab_fast_detail

// What gs_cab_process_fast tells of a block: its outputs all have the same
// bits (a silent block's), and the instance is at rest (the filters
// settled, the gains at rest, the memory cleared or frozen: a block of
// zeros like this one's gives the same output and leaves everything as it
// is, but for the signs of a cleared memory's zeros, which no later value
// depends on).
inline constexpr unsigned gs_cab_out_constant = 1;
inline constexpr unsigned gs_cab_out_at_rest = 2;

// Whether every sample's settings update leaves the records as they are:
// the pairs alike, the filters settled and the gains at rest.
inline bool gs_cab_settled(const gs_cab_coeffs* coeffs, const gs_cab_state* state) {
    using namespace gs_cab_fast_detail;
    return same_record(coeffs->lowpass_coeffs, coeffs->bump_high_coeffs) &&
           same_record(coeffs->highpass_coeffs, coeffs->bump_low_coeffs) && filters_settled(coeffs, state) &&
           gains_at_rest(coeffs);
}

// Whether a block's input is silent, and with zeros of which signs.
using gs_cab_input_kind = gs_cab_fast_detail::input_zeros;

inline gs_cab_input_kind gs_cab_input_of(const float* x, std::size_t n) {
    return n > 0 ? gs_cab_fast_detail::input_kind(x, n) : gs_cab_input_kind::sound;
}

namespace gs_cab_fast_detail {
// The silent paths on settled filters: the rest of the block from x[0] on
// done, and what the result tells of it; or false, nothing written.  Where
// that rest is at rest, `rest` (if given) keeps what it proved.
inline bool silent_settled(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y, std::size_t n,
                           input_zeros zeros, unsigned* said, gs_cab_rest* rest) {
    constexpr std::uint32_t every_zero = 1u << static_cast<unsigned>(input_zeros::positive) |
                                         1u << static_cast<unsigned>(input_zeros::negative) |
                                         1u << static_cast<unsigned>(input_zeros::mixed);
    if (state_quiet(s)) {
        bool constant = true;
        std::uint32_t last_sign = sign_bit_of(x[n - 1]); // before y is written
        if (!quiet_settled(c, s, x, y, n, &constant)) return false;
        *said = constant ? gs_cab_out_constant | (gains_at_rest(c) ? gs_cab_out_at_rest : 0) : 0;
        // The memory after it depends on the last sample's sign alone.
        if (rest && (*said & gs_cab_out_at_rest)) rest_keep(rest, c, s, y[0], every_zero, last_sign);
        return true;
    }
    if (!gains_at_rest(c) || !frozen_settled(c, s, y, n, zeros)) return false;
    *said = gs_cab_out_constant | gs_cab_out_at_rest;
    // Mixed zeros proved both signs' steps.
    if (rest) rest_keep(rest, c, s, y[0], zeros == input_zeros::mixed ? every_zero : zero_kind_bit(zeros), 3u);
    return true;
}
} // namespace gs_cab_fast_detail

// In place is allowed: x[i] is read before y[i] is written.  A silent block
// (`input`, as gs_cab_input_of finds it) on settled filters whose memory is
// quiet or frozen (gs_cab_silence.h) runs without the filters' steps, and
// so does a glide over silence from a quiet memory; the result says what
// such a block was (0 for any other block).  Where a silent block leaves
// the instance at rest, `rest` (if given) keeps what it proved, for
// gs_cab_rest_repeat.
template <typename InputMap = gs_cab_input_as_is>
inline unsigned gs_cab_process_fast_of(gs_cab_coeffs* coeffs, gs_cab_state* state, const float* x, float* y,
                                       std::size_t n, gs_cab_input_kind input, InputMap in = {},
                                       gs_cab_rest* rest = nullptr) {
    using namespace gs_cab_fast_detail;
    gs_cab_update_coeffs_block(coeffs);
    bool pairs = same_record(coeffs->lowpass_coeffs, coeffs->bump_high_coeffs) &&
                 same_record(coeffs->highpass_coeffs, coeffs->bump_low_coeffs);
    if (!pairs || gs_cab_use_plain()) {
        for (std::size_t i = 0; i < n; i++) {
            gs_cab_update_coeffs(coeffs);
            y[i] = gs_cab_step(coeffs, state, in(x[i]));
        }
        return 0;
    }
    std::size_t i = 0;
    while (i < n) {
        if (filters_settled(coeffs, state)) {
            // Silent to its end: a glide that ended inside the block leaves
            // the rest to the silent paths, but tells nothing of the block.
            unsigned said = 0;
            if (input != input_zeros::sound && silent_settled(coeffs, state, x + i, y + i, n - i, input, &said, rest))
                return i == 0 ? said : 0;
            process_settled(coeffs, state, x + i, y + i, n - i, in);
            break;
        }
        if (input != input_zeros::sound && state_quiet(state)) {
            std::size_t m = quiet_gliding(coeffs, state, x + i, y + i, n - i);
            if (m > 0) {
                i += m;
                continue;
            }
        }
        i += gliding(coeffs, state, x + i, y + i, n - i, in);
    }
    return 0;
}

// A silent block (`input`) that repeats the block at rest `rest` kept:
// records equal to the kept ones, zeros of a kind it proved.  Its output
// filled, the records left as they are (as that block would leave them),
// and true; else false, nothing written.  The plain loop, where a test
// has chosen it, takes every block.
inline bool gs_cab_rest_repeat(const gs_cab_rest* rest, const gs_cab_coeffs* coeffs, const gs_cab_state* state,
                               const float* x, float* y, std::size_t n, gs_cab_input_kind input) {
    return input != gs_cab_input_kind::sound && !gs_cab_use_plain() &&
           gs_cab_fast_detail::rest_repeat(rest, coeffs, state, x, y, n, input);
}

// gs_cab_process_fast_of on the block's own input kind.
template <typename InputMap = gs_cab_input_as_is>
inline unsigned gs_cab_process_fast(gs_cab_coeffs* coeffs, gs_cab_state* state, const float* x, float* y, std::size_t n,
                                    InputMap in = {}) {
    return gs_cab_process_fast_of(coeffs, state, x, y, n, gs_cab_input_of(x, n), in);
}

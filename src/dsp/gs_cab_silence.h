// The cabinet's block when its input is silent and its filter memory has
// rung out: the same bits as the plain loop without the filters' steps.
//
// The filter memory is quiet when every low-pass and band-pass memory of
// the four filters is exactly +0 and every high-pass memory is a zero of
// either sign.  From a quiet memory, a filter step on an input zero (of
// either sign), with a finite previous-cutoff gain kz and finite
// coefficients, gives exactly:
//  - s1 = kz hp_prev + bp_prev and s2 = kz bp_prev + lp_prev: a zero plus
//    +0, which is +0 whatever the signs of kz and hp_prev;
//  - h = ((x - fs s1) - s2) hp_norm: a zero whose sign the coefficients
//    and x decide, made below by the same operations;
//  - b = g h + s1 and l = g b + s2: a zero plus +0, so +0;
// and so the memory stays quiet.  The low-pass's output is +0, so the
// high-pass works on +0; both bumps' band-pass outputs are +0, and the
// cabinet's output (gain_low b_low + gain_high b_high) + 0.45 h is made
// from those zeros by the plain operations (NaN gains give the plain
// NaN).  Only the high-pass memories' signs change, and those the block's
// last sample decides.  (The memory is quiet after a reset; after sound,
// see frozen_settled.)  Without flush-to-zero nothing differs: no value
// here is subnormal.  A coefficient that is not finite (inf times zero is
// NaN) takes the plain loop.
//
// Settled filters take these paths with their updates writing nothing,
// the gains stepping every sample unless a step leaves them as they are.
// A glide from a quiet memory (quiet_gliding) takes them too, as long as
// every value the steps read is finite: the memory stays quiet under any
// such coefficients, so only the settings' updates run, and each sample's
// output is quiet_out's with that sample's gains and high-pass
// coefficients.  A frozen memory under a glide runs the filters: whether
// a step leaves it as it is depends on that sample's coefficients, which
// tell whether each product lands below the smallest normal float, and
// finding that out is the step itself.  Nor does the frozen memory become
// the quiet one: after sound, flush-to-zero leaves some filter's memory at
// values near the smallest normal float, at every rate and setting, and a
// glide over the silence keeps it there.
//
// A block at rest proves what the next silent block on the same records
// gives; gs_cab_rest keeps that proof, so that such a block compares the
// records with it and fills its output, without a step (rest_repeat).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/gs_cab.h"
#include "dsp/gs_lanes.h"

// What the last block at rest proved: from records equal to `coeffs` and
// `state` word for word, a silent block whose zeros are of a kind in
// `kinds` (bit 1 << input_zeros) and whose last sample has a sign in
// `last_signs` (bit 0: +0, bit 1: -0) gives `out` at every sample and
// leaves the records as they are.  Only the records decide a block's
// values, so a proof with any other records is never used; all zeros
// (kinds 0) holds none.
struct gs_cab_rest {
    gs_cab_coeffs coeffs;
    gs_cab_state state;
    std::uint32_t out;
    std::uint32_t kinds;
    std::uint32_t last_signs;
};

namespace gs_cab_fast_detail {

inline std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

inline bool finite(float v) { return (bits_of(v) & 0x7F800000u) != 0x7F800000u; }

// Every low-pass and band-pass memory +0, every high-pass memory a zero.
inline bool state_quiet(const gs_cab_state* s) {
    const gs_svf_state* f[] = {&s->lowpass_state, &s->highpass_state, &s->bump_low_state, &s->bump_high_state};
    std::uint32_t w = 0;
    for (const gs_svf_state* v : f)
        w |= bits_of(v->lp_prev) | bits_of(v->bp_prev) | (bits_of(v->hp_prev) & 0x7FFFFFFFu);
    return w == 0;
}

// What a block's input is: sound (some sample not a zero), or zeros that
// are all +0, all -0, or of both signs.
enum class input_zeros { sound, positive, negative, mixed };

// Four lanes at a time; the first group alone first, so that sound is told
// at once; then four groups at a time into four pairs of accumulators, so
// that the loop carries no chain of its own.
inline input_zeros input_kind(const float* x, std::size_t n) {
    std::size_t whole = n - n % gs_lanes4::width, i = 0;
    gs_u32x4 any = gs_lanes4::splat_u(0), all = gs_lanes4::splat_u(0xFFFFFFFFu);
    if (whole > 0) {
        any = all = gs_lanes4::bits(gs_lanes4::load(x));
        if (((any[0] | any[1] | any[2] | any[3]) & 0x7FFFFFFFu) != 0) return input_zeros::sound;
        i = gs_lanes4::width;
    }
    gs_u32x4 any1 = any, any2 = any, any3 = any, all1 = all, all2 = all, all3 = all;
    for (; i + 4 * gs_lanes4::width <= whole; i += 4 * gs_lanes4::width) {
        gs_u32x4 b0 = gs_lanes4::bits(gs_lanes4::load(x + i)),
                 b1 = gs_lanes4::bits(gs_lanes4::load(x + i + gs_lanes4::width));
        gs_u32x4 b2 = gs_lanes4::bits(gs_lanes4::load(x + i + 2 * gs_lanes4::width)),
                 b3 = gs_lanes4::bits(gs_lanes4::load(x + i + 3 * gs_lanes4::width));
        any |= b0;
        all &= b0;
        any1 |= b1;
        all1 &= b1;
        any2 |= b2;
        all2 &= b2;
        any3 |= b3;
        all3 &= b3;
    }
    for (; i < whole; i += gs_lanes4::width) {
        gs_u32x4 b = gs_lanes4::bits(gs_lanes4::load(x + i));
        any |= b;
        all &= b;
    }
    any = (any | any1) | (any2 | any3);
    all = (all & all1) & (all2 & all3);
    std::uint32_t a = any[0] | any[1] | any[2] | any[3], e = all[0] & all[1] & all[2] & all[3];
    for (i = whole; i < n; i++) {
        a |= bits_of(x[i]);
        e &= bits_of(x[i]);
    }
    if ((a & 0x7FFFFFFFu) != 0) return input_zeros::sound;
    return a == 0 ? input_zeros::positive : e == 0x80000000u ? input_zeros::negative : input_zeros::mixed;
}

// The values a quiet filter's step reads, all finite: kz (from the
// previous cutoff), fs, hp_norm and g.
inline bool step_finite(float cutoff_prev, float gain_per_hz, float feedback_sum, float hp_norm, float integ_gain) {
    float kz = cutoff_prev * gain_per_hz;
    return finite(kz) && finite(feedback_sum) && finite(hp_norm) && finite(integ_gain);
}

// A quiet filter's high-pass output for the input zero x: the plain step's
// operations with s1 and s2 at +0.
inline float quiet_hp(float x, float feedback_sum, float hp_norm) {
    float h = feedback_sum * 0.0f;
    h = x - h;
    h = h - 0.0f;
    return h * hp_norm;
}

// The cabinet's output from quiet filters: the band-pass outputs are +0,
// the high-pass output that of the high-pass filter on +0.
inline float quiet_out(float gain_low, float gain_high, float hp_feedback_sum, float hp_hp_norm) {
    float h = quiet_hp(0.0f, hp_feedback_sum, hp_hp_norm);
    float y = gain_low * 0.0f;
    float yh = gain_high * 0.0f;
    y = y + yh;
    float direct = gs_cab_highpass_gain * h;
    return y + direct;
}

// The memory after the block's last sample x_last, given the coefficients
// of that sample (hp: the high-pass and low bump, lp: the low-pass and high
// bump) and the smoothed cutoffs it leaves as the previous ones.
inline void quiet_finish(gs_cab_state* s, float x_last, float lp_fs, float lp_norm, float hp_fs, float hp_norm,
                         float high_cutoff, float low_cutoff) {
    float h = quiet_hp(0.0f, hp_fs, hp_norm);
    s->lowpass_state.hp_prev = quiet_hp(x_last, lp_fs, lp_norm);
    s->highpass_state.hp_prev = h;
    s->bump_low_state.hp_prev = quiet_hp(h, hp_fs, hp_norm);
    s->bump_high_state.hp_prev = quiet_hp(h, lp_fs, lp_norm);
    s->lowpass_state.cutoff_prev = high_cutoff;
    s->bump_high_state.cutoff_prev = high_cutoff;
    s->highpass_state.cutoff_prev = low_cutoff;
    s->bump_low_state.cutoff_prev = low_cutoff;
}

// y[0..n) = v, four lanes at a time, four groups to a step.
inline void fill(float* y, std::size_t n, float v) {
    std::size_t whole = n - n % gs_lanes4::width, i = 0;
    gs_f32x4 vv = gs_lanes4::splat(v);
    for (; i + 4 * gs_lanes4::width <= whole; i += 4 * gs_lanes4::width) {
        gs_lanes4::store(y + i, vv);
        gs_lanes4::store(y + i + gs_lanes4::width, vv);
        gs_lanes4::store(y + i + 2 * gs_lanes4::width, vv);
        gs_lanes4::store(y + i + 3 * gs_lanes4::width, vv);
    }
    for (; i < whole; i += gs_lanes4::width)
        gs_lanes4::store(y + i, vv);
    for (i = whole; i < n; i++)
        y[i] = v;
}

// Whether a gain's step leaves it as it is (and so every step after it).
inline bool gain_at_rest(const gs_one_pole_coeffs* sm, const gs_one_pole_state* g, float target) {
    return bits_of(gs_one_pole_glide(sm, g->prev_out, target)) == bits_of(g->prev_out);
}

inline bool gains_at_rest(const gs_cab_coeffs* c) {
    return gain_at_rest(&c->gain_low_smoother, &c->gain_low, c->gain_low_target) &&
           gain_at_rest(&c->gain_high_smoother, &c->gain_high, c->gain_high_target);
}

// Settled filters (filters_settled) from a quiet memory on a silent input:
// false, and nothing changed, where a coefficient is not finite.  Else the
// block is done; `constant` says whether every output has the same bits.
inline bool quiet_settled(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y, std::size_t n, bool* constant) {
    const gs_svf_coeffs &lp = c->lowpass_coeffs, &hp = c->highpass_coeffs;
    if (!step_finite(lp.cutoff_smoothed, lp.gain_per_hz, lp.feedback_sum, lp.hp_norm, lp.integ_gain) ||
        !step_finite(hp.cutoff_smoothed, hp.gain_per_hz, hp.feedback_sum, hp.hp_norm, hp.integ_gain))
        return false;
    float x_last = x[n - 1]; // before y is written: in place is allowed
    if (gains_at_rest(c)) {
        fill(y, n, quiet_out(c->gain_low.prev_out, c->gain_high.prev_out, hp.feedback_sum, hp.hp_norm));
    } else {
        std::uint32_t differ = 0, first = 0;
        for (std::size_t i = 0; i < n; i++) {
            gains_step(c);
            y[i] = quiet_out(c->gain_low.prev_out, c->gain_high.prev_out, hp.feedback_sum, hp.hp_norm);
            if (i == 0) first = bits_of(y[0]);
            differ |= bits_of(y[i]) ^ first;
        }
        *constant = *constant && differ == 0;
    }
    quiet_finish(s, x_last, lp.feedback_sum, lp.hp_norm, hp.feedback_sum, hp.hp_norm, lp.cutoff_smoothed,
                 hp.cutoff_smoothed);
    return true;
}

// The memory that flush-to-zero leaves once the filters have rung out is
// seldom zero: where every change a step would make is a product below the
// smallest normal float, flushed to zero, the step leaves the memory as it
// is, and the output is one tiny value for ever.  Settled filters (with
// filters_settled) and gains at rest (gains_at_rest) on a silent input:
// when one plain step on a copy, for each sign of zero in the input,
// leaves the memory as it is with the same output, every sample of the
// block does; the block is that output.  False, and nothing written,
// otherwise.
inline bool frozen_settled(const gs_cab_coeffs* c, const gs_cab_state* s, float* y, std::size_t n, input_zeros zeros) {
    using words = std::array<std::uint32_t, sizeof(gs_cab_state) / 4>;
    static_assert(sizeof(words) == sizeof(gs_cab_state));
    words before = std::bit_cast<words>(*s);
    gs_cab_state a = *s, b = *s;
    float ya = gs_cab_step(c, &a, zeros == input_zeros::negative ? -0.0f : 0.0f);
    float yb = zeros == input_zeros::mixed ? gs_cab_step(c, &b, -0.0f) : ya;
    words wa = std::bit_cast<words>(a), wb = std::bit_cast<words>(b);
    std::uint32_t differ = bits_of(ya) ^ bits_of(yb);
    for (std::size_t k = 0; k < before.size(); k++)
        differ |= (wa[k] ^ before[k]) | (wb[k] ^ before[k]);
    if (differ != 0) return false;
    fill(y, n, ya);
    return true;
}

} // namespace gs_cab_fast_detail

namespace gs_cab_fast_detail {

// The lanes where the words of two records differ, in four lanes: the
// records hold no padding.
template <typename Record> inline gs_u32x4 words_differ(const Record& a, const Record& b) {
    static_assert(sizeof(Record) % sizeof(gs_u32x4) == 0);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(&b);
    gs_u32x4 differ = gs_lanes4::splat_u(0);
    for (std::size_t k = 0; k < sizeof(Record); k += sizeof(gs_u32x4)) {
        gs_u32x4 wa, wb;
        std::memcpy(&wa, pa + k, sizeof wa);
        std::memcpy(&wb, pb + k, sizeof wb);
        differ |= wa ^ wb;
    }
    return differ;
}

static_assert(sizeof(gs_cab_coeffs) % sizeof(gs_u32x4) == 0 && sizeof(gs_cab_state) % sizeof(gs_u32x4) == 0);

inline std::uint32_t zero_kind_bit(input_zeros zeros) { return 1u << static_cast<unsigned>(zeros); }

inline std::uint32_t sign_bit_of(float x) { return 1u << (bits_of(x) >> 31); }

// The records after a block at rest, and what it proved of them.
inline void rest_keep(gs_cab_rest* r, const gs_cab_coeffs* c, const gs_cab_state* s, float out, std::uint32_t kinds,
                      std::uint32_t last_signs) {
    r->coeffs = *c;
    r->state = *s;
    r->out = bits_of(out);
    r->kinds = kinds;
    r->last_signs = last_signs;
}

// A silent block (n > 0) that the kept proof covers: its output filled and
// true; else false, nothing written.  The cheapest tests first: the
// input's kind and last sign, then the records word for word.
inline bool rest_repeat(const gs_cab_rest* r, const gs_cab_coeffs* c, const gs_cab_state* s, const float* x, float* y,
                        std::size_t n, input_zeros zeros) {
    if ((r->kinds & zero_kind_bit(zeros)) == 0 || (r->last_signs & sign_bit_of(x[n - 1])) == 0) return false;
    gs_u32x4 d = words_differ(r->state, *s) | words_differ(r->coeffs, *c);
    if ((d[0] | d[1] | d[2] | d[3]) != 0) return false;
    fill(y, n, std::bit_cast<float>(r->out));
    return true;
}

} // namespace gs_cab_fast_detail

// The glide over silence from a quiet memory in lanes: four (SSE2 on
// x86-64, NEON on arm64), or eight where the processor has AVX2, as the
// gliding pipeline chooses.
namespace gs_cab_glide4 {
#include "dsp/gs_cab_quiet_glide.h"
} // namespace gs_cab_glide4

#if defined(__x86_64__) || defined(_M_X64)
GS_AVX2_BEGIN
namespace gs_cab_glide8 {
#include "dsp/gs_cab_quiet_glide.h"
} // namespace gs_cab_glide8
GS_AVX2_END
#endif

namespace gs_cab_fast_detail {

// A glide on a silent input from a quiet memory: up to a segment of
// samples from x[0], the settings' updates as track makes them (Q
// settled), the gains' steps, and each output quiet_out's with that
// sample's gains and high-pass coefficients; the memory after the last
// sample as quiet_finish leaves it.  The number of samples done; 0, and
// nothing changed, where Q moves or a value the filters' steps read is not
// finite (the filters then run).
inline std::size_t quiet_gliding(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y, std::size_t n) {
#if defined(__x86_64__) || defined(_M_X64)
    if (gs_cab_use_avx2()) return gs_cab_glide8::quiet_glide_run(c, s, x, y, n);
#endif
    return gs_cab_glide4::quiet_glide_run(c, s, x, y, n);
}

} // namespace gs_cab_fast_detail

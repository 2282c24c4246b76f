// Two channels through the cabinet on one settings record: a stereo track,
// each channel its own filter memory, both on the same coefficients.
//
// gs_cab_process_pair equals gs_cab_process_fast_of run on each channel
// alone, each from its own copy of the record as it was before the block
// (the record's updates depend on the record alone, never on the samples,
// so both copies end alike and one record serves both).  Its faster
// schedules make the coefficients once for both channels and run the two
// channels' packed filters side by side (gs_cab_packed.h): in the eight
// lanes of one vector where the processor has AVX2, else in two vectors of
// four; settled (process_settled_packed) and gliding (the pipeline of
// gs_cab_glide_pipeline.h), each lane with gs_svf_step's operations in its
// order, so that each channel has its own block's bits.  The filters'
// chain, not their width, sets the cost, so the second channel comes
// nearly free.  Any block that could take a silent path on one channel, or
// whose two memories do not hold the same previous cutoffs, runs channel
// by channel.
#pragma once

#include <cstddef>

#include "dsp/gs_cab.h"
#include "dsp/gs_cab_fast.h"

namespace gs_cab_fast_detail {

// Whether the two memories stand where one record's updates leave both:
// the same previous cutoff in each filter.
inline bool same_cutoffs_prev(const gs_cab_state* a, const gs_cab_state* b) {
    return same_bits(a->lowpass_state.cutoff_prev, b->lowpass_state.cutoff_prev) &&
           same_bits(a->highpass_state.cutoff_prev, b->highpass_state.cutoff_prev) &&
           same_bits(a->bump_low_state.cutoff_prev, b->bump_low_state.cutoff_prev) &&
           same_bits(a->bump_high_state.cutoff_prev, b->bump_high_state.cutoff_prev);
}

// gliding (gs_cab_fast.h) for both channels: the pipeline with both
// channels' filters, or where it does not apply, channel by channel.
template <typename InputMap>
inline std::size_t gliding_pair(gs_cab_coeffs* c, gs_cab_state* const* s, const float* const* x, float* const* y,
                                std::size_t n, InputMap in) {
    bool pairs_prev = same_bits(s[0]->lowpass_state.cutoff_prev, s[0]->bump_high_state.cutoff_prev) &&
                      same_bits(s[0]->highpass_state.cutoff_prev, s[0]->bump_low_state.cutoff_prev);
    if (!q_settled(c) || !pairs_prev) {
        std::size_t m = n < segment ? n : segment;
        gs_cab_coeffs second = *c;
        if (x[1] == y[0]) process_gliding(&second, s[1], x[1], y[1], m, in);
        process_gliding(c, s[0], x[0], y[0], m, in);
        if (x[1] != y[0]) process_gliding(&second, s[1], x[1], y[1], m, in);
        return m;
    }
#if defined(__x86_64__) || defined(_M_X64)
    if (gs_cab_use_avx2()) return gs_cab_glide8::process_gliding_packed<gs_f32x8>(c, s, x, y, n, in);
#endif
    return gs_cab_glide4::process_gliding_packed<gs_f32x4x2>(c, s, x, y, n, in);
}

} // namespace gs_cab_fast_detail

// Channel c of the block (x[c] into y[c], with its memory *states[c] and
// its input kind inputs[c], as gs_cab_input_of finds it) as
// gs_cab_process_fast_of gives it from the record as it is now, with the
// kept rest rests[c] where `rests` is given (gs_cab_rest_repeat first); the
// record ends as that leaves it.  said[c] is that call's result.  In place
// is allowed, and a right input that is the left output: every sample's
// inputs are read before its outputs are written.
template <typename InputMap = gs_cab_input_as_is>
inline void gs_cab_process_pair(gs_cab_coeffs* coeffs, gs_cab_state* const states[2], const float* const x[2],
                                float* const y[2], std::size_t n, const gs_cab_input_kind inputs[2], unsigned said[2],
                                InputMap in = {}, gs_cab_rest* const* rests = nullptr) {
    using namespace gs_cab_fast_detail;
    // The block update leaves the filters' records as they are.
    bool pairs = same_record(coeffs->lowpass_coeffs, coeffs->bump_high_coeffs) &&
                 same_record(coeffs->highpass_coeffs, coeffs->bump_low_coeffs);
    bool joint = pairs && inputs[0] == gs_cab_input_kind::sound && inputs[1] == gs_cab_input_kind::sound &&
                 same_cutoffs_prev(states[0], states[1]) && !gs_cab_use_plain();
    if (!joint) {
        gs_cab_coeffs second = *coeffs;
        gs_cab_coeffs* record[2] = {coeffs, &second};
        auto channel = [&](std::size_t c) {
            gs_cab_rest* rest = rests ? rests[c] : nullptr;
            if (rest && gs_cab_rest_repeat(rest, record[c], states[c], x[c], y[c], n, inputs[c]))
                said[c] = gs_cab_out_constant | gs_cab_out_at_rest;
            else
                said[c] = gs_cab_process_fast_of(record[c], states[c], x[c], y[c], n, inputs[c], in, rest);
        };
        // The right channel first where its input is the left one's output.
        bool rightFirst = x[1] == y[0];
        channel(rightFirst ? 1 : 0);
        channel(rightFirst ? 0 : 1);
        return;
    }
    said[0] = said[1] = 0;
    gs_cab_update_coeffs_block(coeffs);
    std::size_t i = 0;
    while (i < n) {
        const float* const xi[2] = {x[0] + i, x[1] + i};
        float* const yi[2] = {y[0] + i, y[1] + i};
        if (filters_settled(coeffs, states[0])) {
#if defined(__x86_64__) || defined(_M_X64)
            if (gs_cab_use_avx2())
                return gs_cab_glide8::process_settled_packed<gs_f32x8>(coeffs, states, xi, yi, n - i, in);
#endif
            return gs_cab_glide4::process_settled_packed<gs_f32x4x2>(coeffs, states, xi, yi, n - i, in);
        }
        i += gliding_pair(coeffs, states, xi, yi, n - i, in);
    }
}

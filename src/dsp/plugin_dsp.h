// The plug-in's DSP instance: turns parameter rows with plain percent values
// into cabinet controls, and channel arrays into the cabinet's one buffer.
#pragma once

#include <array>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "dsp/gs_cab.h"
#include "dsp/gs_cab_fast.h"
#include "dsp/gs_cab_pair.h"

// cabRest: what the last silent block at rest proved of the records as it
// left them (gs_cab_rest), so that the next one on the same records needs
// no filter step; none after pluginDspInit.  A plain record, which its
// owners may clear and compare byte for byte.
struct pluginDsp {
    gs_cab_coeffs cabCoeffs;
    gs_cab_state cabState;
    gs_cab_rest cabRest;
};

inline void pluginDspInit(pluginDsp* dsp) {
    gs_cab_init(&dsp->cabCoeffs);
    dsp->cabRest = gs_cab_rest{};
}

// Whether the filters can work at `rate`: from 1 Hz to the largest float.
// Any other (below 1 Hz, where the tiniest rates make every sample NaN, 0,
// negative, NaN, infinite, or beyond the largest float) is refused.
inline bool pluginDspRateWorks(double rate) { return rate >= 1.0 && rate <= FLT_MAX; }

inline void pluginDspSetSampleRate(pluginDsp* dsp, float sampleRate) {
    gs_cab_set_sample_rate(&dsp->cabCoeffs, sampleRate);
}

inline void pluginDspReset(pluginDsp* dsp) {
    gs_cab_reset_coeffs(&dsp->cabCoeffs);
    gs_cab_reset_state(&dsp->cabCoeffs, &dsp->cabState);
}

// `index` is the parameter row's index field; `value` is in percent.  A
// multiplication by 0.01 rather than a division, so that 50 % is 0.5 exactly.
inline void pluginDspSetParameter(pluginDsp* dsp, std::size_t index, float value) {
    float e = value * 0.01f;
    switch (index) {
    case 0:
        gs_cab_set_cutoff_low(&dsp->cabCoeffs, e);
        break;
    case 1:
        gs_cab_set_cutoff_high(&dsp->cabCoeffs, e);
        break;
    case 2:
        gs_cab_set_tone(&dsp->cabCoeffs, e);
        break;
    default:
        break;
    }
}

// A NaN or an infinity from upstream counts as silence for the filters;
// every finite sample passes as it is.
inline float pluginDspFiniteOrZero(float x) {
    return (std::bit_cast<std::uint32_t>(x) & 0x7F800000u) != 0x7F800000u ? x : 0.0f;
}

// Enormous finite input can overflow the filter memory, and from there on
// every sample would be NaN: a memory that is no longer finite starts again
// from silence before the next block.
inline void pluginDspGuardState(pluginDsp* dsp) {
    auto words = std::bit_cast<std::array<std::uint32_t, sizeof(gs_cab_state) / 4>>(dsp->cabState);
    // No early exit: the words are checked side by side in lanes.
    std::uint32_t nonfinite = 0;
    for (std::uint32_t w : words)
        nonfinite |= (w & 0x7F800000u) == 0x7F800000u;
    if (nonfinite) gs_cab_reset_state(&dsp->cabCoeffs, &dsp->cabState);
}

// The cabinet's plain per-sample operations (gs_cab_process) on the guarded
// input.  Mono: only the first channel of each array is used; in place is
// allowed.
inline void pluginDspProcessPlain(pluginDsp* dsp, const float* const* inputs, float* const* outputs, std::size_t n) {
    pluginDspGuardState(dsp);
    const float* x = inputs[0];
    float* y = outputs[0];
    gs_cab_update_coeffs_block(&dsp->cabCoeffs);
    for (std::size_t i = 0; i < n; i++) {
        gs_cab_update_coeffs(&dsp->cabCoeffs);
        y[i] = gs_cab_step(&dsp->cabCoeffs, &dsp->cabState, pluginDspFiniteOrZero(x[i]));
    }
}

struct pluginDspInputGuard {
    float operator()(float x) const { return pluginDspFiniteOrZero(x); }
};

// Whether every sample of the block is finite, four lanes at a time; the
// lanes read whole groups only, never past the buffer.
inline bool pluginDspAllFinite(const float* x, std::size_t n) {
    gs_u32x4 exponents = gs_lanes4::splat_u(0);
    std::size_t i = 0;
    for (; i + gs_lanes4::width <= n; i += gs_lanes4::width) {
        gs_u32x4 e = gs_lanes4::bits(gs_lanes4::load(x + i)) & 0x7F800000u;
        exponents |= std::bit_cast<gs_u32x4>(e == 0x7F800000u);
    }
    bool finite = (exponents[0] | exponents[1] | exponents[2] | exponents[3]) == 0;
    for (; i < n; i++)
        finite = finite && (std::bit_cast<std::uint32_t>(x[i]) & 0x7F800000u) != 0x7F800000u;
    return finite;
}

// pluginDspProcessPlain in the cabinet's fast schedule: the same bits.  A
// block of finite samples, the usual one, runs without the per-sample check;
// a silent one whose filters have rung out without the filters.  The result
// holds gs_cab_out_constant (every output of the block has the same bits)
// and gs_cab_out_at_rest (the next silent block gives the same output and
// changes nothing that counts).  A silent block on the records that the
// last block at rest left, and of a kind it proved, repeats that block: the
// guard would pass them (that block's memory was finite), and nothing else
// runs but the comparison and the fill.
inline unsigned pluginDspProcess(pluginDsp* dsp, const float* const* inputs, float* const* outputs, std::size_t n) {
    gs_cab_input_kind input = gs_cab_input_of(inputs[0], n);
    if (gs_cab_rest_repeat(&dsp->cabRest, &dsp->cabCoeffs, &dsp->cabState, inputs[0], outputs[0], n, input))
        return gs_cab_out_constant | gs_cab_out_at_rest;
    pluginDspGuardState(dsp);
    if (input != gs_cab_input_kind::sound || pluginDspAllFinite(inputs[0], n))
        return gs_cab_process_fast_of(&dsp->cabCoeffs, &dsp->cabState, inputs[0], outputs[0], n, input,
                                      gs_cab_input_as_is{}, &dsp->cabRest);
    return gs_cab_process_fast_of(&dsp->cabCoeffs, &dsp->cabState, inputs[0], outputs[0], n, input,
                                  pluginDspInputGuard{}, &dsp->cabRest);
}

// A stereo plug-in's right channel takes the left one's settings as they
// stand: the coefficients and their glides advance with the count of
// samples alone, never with the signal, so that from here on both channels
// run on the same coefficients sample for sample, each on its own filter
// memory, as two mono plug-ins given the same values would.
inline void pluginDspFollowLeft(const pluginDsp* left, pluginDsp* right) { right->cabCoeffs = left->cabCoeffs; }

// The stereo plug-ins' block: `left` and `right` each through
// pluginDspProcess, the right one on the left one's settings (its record
// taken from the left one first: the right channel follows), with the two
// channels' filters side by side.  said[c] is what pluginDspProcess would
// tell of channel c.  In place is allowed, and so is a right input that is
// the left output.
inline void pluginDspProcessPair(pluginDsp* left, pluginDsp* right, const float* const* inputs, float* const* outputs,
                                 std::size_t n, unsigned said[2]) {
    pluginDspFollowLeft(left, right);
    pluginDspGuardState(left);
    pluginDspGuardState(right);
    gs_cab_state* const states[2] = {&left->cabState, &right->cabState};
    gs_cab_rest* const rests[2] = {&left->cabRest, &right->cabRest};
    const gs_cab_input_kind kinds[2] = {gs_cab_input_of(inputs[0], n), gs_cab_input_of(inputs[1], n)};
    if ((kinds[0] != gs_cab_input_kind::sound || pluginDspAllFinite(inputs[0], n)) &&
        (kinds[1] != gs_cab_input_kind::sound || pluginDspAllFinite(inputs[1], n)))
        gs_cab_process_pair(&left->cabCoeffs, states, inputs, outputs, n, kinds, said, gs_cab_input_as_is{}, rests);
    else
        gs_cab_process_pair(&left->cabCoeffs, states, inputs, outputs, n, kinds, said, pluginDspInputGuard{}, rests);
}

// Whether the settings have stopped moving: the filters settled and the
// gains where their steps leave them (a change taken after a block ends a
// rest that the block's result reported).
inline bool pluginDspSettled(const pluginDsp* dsp) { return gs_cab_settled(&dsp->cabCoeffs, &dsp->cabState); }

inline constexpr std::uint32_t pluginDspTailBlock = 64;
inline constexpr std::uint32_t pluginDspTailInfinite = 0x7FFFFFFF;

// How long the filters ring after full-scale sound at `rate` with the
// settings `percent` (row order), measured on an instance of its own: the
// silent samples after a block of full-scale noise until the instance is
// at rest, in whole blocks of pluginDspTailBlock, counted under
// flush-to-zero as the plug-ins process.  Never 0; pluginDspTailInfinite
// where a minute of silence is not enough.  No allocation.
inline std::uint32_t pluginDspTailSamples(float rate, const float percent[3]) {
    pluginDsp d;
    pluginDspInit(&d);
    for (std::size_t row = 0; row < 3; row++)
        pluginDspSetParameter(&d, row, percent[row]);
    pluginDspSetSampleRate(&d, rate);
    pluginDspReset(&d);
    float x[pluginDspTailBlock], y[pluginDspTailBlock];
    const float* inputs[1] = {x};
    float* outputs[1] = {y};
    std::uint32_t seed = 1;
    for (int b = 0; b < 32; b++) {
        for (float& v : x) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>(static_cast<std::int32_t>(seed >> 8) - 0x800000) * 0x1p-23f;
        }
        pluginDspProcess(&d, inputs, outputs, pluginDspTailBlock);
    }
    for (float& v : x)
        v = 0.0f;
    double limit = 60.0 * static_cast<double>(rate);
    std::uint32_t samples = 0;
    while (static_cast<double>(samples) < limit) {
        if (pluginDspProcess(&d, inputs, outputs, pluginDspTailBlock) & gs_cab_out_at_rest)
            return samples > 0 ? samples : pluginDspTailBlock;
        samples += pluginDspTailBlock;
    }
    return pluginDspTailInfinite;
}

// The enable switch's crossfade: where the output stands between the input
// as it is (position 0) and the cabinet (position `length`), and which way
// it is going.  Each sample first moves one step towards the switch's side,
// then mixes, so that the first sample after a switch already moves and the
// last of a fade is that side alone.  A switch in mid-fade turns it round
// where it stands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dsp/plugin_dsp.h"

// Between the cabinet and the input as it is (the LV2 enable port, the
// Audio Unit's bypass) the output crossfades over this long, a period of the lowest
// frequency the cabinet passes (its high-pass starts at 50 Hz), so that even
// there the change is a gentle swell and not a step, while a click on the
// switch is still heard at once.
inline constexpr float enableFadeSeconds = 0.02f;

struct enableFade {
    std::uint32_t length;   // samples from one side to the other, at least 1
    std::uint32_t position; // 0: the input alone; length: the cabinet alone
    float step;             // 1 / length, the cabinet's share per position
    bool enabled;           // the side the fade goes to
};

// `seconds` at `sampleRate`, rounded to whole samples; at least one, and
// within what the count holds at any rate the DSP takes.
inline void enableFadeInit(enableFade* f, float sampleRate, float seconds) {
    float samples = sampleRate * seconds + 0.5f;
    f->length = samples < 1.0f ? 1u : samples > 1e9f ? 1000000000u : static_cast<std::uint32_t>(samples);
    f->step = 1.0f / static_cast<float>(f->length);
    f->enabled = true;
    f->position = f->length;
}

// On the switch's side at once, as after an activation.
inline void enableFadeSettle(enableFade* f) { f->position = f->enabled ? f->length : 0; }

// Enabled with no fade under way: the output is the cabinet's, untouched.
inline bool enableFadeCabinetOnly(const enableFade* f) { return f->enabled && f->position == f->length; }

inline void enableFadeAdvance(enableFade* f) {
    if (f->enabled && f->position < f->length) ++f->position;
    if (!f->enabled && f->position > 0) --f->position;
}

// One output sample from the cabinet's `wet` and the input's `dry`: either
// side alone at the ends, and between them dry + (wet - dry) * share, one
// rounded operation at a time.  The share rises as t^2 (3 - 2t) over the
// fade's t from 0 to 1: it leaves one side and arrives at the other without
// a kink, so that the output's slope changes as little as it can there.
inline float enableFadeMix(const enableFade* f, float wet, float dry) {
    if (f->position == f->length) return wet;
    if (f->position == 0) return dry;
    float t = static_cast<float>(f->position) * f->step;
    float t2 = t * t;
    float twoT = t + t;
    float rise = 3.0f - twoT;
    float share = t2 * rise;
    float d = wet - dry;
    float p = d * share;
    return p + dry;
}

// Samples at a time through the DSP while fading or off: the input's copy
// and the cabinet's output sit on the stack beside each other.
inline constexpr std::size_t enableFadeChunk = 64;

// A block while fading, or off, of one channel (`right` null) or of two
// (the stereo plug-ins: the right one on the left one's settings, as
// pluginDspProcessPair takes them): in chunks, each copied before the DSP
// reads it (inputs and outputs may be one buffer), then mixed, the fade
// advancing once a sample for every channel.  The filters keep running on
// the input, and the DSP gives the same bits in chunks as in one call.
inline void enableFadeProcess(pluginDsp* left, pluginDsp* right, enableFade* f, const float* const* inputs,
                              float* const* outputs, std::size_t n) {
    const std::size_t channels = right ? 2 : 1;
    float dry[2][enableFadeChunk], wet[2][enableFadeChunk];
    for (std::size_t start = 0; start < n; start += enableFadeChunk) {
        std::size_t count = std::min<std::size_t>(enableFadeChunk, n - start);
        for (std::size_t c = 0; c < channels; ++c)
            std::copy(inputs[c] + start, inputs[c] + start + count, dry[c]);
        const float* in[2] = {dry[0], dry[1]};
        float* out[2] = {wet[0], wet[1]};
        if (right) {
            unsigned said[2];
            pluginDspProcessPair(left, right, in, out, count, said);
        } else {
            pluginDspProcess(left, in, out, count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            enableFadeAdvance(f);
            for (std::size_t c = 0; c < channels; ++c)
                outputs[c][start + i] = enableFadeMix(f, wet[c][i], dry[c][i]);
        }
    }
}

// One channel's block while fading, or off.
inline void enableFadeProcess(pluginDsp* dsp, enableFade* f, const float* input, float* output, std::size_t n) {
    const float* inputs[1] = {input};
    float* outputs[1] = {output};
    enableFadeProcess(dsp, nullptr, f, inputs, outputs, n);
}

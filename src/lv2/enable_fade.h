// The enable switch's crossfade: where the output stands between the input
// as it is (position 0) and the cabinet (position `length`), and which way
// it is going.  Each sample first moves one step towards the switch's side,
// then mixes, so that the first sample after a switch already moves and the
// last of a fade is that side alone.  A switch in mid-fade turns it round
// where it stands.
#pragma once

#include <cstdint>

struct lv2EnableFade {
    std::uint32_t length;   // samples from one side to the other, at least 1
    std::uint32_t position; // 0: the input alone; length: the cabinet alone
    float step;             // 1 / length, the cabinet's share per position
    bool enabled;           // the side the fade goes to
};

// `seconds` at `sampleRate`, rounded to whole samples; at least one, and
// within what the count holds at any rate the DSP takes.
inline void lv2EnableFadeInit(lv2EnableFade* f, float sampleRate, float seconds) {
    float samples = sampleRate * seconds + 0.5f;
    f->length = samples < 1.0f ? 1u : samples > 1e9f ? 1000000000u : static_cast<std::uint32_t>(samples);
    f->step = 1.0f / static_cast<float>(f->length);
    f->enabled = true;
    f->position = f->length;
}

// On the switch's side at once, as after an activation.
inline void lv2EnableFadeSettle(lv2EnableFade* f) { f->position = f->enabled ? f->length : 0; }

// Enabled with no fade under way: the output is the cabinet's, untouched.
inline bool lv2EnableFadeCabinetOnly(const lv2EnableFade* f) { return f->enabled && f->position == f->length; }

inline void lv2EnableFadeAdvance(lv2EnableFade* f) {
    if (f->enabled && f->position < f->length) ++f->position;
    if (!f->enabled && f->position > 0) --f->position;
}

// One output sample from the cabinet's `wet` and the input's `dry`: either
// side alone at the ends, and between them dry + (wet - dry) * share, one
// rounded operation at a time.  The share rises as t^2 (3 - 2t) over the
// fade's t from 0 to 1: it leaves one side and arrives at the other without
// a kink, so that the output's slope changes as little as it can there.
inline float lv2EnableFadeMix(const lv2EnableFade* f, float wet, float dry) {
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

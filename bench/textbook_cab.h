// The cabinet's network written the straightforward way, as a yardstick for
// the fast primitives: the same four state-variable filters and two gains,
// but every coefficient recomputed every sample with std::tan and true
// divisions, no change detection and no snapping.
#pragma once

#include <cmath>
#include <cstddef>

struct textbookSvf {
    float cutoff;         // target, Hz
    float cutoffSmoothed; // Hz
    float s1, s2;         // integrator states
};

struct textbookCab {
    float sampleRate;
    float smoothing;     // 1 - e^(-1 / (0.005 s * rate))
    float gainSmoothing; // 1 - e^(-1 / (0.05 s * rate))
    float q;
    textbookSvf lowpass, highpass, bumpLow, bumpHigh;
    float gainLow, gainHigh, gainLowTarget, gainHighTarget;
};

inline void textbookCabInit(textbookCab* c, float sampleRate) {
    c->sampleRate = sampleRate;
    c->smoothing = 1.0f - std::exp(-1.0f / (0.005f * sampleRate));
    c->gainSmoothing = 1.0f - std::exp(-1.0f / (0.05f * sampleRate));
    c->q = 0.5f;
    c->lowpass = c->bumpHigh = {4000.0f, 4000.0f, 0.0f, 0.0f};
    c->highpass = c->bumpLow = {100.0f, 100.0f, 0.0f, 0.0f};
    c->gainLow = c->gainLowTarget = 2.25f;
    c->gainHigh = c->gainHighTarget = 3.75f;
}

inline void textbookCabSetCutoffs(textbookCab* c, float e) {
    float low = (100.0f * e + 50.0f) * e + 50.0f;
    float high = (4000.0f * e + 2000.0f) * e + 2000.0f;
    c->highpass.cutoff = c->bumpLow.cutoff = low;
    c->lowpass.cutoff = c->bumpHigh.cutoff = high;
}

struct textbookOut {
    float lp, bp, hp;
};

inline textbookOut textbookSvfTick(textbookSvf* f, float smoothing, float q, float sampleRate, float x) {
    f->cutoffSmoothed += (f->cutoff - f->cutoffSmoothed) * smoothing;
    float g = std::tan(3.14159265f * f->cutoffSmoothed / sampleRate);
    float k = 1.0f / q;
    float hp = (x - (k + g) * f->s1 - f->s2) / (1.0f + g * (g + k));
    float v1 = g * hp;
    float bp = v1 + f->s1;
    f->s1 = bp + v1;
    float v2 = g * bp;
    float lp = v2 + f->s2;
    f->s2 = lp + v2;
    return {lp, bp, hp};
}

inline void textbookCabProcess(textbookCab* c, const float* x, float* y, std::size_t n) {
    for (std::size_t i = 0; i < n; i++) {
        c->gainLow += (c->gainLowTarget - c->gainLow) * c->gainSmoothing;
        c->gainHigh += (c->gainHighTarget - c->gainHigh) * c->gainSmoothing;
        float l = textbookSvfTick(&c->lowpass, c->smoothing, c->q, c->sampleRate, x[i]).lp;
        float h = textbookSvfTick(&c->highpass, c->smoothing, c->q, c->sampleRate, l).hp;
        float bLow = textbookSvfTick(&c->bumpLow, c->smoothing, c->q, c->sampleRate, h).bp;
        float bHigh = textbookSvfTick(&c->bumpHigh, c->smoothing, c->q, c->sampleRate, h).bp;
        y[i] = (c->gainLow * bLow + c->gainHigh * bHigh) + 0.45f * h;
    }
}

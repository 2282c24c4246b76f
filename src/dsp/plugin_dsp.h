// The plug-in's DSP instance: turns parameter rows with plain percent values
// into cabinet controls, and channel arrays into the cabinet's one buffer.
#pragma once

#include <cstddef>

#include "dsp/gs_cab.h"

struct pluginDsp {
    gs_cab_coeffs cabCoeffs;
    gs_cab_state cabState;
};

inline void pluginDspInit(pluginDsp* dsp) { gs_cab_init(&dsp->cabCoeffs); }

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

// Mono: only the first channel of each array is used.
inline void pluginDspProcess(pluginDsp* dsp, const float* const* inputs, float* const* outputs, std::size_t n) {
    gs_cab_process(&dsp->cabCoeffs, &dsp->cabState, inputs[0], outputs[0], n);
}

// The DSP instance driven directly, as the processor should drive it: the
// defaults at start, the sample rate and a reset at activation, a value
// handed on only when it differs from the one held, and every block under
// flush-to-zero and denormals-are-zero.  It runs the plain per-sample
// operations, the reference for the module's fast path.
#pragma once

#include <vector>

#include "dsp/plugin_dsp.h"
#include "host/fp_control.h"

struct ReferenceDsp {
    pluginDsp dsp;
    float held[3] = {50.0f, 50.0f, 50.0f};

    explicit ReferenceDsp(float sampleRate) : ReferenceDsp(sampleRate, 50.0f, 50.0f, 50.0f) {}

    // Settled on the three values from the first sample: the values given
    // before the reset, as an activation finds a state loaded before it.
    ReferenceDsp(float sampleRate, float cutoffLow, float cutoffHigh, float tone) : held{cutoffLow, cutoffHigh, tone} {
        pluginDspInit(&dsp);
        for (std::size_t row = 0; row < 3; ++row)
            pluginDspSetParameter(&dsp, row, held[row]);
        pluginDspSetSampleRate(&dsp, sampleRate);
        pluginDspReset(&dsp);
    }

    void set(std::size_t row, float percent) {
        if (held[row] == percent) return;
        held[row] = percent;
        pluginDspSetParameter(&dsp, row, percent);
    }

    std::vector<float> process(const std::vector<float>& in) {
        std::vector<float> out(in.size());
        const float* inputs[1] = {in.data()};
        float* outputs[1] = {out.data()};
        FpFlushScope flush;
        pluginDspProcessPlain(&dsp, inputs, outputs, in.size());
        return out;
    }
};

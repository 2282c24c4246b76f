/*
 * Takes figures from two sources: the coefficients a freshly initialised pluginDsp holds once its
 * setters have run, with no sample processed, and the samples of a measured impulse response. For
 * the latter, levelAt evaluates exactly the frequency asked for, while responsePeak searches the
 * bins that magnitudeCurve picks.
 */
#include "response/figures.h"

#include <cmath>

#include "dsp/plugin_dsp.h"

std::vector<CutoffRow> cutoffTable(const std::vector<double>& percents) {
    std::vector<CutoffRow> rows;
    for (double percent : percents) {
        pluginDsp dsp{};
        pluginDspInit(&dsp);
        pluginDspSetParameter(&dsp, 0, static_cast<float>(percent));
        pluginDspSetParameter(&dsp, 1, static_cast<float>(percent));
        rows.push_back({percent, dsp.cabCoeffs.highpass_coeffs.cutoff, dsp.cabCoeffs.lowpass_coeffs.cutoff});
    }
    return rows;
}

ToneGains toneGains(double percent) {
    pluginDsp dsp{};
    pluginDspInit(&dsp);
    pluginDspSetParameter(&dsp, 2, static_cast<float>(percent));
    // The targets are read because they are what the setter determines, without any samples having
    // to run.
    return {dsp.cabCoeffs.gain_low_target, dsp.cabCoeffs.gain_high_target};
}

// One bin of the discrete-time Fourier transform, summed in double.
double levelAt(const std::vector<float>& impulse, double sampleRate, double hertz) {
    double w = 2.0 * M_PI * hertz / sampleRate, re = 0, im = 0;
    for (std::size_t n = 0; n < impulse.size(); ++n) {
        re += impulse[n] * std::cos(w * static_cast<double>(n));
        im -= impulse[n] * std::sin(w * static_cast<double>(n));
    }
    // An all-zero impulse gives minus infinity here, whereas magnitudeCurve stops at -240 dB.
    return 20.0 * std::log10(std::hypot(re, im));
}

Peak responsePeak(const std::vector<float>& impulse, double sampleRate) {
    ResponseCurve curve = magnitudeCurve(impulse, sampleRate, 20.0, 20000.0, 2000);
    Peak peak;
    // The strict comparison keeps the lowest frequency when levels tie.
    for (std::size_t i = 0; i < curve.hertz.size(); ++i)
        if (curve.decibels[i] > peak.decibels) peak = {curve.decibels[i], curve.hertz[i]};
    return peak;
}

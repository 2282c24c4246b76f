/*
 * Gets its figures in two ways. The cutoffs and bump gains are read back from a fresh DSP state
 * right after its setters, with no audio processed. The levels are measured on an impulse
 * response: levelAt gives one frequency, peakBetween and levelCrossing call it over a grid and
 * then narrow the result down, and bumpsOf runs peakBetween on either side of a middle frequency.
 * The searches step by a constant ratio, so they are equally fine in every octave.
 */
#include "response/figures.h"

#include <cmath>

#include "dsp/plugin_dsp.h"

std::vector<CutoffRow> cutoffTable(const std::vector<double>& percents) {
    std::vector<CutoffRow> rows;
    for (double percent : percents) {
        // Each row starts from a new state, so nothing carries over from the percentage before.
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
    return {dsp.cabCoeffs.gain_low_target, dsp.cabCoeffs.gain_high_target};
}

// One bin of the discrete-time Fourier transform, summed in double.
double levelAt(const std::vector<float>& impulse, double sampleRate, double hertz) {
    double w = 2.0 * M_PI * hertz / sampleRate, re = 0, im = 0;
    for (std::size_t n = 0; n < impulse.size(); ++n) {
        re += impulse[n] * std::cos(w * static_cast<double>(n));
        im -= impulse[n] * std::sin(w * static_cast<double>(n));
    }
    // A lone sample of 1 gives a magnitude of 1 and so 0 dB at every frequency; a silent impulse
    // gives minus infinity.
    return 20.0 * std::log10(std::hypot(re, im));
}

Peak responsePeak(const std::vector<float>& impulse, double sampleRate) {
    ResponseCurve curve = magnitudeCurve(impulse, sampleRate, 20.0, 20000.0, 2000);
    Peak peak;
    for (std::size_t i = 0; i < curve.hertz.size(); ++i)
        if (curve.decibels[i] > peak.decibels) peak = {curve.decibels[i], curve.hertz[i]};
    return peak;
}

Peak peakBetween(const std::vector<float>& impulse, double sampleRate, double lowHz, double highHz) {
    constexpr int points = 240;
    // 240 points have 239 steps between them: from 20 to 20000 Hz each step is a factor of about
    // 1.029.
    double ratio = std::pow(highHz / lowHz, 1.0 / (points - 1));
    // The highest point of the grid that stands above both its neighbours;
    // where none does, the highest of all (an end of the range).
    std::vector<double> level(points);
    for (int i = 0; i < points; ++i)
        level[i] = levelAt(impulse, sampleRate, lowHz * std::pow(ratio, i));
    Peak peak;
    int best = -1;
    // Strict on the left but not on the right, so a flat top of two equal points still counts,
    // once, at its first point.
    for (int i = 1; i + 1 < points; ++i)
        if (level[i] > level[i - 1] && level[i] >= level[i + 1] && (best < 0 || level[i] > level[best])) best = i;
    if (best < 0)
        for (int i = 0; i < points; ++i)
            if (best < 0 || level[i] > level[best]) best = i;
    peak = {level[best], lowHz * std::pow(ratio, best)};
    // Golden-section search between the grid's neighbours of the best point.
    double a = std::log(lowHz * std::pow(ratio, best > 0 ? best - 1 : 0));
    double b = std::log(lowHz * std::pow(ratio, best < points - 1 ? best + 1 : points - 1));
    const double golden = (std::sqrt(5.0) - 1) / 2;
    // The interval is in natural logarithms, so 1e-4 is a ratio: about 0.1 Hz at 1000 Hz. Each
    // round keeps 0.618 of it.
    while (b - a > 1e-4) {
        double c = b - golden * (b - a), d = a + golden * (b - a);
        if (levelAt(impulse, sampleRate, std::exp(c)) > levelAt(impulse, sampleRate, std::exp(d)))
            b = d;
        else
            a = c;
    }
    double hz = std::exp((a + b) / 2), db = levelAt(impulse, sampleRate, hz);
    return db > peak.decibels ? Peak{db, hz} : peak;
}

double levelCrossing(const std::vector<float>& impulse, double sampleRate, double fromHz, double towardsHz,
                     double decibels) {
    // The first step on a fine grid that crosses, then bisection in it.
    constexpr int points = 400;
    bool below = levelAt(impulse, sampleRate, fromHz) < decibels;
    // Going down in frequency the ratio is below 1, and the same loop walks downwards.
    double ratio = std::pow(towardsHz / fromHz, 1.0 / (points - 1)), before = fromHz;
    for (int i = 1; i < points; ++i) {
        double hz = fromHz * std::pow(ratio, i);
        if ((levelAt(impulse, sampleRate, hz) < decibels) != below) {
            double a = std::log(before), b = std::log(hz);
            // fabs, because a lies above b on a downward walk. The midpoint replaces the end on
            // its own side of the level, so the crossing stays between the two.
            while (std::fabs(b - a) > 1e-4) {
                double m = (a + b) / 2;
                ((levelAt(impulse, sampleRate, std::exp(m)) < decibels) == below ? a : b) = m;
            }
            return std::exp((a + b) / 2);
        }
        before = hz;
    }
    return towardsHz;
}

Bumps bumpsOf(const std::vector<float>& impulse, double sampleRate, double lowHz, double highHz) {
    // Cutoffs of 100 and 4000 Hz give a middle of about 632 Hz. The top stays just under Nyquist
    // at low rates: 22050 Hz gives about 10915 Hz.
    double middle = std::sqrt(lowHz * highHz), top = sampleRate / 2 < 20000 ? sampleRate / 2 * 0.99 : 20000;
    Bumps bumps{peakBetween(impulse, sampleRate, 20, middle), peakBetween(impulse, sampleRate, middle, top)};
    // A result within 1 percent of the middle is the edge of the searched range, where the level
    // is still rising towards the other bump. Its hertz becomes 0, while its decibels stay as
    // measured.
    for (Peak* peak : {&bumps.low, &bumps.high})
        if (peak->hertz > middle / 1.01 && peak->hertz < middle * 1.01) peak->hertz = 0;
    return bumps;
}

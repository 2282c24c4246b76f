// The figures the response picture's legends and the manual quote, taken
// from the engine itself: the cutoffs and the bump gains from the same
// setters the plug-in calls, the levels measured through the bundle as a
// host loads it.  A change to the engine changes them.
#pragma once

#include <string>
#include <vector>

#include "response/response.h"

struct CutoffRow {
    double percent;
    double lowHz;  // the high-pass and the low bump
    double highHz; // the low-pass and the high bump
};

// Cutoff low and Cutoff high at `percents`, in Hz, as the DSP sets them.
std::vector<CutoffRow> cutoffTable(const std::vector<double>& percents);

// The gains of the low and the high bump at a Tone of `percent`.
struct ToneGains {
    double low;
    double high;
};
ToneGains toneGains(double percent);

// The level of an impulse response at one frequency, in dB.
double levelAt(const std::vector<float>& impulse, double sampleRate, double hertz);

// The highest level of the magnitude response from 20 Hz to 20 kHz, in dB,
// and where it lies.
struct Peak {
    double decibels = -1e9;
    double hertz = 0;
};
Peak responsePeak(const std::vector<float>& impulse, double sampleRate);

// The highest peak (a local maximum) from `lowHz` to `highHz` and where it
// lies, found on a fine logarithmic grid and then narrowed down to a tenth
// of a per mille; where the level has no peak inside, its highest point.
Peak peakBetween(const std::vector<float>& impulse, double sampleRate, double lowHz, double highHz);

// The first frequency, going from `fromHz` towards `towardsHz`, where the
// level crosses `decibels` (from above it to below, or from below to
// above, as it stands at `fromHz`), to a tenth of a per mille; `towardsHz`
// itself when it never crosses on the way.
double levelCrossing(const std::vector<float>& impulse, double sampleRate, double fromHz, double towardsHz,
                     double decibels);

// The low and the high bump of a response whose cutoffs are at `lowHz` and
// `highHz`: its peaks below and above their geometric middle.  Where the
// level has no peak on one side (it only rises on to the other bump there),
// that bump's hertz is 0.
struct Bumps {
    Peak low, high;
};
Bumps bumpsOf(const std::vector<float>& impulse, double sampleRate, double lowHz, double highHz);

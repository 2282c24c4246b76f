// Magnitude responses of the plug-in, measured from its impulse response.
#pragma once

#include <string>
#include <vector>

struct ResponseSetting {
    double cutoffLow;   // percent
    double cutoffHigh;  // percent
    double tone;        // percent
};

struct ResponseCurve {
    std::string label;
    std::vector<double> hertz;
    std::vector<double> decibels;
};

// The impulse response of `length` samples at `sampleRate` with the three
// controls settled at `setting` (delivered, then the plug-in restarted so
// that nothing glides), in `impulse`.
bool measureImpulse(const std::string& bundle, double sampleRate, int length, const ResponseSetting& setting,
                    std::vector<float>* impulse, std::string* error);

// |FFT| of `impulse` in dB, read off at `points` log-spaced frequencies
// from `lowHz` to `highHz`.
ResponseCurve magnitudeCurve(const std::vector<float>& impulse, double sampleRate, double lowHz, double highHz,
                             int points);

// One PNG with one panel per group of curves, log-frequency axes, each
// curve labelled, drawn by gnuplot.
struct ResponsePanel {
    std::string title;
    std::vector<ResponseCurve> curves;
};
bool plotResponses(const std::string& png, const std::string& title, const std::vector<ResponsePanel>& panels,
                   std::string* error);

// Renders a stream of samples through one processor of the bundle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/automation.h"

struct RenderSettings {
    std::string bundle;
    double cutoffLow = 50;   // percent
    double cutoffHigh = 50;  // percent
    double tone = 50;        // percent
    int blockSize = 512;     // the longest process call
    std::vector<AutomationPoint> automation;
    bool progress = false;  // draw a progress bar on stderr
};

// Fills up to n samples; the count given (0 at the end), or -1 with a
// one-line reason in `error`.
using SampleReader = std::function<std::int64_t(float* samples, int n, std::string* error)>;
// Takes n rendered samples; false with a one-line reason in `error`.
using SampleWriter = std::function<bool(const float* samples, int n, std::string* error)>;

// Renders everything `read` gives at `sampleRate`, a block of at most
// blockSize samples at a time, and hands it to `write`.  `length` is the
// stated number of samples, or -1 if it is not known before the end.
//
// The three settings, and any automation point at 0 s, reach the plug-in
// before the first sample, settled: they go in with a call of no samples,
// and a fresh activation then starts the filters on them without a glide.
// Every later point (time × rate, rounded) starts a new block, so that the
// plug-in takes it at offset 0 and it is heard from exactly that sample.
// A point at or after the end is never reached; the caller says so.
bool renderStream(const RenderSettings& settings, int sampleRate, std::int64_t length, const SampleReader& read,
                  const SampleWriter& write, std::string* error);

// Renders a stream of samples through one processor of the bundle.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/automation.h"

struct RenderSettings {
    std::string bundle;
    double cutoffLow = 50;  // percent
    double cutoffHigh = 50; // percent
    double tone = 50;       // percent
    int blockSize = 512;    // the longest process call
    double tail = 0;        // seconds of silence rendered after the input, for the filters to decay
    std::vector<AutomationPoint> automation;
    bool progress = false; // draw a progress bar on stderr
};

// Fills up to n frames of interleaved samples; the count given (0 at the
// end), or -1 with a one-line reason in `error`.
using SampleReader = std::function<std::int64_t(float* frames, int n, std::string* error)>;
// Takes n rendered frames; false with a one-line reason in `error`.
using SampleWriter = std::function<bool(const float* frames, int n, std::string* error)>;

// The frames of silence `settings.tail` adds at `sampleRate`.
std::int64_t tailFrames(const RenderSettings& settings, int sampleRate);

// Renders everything `read` gives at `sampleRate`, a block of at most
// blockSize frames at a time, then tailFrames() of silence, and hands it to
// `write`.  `length` is the stated number of frames, or -1 if it is not
// known before the end.  Each of the `channels` channels goes through a
// plug-in instance of its own (the plug-in is mono), with the same settings
// and blocks, so each comes out as the mono render of that channel alone.
//
// The three settings, and any automation point at 0 s, reach the plug-in
// before the first sample, settled: they go in with a call of no samples,
// and a fresh activation then starts the filters on them without a glide.
// Every later point (time × rate, rounded) starts a new block, so that the
// plug-in takes it at offset 0 and it is heard from exactly that sample.
// A point at or after the end (of the input and the tail) is never reached;
// the caller says so.
bool renderStream(const RenderSettings& settings, int sampleRate, int channels, std::int64_t length,
                  const SampleReader& read, const SampleWriter& write, std::string* error);

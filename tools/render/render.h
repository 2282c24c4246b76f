// Renders a whole signal through one processor of the bundle.
#pragma once

#include <string>
#include <vector>

#include "render/automation.h"

struct RenderSettings {
    std::string bundle;
    double cutoffLow = 50;   // percent
    double cutoffHigh = 50;  // percent
    double tone = 50;        // percent
    int blockSize = 512;
    std::vector<AutomationPoint> automation;
    bool progress = false;  // draw a progress bar on stderr
};

// Renders `input` at `sampleRate` into `output` (same length).  The three
// settings reach the plug-in as changes at offset 0 of the first block;
// each automation point as a change at its sample (time × rate, rounded) in
// the block that holds it.  False with a one-line reason in `error`.
bool renderSignal(const RenderSettings& settings, const std::vector<float>& input, int sampleRate,
                  std::vector<float>* output, std::string* error);

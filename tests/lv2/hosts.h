// The same render through the LV2 module and through the VST 3 bundle.
// Both start settled on `start` (percent, parameterInfo order): the LV2
// instance by its first run after activate, the VST 3 processor by the
// state, one empty process call that takes it, and a fresh activation.
#pragma once

#include <array>
#include <vector>

#include "host/signals.h"
#include "lv2/lv2_host.h"
#include "lv2/schedule.h"

using Settings = std::array<float, parameterCount>;

struct RenderCase {
    double sampleRate;
    std::size_t block;
    Settings start;
    std::vector<ControlChange> changes;
};

std::vector<float> renderLv2(const LV2_Descriptor* descriptor, const RenderCase& c, const std::vector<float>& in,
                             bool inPlace = false);
// Starts from `state` (the processor clamps it) instead of `c.start`.
std::vector<float> renderVst3(const RenderCase& c, const Settings& state, const std::vector<float>& in);

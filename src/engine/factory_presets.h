// The factory presets: a handful of starting points, each a name and the
// three plain values in percent.  One table for every format: the
// .vstpreset files and the LV2 bundle's presets are both written from it at
// build time.
#pragma once

#include <cstddef>

#include "engine/params.h"

struct FactoryPreset {
    const char* name;             // as hosts show it, and the .vstpreset file's name
    float values[parameterCount]; // percent, in row order (Cutoff low, Cutoff high, Tone), as the state holds them
};

// Cutoff low  0 %: high-pass at 50 Hz, 100 %: 200 Hz.
// Cutoff high 0 %: low-pass at 2 kHz, 100 %: 8 kHz.
// Tone        0 %: low bump up, high bump down; 100 %: the other way.
// Whole or half percent only: each value is the same float whether it comes
// from here or from the render tool's percent options.
inline constexpr FactoryPreset factoryPresets[] = {
    {"Tight Closed Back", {70, 55, 45}}, {"Dark Vintage", {35, 15, 20}}, {"Open Back Bright", {20, 85, 80}},
    {"Big 4x12", {10, 60, 40}},          {"Telephone", {100, 0, 62.5f}},
};

inline constexpr std::size_t factoryPresetCount = sizeof factoryPresets / sizeof factoryPresets[0];

// The built-in demo input: a few seconds of an overdriven, plucked
// power-chord riff, made without any sample file so that the render tool
// has something to play through the cabinet when it is given no input.
#pragma once

#include <vector>

inline constexpr int demoSampleRate = 48000;

// The riff at demoSampleRate, peaking at about half of full scale.
std::vector<float> demoRiff();

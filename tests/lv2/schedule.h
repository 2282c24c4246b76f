// A render as both hosts of these tests play it: control changes at given
// samples, and blocks of at most `block` samples that are also split at
// every change, so that each change reaches the plug-in at the start of a
// block (an LV2 host sets the port before that run; a VST 3 host sends a
// point at offset 0).  A change may come with a block of no samples before
// it, as a host that passes controls without audio.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

struct ControlChange {
    std::size_t sample;
    std::size_t parameter; // parameterInfo row
    float lv2Value;        // what the LV2 port holds (percent)
    double normalized;     // what the VST 3 host sends for the same value
    bool emptyRunFirst = false;
};

// An ordinary value: percent on the port, percent / 100 for VST 3.
inline ControlChange change(std::size_t sample, std::size_t parameter, float percent) {
    return {sample, parameter, percent, percent / 100.0};
}

inline constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
inline constexpr float infinity = std::numeric_limits<float>::infinity();

struct Block {
    std::size_t start, length;
    std::vector<ControlChange> changes; // applied before this block
};

// Blocks of at most `block` samples over `length`, split at the changes
// (sorted by sample).
std::vector<Block> partition(std::size_t length, std::size_t block, const std::vector<ControlChange>& changes);

// The same render through the VST 3 bundle, for the Audio Unit's renders to
// equal bit for bit: blocks of given lengths, each with the points a VST 3
// host would send in it (offset, plain percent), from a start settled on
// the given values (the state, one empty block that takes it, a fresh
// activation).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "abi/scalars.h"
#include "engine/params.h"

using Settings = std::array<float, parameterCount>;

struct Point {
    std::size_t row; // parameterRows order
    uint32 offset;
    float percent;
};

struct Slice {
    uint32 frames;
    std::vector<Point> points;
};

std::vector<float> renderVst3(double rate, const Settings& start, const std::vector<float>& in,
                              const std::vector<Slice>& slices);

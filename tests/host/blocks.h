// Audio blocks as a host lays them out: buses of channels over owned
// buffers, wrapped in a ProcessData that points into them.
#pragma once

#include <vector>

#include "abi/vst3_abi.h"

struct TestBlock {
    std::vector<std::vector<float>> inputs;  // one buffer per input channel, all buses in order
    std::vector<std::vector<float>> outputs; // one buffer per output channel
    std::vector<float*> inputPointers, outputPointers;
    std::vector<AudioBusBuffers> inputBuses, outputBuses;
    ProcessData data{};

    // `inputChannels[b]` channels on input bus b (likewise the outputs), each
    // buffer holding `frames` samples; outputs prefilled with `outputFill`.
    TestBlock(int32 frames, std::vector<int32> inputChannels, std::vector<int32> outputChannels,
              float outputFill = 7.0f);
    TestBlock(const TestBlock&) = delete;
    TestBlock& operator=(const TestBlock&) = delete;

    // One mono input carrying `in`, one mono output.
    explicit TestBlock(const std::vector<float>& in, float outputFill = 7.0f);
};

// A deterministic test signal made without library maths, so that every
// platform gets the same bits: noise from an integer generator, scaled by
// powers of two, with an impulse at the start.
std::vector<float> testSignal(std::size_t frames, uint32 seed = 1);

/*
 * Builds a process block in layers: sample buffers, an array of pointers to them, buses that point
 * into that array, and a ProcessData that points at the buses. Each layer must have its final size
 * before the next takes its address. The mono constructor delegates to the general one and then
 * swaps in its samples.
 */
#include "host/blocks.h"

namespace {

void wire(std::vector<std::vector<float>>& buffers, std::vector<float*>& pointers, std::vector<AudioBusBuffers>& buses,
          const std::vector<int32>& channels) {
    // This loop finishes before a bus takes an address, because push_back may move the pointer
    // array.
    for (std::vector<float>& b : buffers)
        pointers.push_back(b.data());
    std::size_t at = 0;
    for (int32 n : channels) {
        AudioBusBuffers bus{};
        bus.numChannels = n;
        // For channels {2, 1}, bus 0 starts at pointer 0 and bus 1 at pointer 2. A count of zero
        // or less is reported as given but uses no pointers, matching total().
        bus.channelBuffers32 = pointers.data() + at;
        at += static_cast<std::size_t>(n > 0 ? n : 0);
        buses.push_back(bus);
    }
}

std::size_t total(const std::vector<int32>& channels) {
    std::size_t n = 0;
    for (int32 c : channels)
        n += static_cast<std::size_t>(c > 0 ? c : 0);
    return n;
}

} // namespace

TestBlock::TestBlock(int32 frames, std::vector<int32> inputChannels, std::vector<int32> outputChannels,
                     float outputFill) {
    // A negative frame count gives empty buffers, while numSamples still carries the negative
    // number.
    std::size_t size = static_cast<std::size_t>(frames > 0 ? frames : 0);
    inputs.assign(total(inputChannels), std::vector<float>(size, 0.0f));
    outputs.assign(total(outputChannels), std::vector<float>(size, outputFill));
    wire(inputs, inputPointers, inputBuses, inputChannels);
    wire(outputs, outputPointers, outputBuses, outputChannels);
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(inputBuses.size());
    data.numOutputs = static_cast<int32>(outputBuses.size());
    data.inputs = inputBuses.empty() ? nullptr : inputBuses.data();
    data.outputs = outputBuses.empty() ? nullptr : outputBuses.data();
}

TestBlock::TestBlock(const std::vector<float>& in, float outputFill)
    : TestBlock(static_cast<int32>(in.size()), {1}, {1}, outputFill) {
    inputs[0] = in;
    // The assignment may replace the buffer's storage, so its pointer is taken again; the bus sees
    // it because the pointer array itself stays put.
    inputPointers[0] = inputs[0].data();
}

std::vector<float> testSignal(std::size_t frames, uint32 seed) {
    std::vector<float> out(frames);
    uint32 state = seed;
    for (std::size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        // 24 random bits as a float in [-0.25, 0.25): exact conversions only.
        float r = static_cast<float>(static_cast<int32>(state >> 8) - 0x800000);
        // 0x800000 is 2^23, so the lowest draw gives -2^23 * 2^-25 = -0.25.
        out[i] = r * 0x1p-25f;
    }
    if (frames > 0) out[0] = 1.0f;
    return out;
}

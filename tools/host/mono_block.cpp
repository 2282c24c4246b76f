/*
 * Wraps two caller-owned sample pointers in the bus records and ProcessData that process takes.
 * Everything built here lives on the stack, so it is valid only during the call. Fields not
 * assigned keep what the empty braces give them, never leftover stack contents.
 */
#include "host/mono_block.h"

tresult processMonoBlock(IAudioProcessor* audio, int32 processMode, const float* in, float* out, int32 frames,
                         IParameterChanges* changes) {
    float* inChannels[1] = {const_cast<float*>(in)}; // the input is never written, whatever the table's type says
    float* outChannels[1] = {out};
    AudioBusBuffers input{};
    input.numChannels = 1;
    input.channelBuffers32 = inChannels;
    AudioBusBuffers output{};
    output.numChannels = 1;
    output.channelBuffers32 = outChannels;
    ProcessData data{};
    data.processMode = processMode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = changes;
    return audio->lpVtbl->process(audio, &data);
}

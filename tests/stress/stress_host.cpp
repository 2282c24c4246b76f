#include "stress/stress_host.h"

#include <cmath>

bool stressStartProcessor(IComponent* p) {
    if (p->lpVtbl->initialize(p, nullptr) != kResultOk) return false;
    IAudioProcessor* audio = stressAudioProcessor(p);
    if (!audio) return false;
    ProcessSetup setup{kRealtime, kSample32, 2048, 48000.0};
    bool ok = audio->lpVtbl->setupProcessing(audio, &setup) == kResultOk;
    audio->lpVtbl->release(audio);
    ok = ok && p->lpVtbl->activateBus(p, kAudio, kInput, 0, 1) == kResultOk;
    ok = ok && p->lpVtbl->activateBus(p, kAudio, kOutput, 0, 1) == kResultOk;
    return ok && p->lpVtbl->setActive(p, 1) == kResultOk;
}

IAudioProcessor* stressAudioProcessor(IComponent* p) {
    void* obj = nullptr;
    if (p->lpVtbl->queryInterface(p, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj) != kResultOk) return nullptr;
    return static_cast<IAudioProcessor*>(obj);
}

tresult stressProcess(IAudioProcessor* audio, const float* in, float* out, int32 frames, IParameterChanges* changes) {
    float* inChannel = const_cast<float*>(in);
    float* outChannel = out;
    AudioBusBuffers input{};
    input.numChannels = 1;
    input.channelBuffers32 = &inChannel;
    AudioBusBuffers output{};
    output.numChannels = 1;
    output.channelBuffers32 = &outChannel;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = changes;
    return audio->lpVtbl->process(audio, &data);
}

bool stressAllFinite(const float* samples, int32 frames) {
    for (int32 i = 0; i < frames; ++i)
        if (!std::isfinite(samples[i])) return false;
    return true;
}

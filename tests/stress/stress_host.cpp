/*
 * Takes a component through initialize, setupProcessing, activateBus and setActive in that order,
 * stopping at the first call that fails, and checks sample buffers for NaN and infinity.
 */
#include "stress/stress_host.h"

#include <cmath>

bool stressStartProcessor(IComponent* p) {
    if (p->lpVtbl->initialize(p, nullptr) != kResultOk) return false;
    IAudioProcessor* audio = stressAudioProcessor(p);
    if (!audio) return false;
    ProcessSetup setup{kRealtime, kSample32, 2048, 48000.0};
    // The result is kept, not returned at once, so that the counted reference is released whether
    // setup succeeded or not.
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

bool stressAllFinite(const float* samples, int32 frames) {
    for (int32 i = 0; i < frames; ++i)
        if (!std::isfinite(samples[i])) return false;
    return true;
}

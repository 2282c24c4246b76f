// What the load and soak programs share: the bundle opened and entered as a
// host does, a processor set up for mono audio, and a pseudo-random source
// that makes every run the same.
#pragma once

#include <cstdint>
#include <vector>

#include "host/loader.h"

struct Lcg {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    // lo..hi inclusive.
    int32 in(int32 lo, int32 hi) { return lo + static_cast<int32>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// initialize, 48 kHz, both buses on, setActive(true).
bool stressStartProcessor(IComponent* processor);

// The processor's IAudioProcessor interface (one counted reference, which
// the caller releases), or null.
IAudioProcessor* stressAudioProcessor(IComponent* processor);

// Every sample finite.
bool stressAllFinite(const float* samples, int32 frames);

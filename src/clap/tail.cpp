// The tail extension: how long the filters ring after the input stops, at
// the rate of the last activation and the values as last changed, measured
// on a DSP instance of its own (pluginDspTailSamples).  A measurement costs
// well under a millisecond; the last answer is kept for its rate and values,
// so that a host that asks every block pays for it once.  Either thread may
// ask: no allocation, no lock, no waiting (a thread that finds the kept
// answer being written measures for itself).
#include <bit>

#include "clap/clap_plugin.h"
#include "dsp/fp_mode.h"

namespace {

uint32 clapTailGet(const clap_plugin_t* plugin) {
    clapPlugin* p = clapPluginFrom(plugin);
    float rate = p->tailRate.load(std::memory_order_relaxed);
    if (rate <= 0.0f) return 0; // never active: nothing has sounded
    float values[parameterCount];
    uint32 key[1 + parameterCount] = {std::bit_cast<uint32>(rate)};
    for (std::size_t row = 0; row < parameterCount; row++) {
        values[row] = p->shown[row].load(std::memory_order_relaxed);
        key[1 + row] = std::bit_cast<uint32>(values[row]);
    }

    uint32 count = p->tailCount.load(std::memory_order_acquire);
    if ((count & 1) == 0) {
        bool same = true;
        for (std::size_t k = 0; k < 1 + parameterCount; k++)
            same = same && p->tailKey[k].load(std::memory_order_acquire) == key[k];
        // Acquire loads: the count's second reading cannot come before them,
        // and a field a writer has begun to change shows its odd count.
        uint32 kept = p->tailSamples.load(std::memory_order_acquire);
        if (same && kept != 0 && p->tailCount.load(std::memory_order_relaxed) == count) return kept;
    }

    fpModeSaved entry = fpModeEnterFlushToZero();
    uint32 samples = pluginDspTailSamples(rate, values);
    fpModeLeave(entry);

    if ((count & 1) == 0 &&
        p->tailCount.compare_exchange_strong(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        // Release stores: whoever reads one of them also sees the odd count.
        for (std::size_t k = 0; k < 1 + parameterCount; k++)
            p->tailKey[k].store(key[k], std::memory_order_release);
        p->tailSamples.store(samples, std::memory_order_release);
        p->tailCount.store(count + 2, std::memory_order_release);
    }
    return samples;
}

} // namespace

const clap_plugin_tail_t clapTail = {.get = clapTailGet};

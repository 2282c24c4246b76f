// FNV-1a digest of the cabinet's output over a render that exercises every
// path: settled and gliding cutoffs, tone glides, three sample rates and an
// empty block.  Two builds that print the same digest computed the same bits,
// whatever their optimisation level or platform.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "dsp/plugin_dsp.h"

namespace {

struct Digest {
    std::uint64_t h = 0xCBF29CE484222325u;
    void add(const void* data, std::size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; i++)
            h = (h ^ p[i]) * 0x100000001B3u;
    }
};

} // namespace

int main() {
    static float x[4096], y[4096];
    // A chirp from the module's own sine, so that no C library's sine enters.
    for (int i = 0; i < 4096; i++)
        x[i] = gs_sin_turnsf(0.00005f * static_cast<float>(i) * static_cast<float>(i % 977));
    Digest digest;
    pluginDsp dsp;
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        pluginDspInit(&dsp);
        pluginDspSetSampleRate(&dsp, rate);
        pluginDspReset(&dsp);
        const float* inputs[1] = {x};
        float* outputs[1] = {y};
        for (int block = 0; block < 64; block++) {
            std::size_t n = static_cast<std::size_t>((block * 379) % 4097);
            pluginDspSetParameter(&dsp, static_cast<std::size_t>(block % 3), static_cast<float>((block * 37) % 101));
            pluginDspProcess(&dsp, inputs, outputs, n);
            digest.add(y, n * sizeof(float));
        }
        digest.add(&dsp, sizeof(dsp));
    }
    float probes[] = {1.0f, 3.0f, 0.001f, -2.5f, 0.3f, 0.125f, 1.0f};
    for (float p : probes) {
        float r[] = {gs_recipf(p), gs_floorf(p), gs_sin_turnsf(p), gs_cos_turnsf(p), gs_tanf(p)};
        digest.add(r, sizeof(r));
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(digest.h));
    return 0;
}

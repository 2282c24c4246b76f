// The stereo DSP beside the mono one at each lane width the processor
// offers: one channel through pluginDspProcess, two through
// pluginDspProcessPair, settled and with both cutoffs jumping between
// their extremes at every block, under flush-to-zero as the plug-ins run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>
#include <xmmintrin.h>

#include "bench_signal.h"
#include "dsp/gs_cpu.h"
#include "dsp/plugin_dsp.h"

namespace {

// Holds the lane width for one case. The setter takes no instance, so the choice would outlast the
// case; the destructor goes back to the widest the processor offers, not to whatever was set
// before.
struct LaneWidth {
    explicit LaneWidth(bool eight) { gs_cab_set_avx2(eight); }
    ~LaneWidth() { gs_cab_set_avx2(gs_cpu_has_avx2()); }
    LaneWidth(const LaneWidth&) = delete;
    LaneWidth& operator=(const LaneWidth&) = delete;
};

// The member initialiser reads the control register before the constructor body runs, so `saved`
// is the caller's state. 0x8040 sets flush-to-zero (bit 15) and denormals-are-zero (bit 6), for
// this thread only.
struct FlushToZero {
    unsigned saved = _mm_getcsr();
    FlushToZero() { _mm_setcsr(saved | 0x8040); }
    ~FlushToZero() { _mm_setcsr(saved); }
    FlushToZero(const FlushToZero&) = delete;
    FlushToZero& operator=(const FlushToZero&) = delete;
};

void pairCase(benchmark::State& state, bool stereo, bool glide, bool eight) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    // The empty loop still runs the state through its iterations, and returning before
    // reportSamples leaves the case without a "samples" counter.
    if (eight && !gs_cpu_has_avx2()) {
        // No figure: the table shows "-" for a width the processor lacks.
        for (auto _ : state) {
        }
        return;
    }
    // Both guards live until the function returns, so they cover set-up and every timed block.
    LaneWidth width(eight);
    FlushToZero ftz;
    pluginDsp left, right;
    pluginDspInit(&left);
    pluginDspSetSampleRate(&left, benchRate);
    pluginDspReset(&left);
    // Copied after the reset, so both channels start from identical coefficients and memory.
    right = left;
    std::vector<float> x0 = benchNoise(n), x1 = benchNoise(n, 777), y0(n), y1(n);
    const float* inputs[2] = {x0.data(), x1.data()};
    float* outputs[2] = {y0.data(), y1.data()};
    int block = 0;
    for (auto _ : state) {
        if (glide) {
            // Even blocks take 100 and odd ones 0: block 0 gives 100, block 1 gives 0, so the
            // target moves every time.
            float e = block++ & 1 ? 0.0f : 100.0f;
            pluginDspSetParameter(&left, 0, e);
            pluginDspSetParameter(&left, 1, e);
        }
        if (stereo) {
            unsigned said[2];
            pluginDspProcessPair(&left, &right, inputs, outputs, n, said);
        } else {
            // Only the first entry of each array matters here; y1 stays at zero.
            pluginDspProcess(&left, inputs, outputs, n);
        }
        benchmark::DoNotOptimize(y0.data());
        benchmark::DoNotOptimize(y1.data());
        benchmark::ClobberMemory();
    }
    // Counts frames, not channel samples: a stereo block of 512 reports 512, though 1024 samples
    // were processed.
    reportSamples(state, n);
}

// The suffix 4 or 8 is the lane width, passed as the last flag.
void pair_mono_settled_4(benchmark::State& s) { pairCase(s, false, false, false); }
void pair_stereo_settled_4(benchmark::State& s) { pairCase(s, true, false, false); }
void pair_mono_gliding_4(benchmark::State& s) { pairCase(s, false, true, false); }
void pair_stereo_gliding_4(benchmark::State& s) { pairCase(s, true, true, false); }
void pair_mono_settled_8(benchmark::State& s) { pairCase(s, false, false, true); }
void pair_stereo_settled_8(benchmark::State& s) { pairCase(s, true, false, true); }
void pair_mono_gliding_8(benchmark::State& s) { pairCase(s, false, true, true); }
void pair_stereo_gliding_8(benchmark::State& s) { pairCase(s, true, true, true); }

} // namespace

BENCHMARK(pair_mono_settled_4)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(pair_stereo_settled_4)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(pair_mono_gliding_4)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(pair_stereo_gliding_4)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(pair_mono_settled_8)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(pair_stereo_settled_8)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(pair_mono_gliding_8)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(pair_stereo_gliding_8)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);

// In a translation unit of its own, so that the fast schedule's code does
// not change how the other cases' loops are inlined.
#include "bench_signal.h"
#include "dsp/plugin_dsp.h"

namespace {

// What the non-finite check costs a block of finite samples: the DSP
// instance (each input sample checked, the filter memory checked once per
// block) against the same fast schedule without either.
void nonFiniteCheck(benchmark::State& state, bool checked, bool glide) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    pluginDsp dsp;
    pluginDspInit(&dsp);
    pluginDspSetSampleRate(&dsp, benchRate);
    pluginDspReset(&dsp);
    std::vector<float> x = benchNoise(n), y(n);
    const float* inputs[1] = {x.data()};
    float* outputs[1] = {y.data()};
    int block = 0;
    for (auto _ : state) {
        if (glide) {
            float e = static_cast<float>(block++ & 1 ? 0 : 1);
            gs_cab_set_cutoff_low(&dsp.cabCoeffs, e);
            gs_cab_set_cutoff_high(&dsp.cabCoeffs, e);
        }
        if (checked)
            pluginDspProcess(&dsp, inputs, outputs, n);
        else
            gs_cab_process_fast(&dsp.cabCoeffs, &dsp.cabState, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportSamples(state, n);
}

void check_on_settled(benchmark::State& state) { nonFiniteCheck(state, true, false); }
void check_off_settled(benchmark::State& state) { nonFiniteCheck(state, false, false); }
void check_on_gliding(benchmark::State& state) { nonFiniteCheck(state, true, true); }
void check_off_gliding(benchmark::State& state) { nonFiniteCheck(state, false, true); }

} // namespace

BENCHMARK(check_on_settled)->Arg(512);
BENCHMARK(check_off_settled)->Arg(512);
BENCHMARK(check_on_gliding)->Arg(512);
BENCHMARK(check_off_gliding)->Arg(512);

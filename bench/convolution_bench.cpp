// What users pick instead of a modelled cabinet: a 2048-tap impulse
// response (random, decaying) through a uniformly partitioned FFT
// convolution, one partition per block, all of it in the calling thread, so
// that the time measured is all the work.  Built only where zita-convolver
// is installed; elsewhere the ratio table says that the case is missing.
#if GS_BENCH_HAVE_ZITA
#include <zita-convolver.h>

#include <cmath>
#include <cstring>

#include "bench_signal.h"

namespace {

constexpr unsigned taps = 2048;

std::vector<float> decayingResponse() {
    std::vector<float> h = benchNoise(taps, 777);
    for (unsigned i = 0; i < taps; i++)
        h[i] *= std::exp(-6.0f * static_cast<float>(i) / taps);
    return h;
}

void convolution_2048(benchmark::State& state) {
    unsigned n = static_cast<unsigned>(state.range(0));
    Convproc conv;
    std::vector<float> h = decayingResponse();
    if (conv.configure(1, 1, taps, n, n, n, 0.0f) != 0 || conv.impdata_create(0, 0, 1, h.data(), 0, taps) != 0 ||
        conv.start_process(0, 0) != 0) {
        state.SkipWithError("zita-convolver refused the configuration");
        return;
    }
    std::vector<float> x = benchNoise(n), y(n);
    for (auto _ : state) {
        std::memcpy(conv.inpdata(0), x.data(), n * sizeof(float));
        conv.process(true);
        std::memcpy(y.data(), conv.outdata(0), n * sizeof(float));
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    conv.stop_process();
    conv.cleanup();
    reportSamples(state, n);
}

} // namespace

BENCHMARK(convolution_2048)->Arg(64)->Arg(512);
#endif

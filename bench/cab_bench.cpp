// The cabinet's cost per sample: settled and gliding controls, the bare
// kernel on frozen coefficients, the textbook network, and denormal inputs.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>
#include <xmmintrin.h>

#include "bench_signal.h"
#include "dsp/gs_cab.h"
#include "textbook_cab.h"

namespace {

constexpr float rate = benchRate;
// Bit 15 (0x8000) flushes subnormal results to zero, and bit 6 (0x0040) reads subnormal operands
// as zero.
constexpr std::uint32_t mxcsrFtzDaz = 0x8040;

std::vector<float> noise(std::size_t n) { return benchNoise(n); }

// A cabinet ready to process. The constructor's order matters: the sample rate goes in before the
// coefficients are reset, and the state is reset last because that call takes the finished
// coefficients.
struct Cab {
    gs_cab_coeffs coeffs;
    gs_cab_state state;
    Cab() {
        gs_cab_init(&coeffs);
        gs_cab_set_sample_rate(&coeffs, rate);
        gs_cab_reset_coeffs(&coeffs);
        gs_cab_reset_state(&coeffs, &state);
    }
};

void setCutoffs(gs_cab_coeffs* c, float e) {
    gs_cab_set_cutoff_low(c, e);
    gs_cab_set_cutoff_high(c, e);
}

// Share of samples in which some filter still glides, when the cutoffs jump
// between their extremes at every block of n samples (counted untimed).
double glidingShare(std::size_t n) {
    // A cabinet of its own, so that counting leaves the timed one untouched.
    Cab cab;
    std::vector<float> x = noise(n), y(n);
    std::size_t moving = 0, total = 0;
    for (int block = 0; block < 8; block++) {
        setCutoffs(&cab.coeffs, static_cast<float>(block & 1 ? 0 : 1));
        gs_cab_update_coeffs_block(&cab.coeffs);
        for (std::size_t i = 0; i < n; i++) {
            const gs_cab_coeffs& c = cab.coeffs;
            // Checked before this sample's update, so a sample counts as moving when that update
            // still has work to do. The exact float comparison needs the smoothed values to land
            // on their targets, not just come close.
            bool settled = c.lowpass_coeffs.cutoff == c.lowpass_coeffs.cutoff_smoothed &&
                           c.lowpass_coeffs.prewarp_smoothed == c.lowpass_coeffs.cutoff &&
                           c.highpass_coeffs.cutoff == c.highpass_coeffs.cutoff_smoothed &&
                           c.highpass_coeffs.prewarp_smoothed == c.highpass_coeffs.cutoff;
            moving += settled ? 0 : 1;
            total++;
            gs_cab_update_coeffs(&cab.coeffs);
            y[i] = gs_cab_step(&cab.coeffs, &cab.state, x[i]);
        }
    }
    // The total is 8 * n, so n must be above zero. With n = 512, 1024 moving samples out of 4096
    // give 0.25.
    return static_cast<double>(moving) / static_cast<double>(total);
}

void cab_settled(benchmark::State& state) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    Cab cab;
    std::vector<float> x = noise(n), y(n);
    for (auto _ : state) {
        // The controls stay where the constructor left them, while the filter state carries on
        // from one iteration to the next.
        gs_cab_process(&cab.coeffs, &cab.state, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportSamples(state, n);
}

void cab_gliding(benchmark::State& state) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    Cab cab;
    std::vector<float> x = noise(n), y(n);
    int block = 0;
    for (auto _ : state) {
        // Block 0 jumps to 1, block 1 to 0, and so on. The setters are inside the timed loop, so
        // their cost is part of the figure.
        setCutoffs(&cab.coeffs, static_cast<float>(block++ & 1 ? 0 : 1));
        gs_cab_process(&cab.coeffs, &cab.state, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportSamples(state, n);
    // Counted after the timed loop. The ratio table finds this counter by its name.
    state.counters["gliding_share"] = glidingShare(n);
}

// The floor: only the four filter steps and the output sum.
void cab_kernel(benchmark::State& state) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    Cab cab;
    std::vector<float> x = noise(n), y(n);
    for (auto _ : state) {
        // No coefficient update is called here, so the gap between this case and cab_settled is
        // what the rest of gs_cab_process costs.
        for (std::size_t i = 0; i < n; i++)
            y[i] = gs_cab_step(&cab.coeffs, &cab.state, x[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportSamples(state, n);
}

// Body of both textbook cases. Settled or not, each sample pays for four std::tan calls, one per
// filter.
void textbook(benchmark::State& state, bool glide) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    textbookCab cab;
    textbookCabInit(&cab, rate);
    std::vector<float> x = noise(n), y(n);
    int block = 0;
    for (auto _ : state) {
        // 1 sets the cutoffs to 200 and 8000 Hz, 0 sets them to 50 and 2000 Hz.
        if (glide) textbookCabSetCutoffs(&cab, static_cast<float>(block++ & 1 ? 0 : 1));
        textbookCabProcess(&cab, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportSamples(state, n);
}

void textbook_settled(benchmark::State& state) { textbook(state, false); }
void textbook_gliding(benchmark::State& state) { textbook(state, true); }

// A cabinet whose filter memory has decayed from an impulse until every
// value is below the smallest normal float: silence from here on runs on
// subnormal numbers unless the processor flushes them.
gs_cab_state decayedIntoSubnormals(const Cab& ready) {
    // Works on a copy, so the caller's cabinet keeps its state.
    Cab cab = ready;
    std::vector<float> x(64, 0.0f), y(64);
    x[0] = 1.0f;
    // The cap ends the loop even if the state never gets small enough: 100000 blocks of 64 samples
    // are about 133 s of sound at 48 kHz.
    for (int block = 0; block < 100000; block++) {
        gs_cab_process(&cab.coeffs, &cab.state, x.data(), y.data(), x.size());
        // Only the first block carries the impulse; the rest are silence.
        x[0] = 0.0f;
        // Reads the state as a plain array of floats, so gs_cab_state must hold nothing but
        // floats.
        const float* f = reinterpret_cast<const float*>(&cab.state);
        float largest = 0.0f;
        for (std::size_t i = 0; i < sizeof(cab.state) / sizeof(float); i++)
            largest = std::fmax(largest, std::fabs(f[i]));
        if (largest < FLT_MIN) break;
    }
    return cab.state;
}

// Both cases start every block from a stored state, so that the decaying one
// stays in the subnormal range however long the run.
void denormals(benchmark::State& state, bool decaying) {
    constexpr std::size_t n = 512;
    // Here the benchmark argument is the flush switch, not a block size; the block is fixed at
    // 512.
    bool flush = state.range(0) != 0;
    Cab cab;
    std::vector<float> x = decaying ? std::vector<float>(n, 0.0f) : noise(n), y(n);
    gs_cab_state start = cab.state;
    if (decaying) {
        // Must run before MXCSR is changed below: with flushing on, the state would drop to zero
        // instead of passing through the subnormal range.
        start = decayedIntoSubnormals(cab);
    } else {
        // One untimed block of noise fills the filter memory, so the steady case starts from
        // ordinary values.
        gs_cab_process(&cab.coeffs, &cab.state, x.data(), y.data(), n);
        start = cab.state;
    }
    unsigned saved = _mm_getcsr();
    // Both bits are set or cleared explicitly, so the result does not depend on the mode the
    // thread came with.
    _mm_setcsr(flush ? saved | mxcsrFtzDaz : saved & ~mxcsrFtzDaz);
    for (auto _ : state) {
        // This copy is timed in both cases, so it weighs equally on each side of their ratio.
        cab.state = start;
        gs_cab_process(&cab.coeffs, &cab.state, x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    // MXCSR belongs to the thread, so without this the cases run afterwards would inherit the
    // mode.
    _mm_setcsr(saved);
    reportSamples(state, n);
}

void denormal_steady(benchmark::State& state) { denormals(state, false); }
void denormal_decaying(benchmark::State& state) { denormals(state, true); }

} // namespace

// The table looks figures up by function name and argument, so renaming a case or changing a size
// here needs the same change in bench/ratio_table.cpp.
BENCHMARK(cab_kernel)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(cab_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(cab_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(textbook_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(textbook_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(denormal_steady)->ArgName("ftz")->Arg(0)->Arg(1);
BENCHMARK(denormal_decaying)->ArgName("ftz")->Arg(0)->Arg(1);

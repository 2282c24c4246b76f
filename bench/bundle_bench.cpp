// What a host pays: the built bundle loaded through its exported entry
// points and driven through the processor's tables, one process call per
// block, settled and with both cutoffs jumping between their extremes at
// every block (so that they glide all through blocks of up to ~1500 samples);
// and the same on silent input, after the filters have rung out or from a
// cleared memory; and the entry call on its own, a block of no samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_signal.h"
#include "host/context.h"
#include "host/loader.h"
#include "host/mono_block.h"
#include "host/param_changes.h"

namespace {

constexpr ParamID idCutoffLow = 0x2F749FE2;
constexpr ParamID idCutoffHigh = 0x1075B514;

// One module for the whole run, as a host keeps it loaded.
LoadedModule* bundle(std::string* error) {
    static LoadedModule module;
    static std::string loadError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* dir = bundleDirFromEnvironment();
        if (!loadBundle(dir ? dir : GS_BENCH_BUNDLE_DIR, &module, &loadError)) module = LoadedModule{};
    }
    *error = loadError;
    return module.factory ? &module : nullptr;
}

// A processor initialised, set up for `rate` and blocks of up to 8192
// samples, both buses on, active and told to process.
struct BundleProcessor {
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    HostContext context;
    std::string error;

    explicit BundleProcessor(double rate) {
        LoadedModule* module = bundle(&error);
        if (!module) return;
        component = createProcessor(module->factory);
        void* obj = nullptr;
        if (!component ||
            component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj) != kResultOk) {
            error = "the factory made no processor";
            return;
        }
        audio = static_cast<IAudioProcessor*>(obj);
        ProcessSetup setup{kRealtime, kSample32, 8192, rate};
        bool ok = component->lpVtbl->initialize(component, context.get()) == kResultOk &&
                  audio->lpVtbl->setupProcessing(audio, &setup) == kResultOk &&
                  component->lpVtbl->activateBus(component, kAudio, kInput, 0, 1) == kResultOk &&
                  component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1) == kResultOk &&
                  component->lpVtbl->setActive(component, 1) == kResultOk;
        if (!ok) error = "the processor refused its set-up";
        audio->lpVtbl->setProcessing(audio, 1); // as a host calls it; "not implemented" is a fine answer
    }
    ~BundleProcessor() { closeProcessor(component, audio); }
    BundleProcessor(const BundleProcessor&) = delete;
    BundleProcessor& operator=(const BundleProcessor&) = delete;
};

void bundleCase(benchmark::State& state, bool glide, BenchInput input = BenchInput::sound) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    BundleProcessor p(benchRate);
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    // Both cutoffs at 0 or at 1, at offset 0 of the block.
    HostParamChanges extremes[2];
    for (int e = 0; e < 2; e++) {
        extremes[e].addPoint(idCutoffLow, 0, e);
        extremes[e].addPoint(idCutoffHigh, 0, e);
    }
    std::vector<float> x = benchNoise(n), y(n);
    int32 frames = static_cast<int32>(n);
    if (input != BenchInput::sound) {
        if (input == BenchInput::rungOut) processMonoBlock(p.audio, kRealtime, x.data(), y.data(), frames, nullptr);
        x.assign(n, 0.0f);
        for (std::size_t done = 0; input == BenchInput::rungOut && done < benchRingOut; done += n)
            processMonoBlock(p.audio, kRealtime, x.data(), y.data(), frames, nullptr);
    }
    int block = 0;
    for (auto _ : state) {
        IParameterChanges* changes = glide ? extremes[block++ & 1].get() : nullptr;
        processMonoBlock(p.audio, kRealtime, x.data(), y.data(), frames, changes);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportSamples(state, n);
}

// What a process call costs that has no samples to work on: the entry
// point's own share of every block (the DSP sees a block of none).
void bundle_entry(benchmark::State& state) {
    BundleProcessor p(benchRate);
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    float x = 0.0f, y = 0.0f;
    for (auto _ : state) {
        processMonoBlock(p.audio, kRealtime, &x, &y, 0, nullptr);
        benchmark::ClobberMemory();
    }
    reportCalls(state);
}

void bundle_settled(benchmark::State& state) { bundleCase(state, false); }
void bundle_gliding(benchmark::State& state) { bundleCase(state, true); }
void bundle_silent_settled(benchmark::State& state) { bundleCase(state, false, BenchInput::rungOut); }
void bundle_silent_gliding(benchmark::State& state) { bundleCase(state, true, BenchInput::rungOut); }
void bundle_cleared_gliding(benchmark::State& state) { bundleCase(state, true, BenchInput::cleared); }

} // namespace

BENCHMARK(bundle_entry);
BENCHMARK(bundle_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(bundle_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(bundle_silent_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(bundle_silent_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(bundle_cleared_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);

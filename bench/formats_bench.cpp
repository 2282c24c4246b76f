// The same host's view through the plug-in's other two entry points: the
// CLAP module through clap_entry, its factory and process, and the LV2
// module through lv2_descriptor, its ports and run, each settled and with
// both cutoffs jumping between their extremes at every block, on sound and
// on silence, as in the VST 3 bundle's cases.  The stereo plug-ins of both
// formats run the sound cases on two channels (the left one the mono cases'
// signal); their figures are per sample frame, both channels together.
// And each entry call on its own: a block of no samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#if GS_BENCH_HAVE_LV2
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#endif

#include "bench_signal.h"
#include "host/clap_host.h"

namespace {

constexpr const char* clapPluginId = "example.velmarix.gs_example_fx_cab";
constexpr const char* clapStereoPluginId = "example.velmarix.gs_example_fx_cab_stereo";
// The parameters' identifiers, as CLAP takes them from the VST 3 tables,
// and their rows (LV2's control ports come in row order): cutoff low, cutoff
// high, tone.
constexpr std::uint32_t idCutoffLow = 0x2F749FE2;
constexpr std::uint32_t idCutoffHigh = 0x1075B514;
constexpr std::uint32_t controlCount = 3;
constexpr double cutoffExtremes[2] = {0.0, 100.0}; // plain values, percent

// One module for the whole run, as a host keeps it loaded.
ClapModule* clapModule(std::string* error) {
    static ClapModule module;
    static std::string loadError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* path = clapModuleFromEnvironment();
        if (!loadClapModule(path ? path : GS_BENCH_CLAP_MODULE, &module, &loadError)) module = ClapModule{};
    }
    *error = loadError;
    return module.factory ? &module : nullptr;
}

// One block through a stereo plug-in: one stereo buffer each way.
void clapProcessStereo(const clap_plugin_t* p, float* const* in, float* const* out, std::uint32_t frames,
                       const clap_input_events_t* events) {
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    clap_audio_buffer_t input{inputs, nullptr, 2, 0, 0};
    clap_audio_buffer_t output{outputs, nullptr, 2, 0, 0};
    ClapEvents none;
    ClapOutEvents sink;
    clap_process_t process{-1, frames, nullptr, &input, &output, 1, 1, events ? events : none.get(), sink.get()};
    p->process(p, &process);
}

// The mono or the stereo plug-in made for `host`, active and processing;
// null, and the case skipped, where it cannot be had.
const clap_plugin_t* clapOpen(benchmark::State& state, ClapHost* host, bool stereo) {
    std::string error;
    ClapModule* module = clapModule(&error);
    if (!module) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    const clap_plugin_t* p =
        module->factory->create_plugin(module->factory, host->get(), stereo ? clapStereoPluginId : clapPluginId);
    if (!p || !p->init(p) || !p->activate(p, benchRate, 1, 8192) || !p->start_processing(p)) {
        if (p) p->destroy(p);
        state.SkipWithError("the CLAP plug-in refused its set-up");
        return nullptr;
    }
    return p;
}

void clapCase(benchmark::State& state, bool glide, BenchInput input = BenchInput::sound, bool stereo = false) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    ClapHost host;
    const clap_plugin_t* p = clapOpen(state, &host, stereo);
    if (!p) return;
    ClapEvents extremes[2];
    for (int e = 0; e < 2; e++) {
        extremes[e].add(idCutoffLow, 0, cutoffExtremes[e]);
        extremes[e].add(idCutoffHigh, 0, cutoffExtremes[e]);
    }
    std::vector<float> x = benchNoise(n), y(n), xRight(x.rbegin(), x.rend()), yRight(n);
    float* ins[2] = {x.data(), xRight.data()};
    float* outs[2] = {y.data(), yRight.data()};
    std::uint32_t frames = static_cast<std::uint32_t>(n);
    if (input != BenchInput::sound) {
        if (input == BenchInput::rungOut) clapProcessMono(p, x.data(), y.data(), frames, nullptr);
        x.assign(n, 0.0f);
        for (std::size_t done = 0; input == BenchInput::rungOut && done < benchRingOut; done += n)
            clapProcessMono(p, x.data(), y.data(), frames, nullptr);
    }
    int block = 0;
    for (auto _ : state) {
        const clap_input_events_t* events = glide ? extremes[block++ & 1].get() : nullptr;
        if (stereo)
            clapProcessStereo(p, ins, outs, frames, events);
        else
            clapProcessMono(p, x.data(), y.data(), frames, events);
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(yRight.data());
        benchmark::ClobberMemory();
    }
    p->stop_processing(p);
    p->deactivate(p);
    p->destroy(p);
    reportSamples(state, n);
}

// A process call with no samples: the entry point's own share of a block.
void clap_entry(benchmark::State& state) {
    ClapHost host;
    const clap_plugin_t* p = clapOpen(state, &host, false);
    if (!p) return;
    float x = 0.0f, y = 0.0f;
    for (auto _ : state) {
        clapProcessMono(p, &x, &y, 0, nullptr);
        benchmark::ClobberMemory();
    }
    p->stop_processing(p);
    p->deactivate(p);
    p->destroy(p);
    reportCalls(state);
}

void clap_settled(benchmark::State& state) { clapCase(state, false); }
void clap_gliding(benchmark::State& state) { clapCase(state, true); }
void clap_stereo_settled(benchmark::State& state) { clapCase(state, false, BenchInput::sound, true); }
void clap_stereo_gliding(benchmark::State& state) { clapCase(state, true, BenchInput::sound, true); }
void clap_silent_settled(benchmark::State& state) { clapCase(state, false, BenchInput::rungOut); }
void clap_silent_gliding(benchmark::State& state) { clapCase(state, true, BenchInput::rungOut); }
void clap_cleared_gliding(benchmark::State& state) { clapCase(state, true, BenchInput::cleared); }

#if GS_BENCH_HAVE_LV2
// Port layout: audio in, audio out, then one control per parameter row;
// the stereo plug-in's: the left and right inputs, the left and right
// outputs, then the controls.
constexpr std::uint32_t lv2PortIn = 0, lv2PortOut = 1, lv2PortFirstControl = 2;
constexpr std::uint32_t lv2StereoPortsIn[2] = {0, 1}, lv2StereoPortsOut[2] = {2, 3}, lv2StereoPortFirstControl = 4;

const LV2_Descriptor* lv2Descriptor(std::string* error, bool stereo = false) {
    static const LV2_Descriptor* descriptor = nullptr;
    static const LV2_Descriptor* stereoDescriptor = nullptr;
    static std::string loadError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string path = std::string(GS_BENCH_LV2_BUNDLE_DIR) + "/gs_example_fx_cab.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto entry = handle
                         ? reinterpret_cast<const LV2_Descriptor* (*)(std::uint32_t)>(dlsym(handle, "lv2_descriptor"))
                         : nullptr;
        descriptor = entry ? entry(0) : nullptr;
        stereoDescriptor = entry ? entry(1) : nullptr;
        if (!descriptor || !stereoDescriptor) loadError = path + ": no LV2 descriptor";
    }
    *error = loadError;
    return stereo ? stereoDescriptor : descriptor;
}

// An instance of the mono or the stereo plug-in with its controls on
// `controls`; null, and the case skipped, where there is none.
LV2_Handle lv2Open(benchmark::State& state, const LV2_Descriptor** d, float* controls, bool stereo) {
    std::string error;
    *d = lv2Descriptor(&error, stereo);
    if (!*d) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    const LV2_Feature* noFeatures[] = {nullptr};
    LV2_Handle h = (*d)->instantiate(*d, benchRate, "/nowhere/", noFeatures);
    if (!h) {
        state.SkipWithError("the LV2 plug-in refused to instantiate");
        return nullptr;
    }
    for (std::uint32_t i = 0; i < controlCount; i++)
        (*d)->connect_port(h, (stereo ? lv2StereoPortFirstControl : lv2PortFirstControl) + i, &controls[i]);
    return h;
}

void lv2Case(benchmark::State& state, bool glide, BenchInput input = BenchInput::sound, bool stereo = false) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    const LV2_Descriptor* d = nullptr;
    float controls[controlCount] = {50.0f, 50.0f, 50.0f}; // the defaults
    LV2_Handle h = lv2Open(state, &d, controls, stereo);
    if (!h) return;
    std::vector<float> x = benchNoise(n), y(n), xRight(x.rbegin(), x.rend()), yRight(n);
    if (stereo) {
        d->connect_port(h, lv2StereoPortsIn[0], x.data());
        d->connect_port(h, lv2StereoPortsIn[1], xRight.data());
        d->connect_port(h, lv2StereoPortsOut[0], y.data());
        d->connect_port(h, lv2StereoPortsOut[1], yRight.data());
    } else {
        d->connect_port(h, lv2PortIn, x.data());
        d->connect_port(h, lv2PortOut, y.data());
    }
    d->activate(h);
    std::uint32_t frames = static_cast<std::uint32_t>(n);
    if (input != BenchInput::sound) {
        if (input == BenchInput::rungOut) d->run(h, frames);
        std::fill(x.begin(), x.end(), 0.0f); // the port keeps pointing at x
        for (std::size_t done = 0; input == BenchInput::rungOut && done < benchRingOut; done += n)
            d->run(h, frames);
    }
    int block = 0;
    for (auto _ : state) {
        if (glide) {
            float v = static_cast<float>(cutoffExtremes[block++ & 1]);
            controls[0] = v;
            controls[1] = v;
        }
        d->run(h, frames);
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(yRight.data());
        benchmark::ClobberMemory();
    }
    d->deactivate(h);
    d->cleanup(h);
    reportSamples(state, n);
}

// A run of no samples: the entry point's own share of a block.
void lv2_entry(benchmark::State& state) {
    const LV2_Descriptor* d = nullptr;
    float controls[controlCount] = {50.0f, 50.0f, 50.0f};
    LV2_Handle h = lv2Open(state, &d, controls, false);
    if (!h) return;
    float x = 0.0f, y = 0.0f;
    d->connect_port(h, lv2PortIn, &x);
    d->connect_port(h, lv2PortOut, &y);
    d->activate(h);
    for (auto _ : state) {
        d->run(h, 0);
        benchmark::ClobberMemory();
    }
    d->deactivate(h);
    d->cleanup(h);
    reportCalls(state);
}

void lv2_settled(benchmark::State& state) { lv2Case(state, false); }
void lv2_gliding(benchmark::State& state) { lv2Case(state, true); }
void lv2_stereo_settled(benchmark::State& state) { lv2Case(state, false, BenchInput::sound, true); }
void lv2_stereo_gliding(benchmark::State& state) { lv2Case(state, true, BenchInput::sound, true); }
void lv2_silent_settled(benchmark::State& state) { lv2Case(state, false, BenchInput::rungOut); }
void lv2_silent_gliding(benchmark::State& state) { lv2Case(state, true, BenchInput::rungOut); }
void lv2_cleared_gliding(benchmark::State& state) { lv2Case(state, true, BenchInput::cleared); }

BENCHMARK(lv2_entry);
BENCHMARK(lv2_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(lv2_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(lv2_stereo_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(lv2_stereo_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(lv2_silent_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(lv2_silent_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(lv2_cleared_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
#endif

} // namespace

BENCHMARK(clap_entry);
BENCHMARK(clap_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(clap_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(clap_stereo_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(clap_stereo_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(clap_silent_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(clap_silent_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(clap_cleared_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);

// The Audio Unit through its factory function, as AudioToolbox drives it:
// the Linux test module (the binding built with the tests' CoreFoundation
// stand-in) loaded with dlopen, an instance opened through the interface
// record the factory returns, its methods taken by selector, mono formats
// at the benchmark's rate, the input pulled through a render callback and
// the output rendered into the host's buffer, one render per block; settled,
// and with both cutoffs jumping between their extremes (SetParameter at the
// block's start) at every block, as in the other formats' cases.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/au_abi.h"
#include "bench_signal.h"
#include "engine/identity.h"

// The record AudioToolbox keeps for an instance and hands to Open; the
// stand-in's AudioUnitRender reads its first field.
struct ComponentInstanceRecord {
    AudioComponentPlugInInterface* plugin;
};

namespace {

constexpr AudioUnitParameterID idCutoffLow = 0x2F749FE2;
constexpr AudioUnitParameterID idCutoffHigh = 0x1075B514;
constexpr float cutoffExtremes[2] = {0.0f, 100.0f}; // percent, the parameters' own range
constexpr uint32 auMaxFrames = 8192;

// One module for the whole run, as a host keeps it loaded.
AudioComponentFactoryFunction auFactory(std::string* error) {
    static AudioComponentFactoryFunction factory = nullptr;
    static std::string loadError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* path = std::getenv("GS_AU_MODULE");
        if (!path) path = GS_BENCH_AU_MODULE;
        void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loadError = dlerror();
        } else {
            factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(handle, identityAuFactoryFunction));
            if (!factory) loadError = std::string(path) + ": no " + identityAuFactoryFunction;
        }
    }
    *error = loadError;
    return factory;
}

// The host's input: the callback lends the block's samples where the unit
// asks for none of its own memory, and copies them into its memory where it
// passes some.
struct AuInput {
    const float* samples = nullptr;
};

OSStatus auInputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32, uint32 frames,
                         AudioBufferList* io) {
    const float* samples = static_cast<AuInput*>(refCon)->samples;
    if (io->mNumberBuffers != 1) return kAudio_ParamError;
    AudioBuffer& b = io->mBuffers[0];
    if (!b.mData) {
        b.mData = const_cast<float*>(samples);
        b.mDataByteSize = frames * 4;
    } else {
        std::memcpy(b.mData, samples, frames * 4);
    }
    return noErr;
}

struct AuBenchInstance {
    ComponentInstanceRecord record{};
    AudioComponentPlugInInterface* plugin = nullptr;
    AudioUnitRenderProc render = nullptr;
    AudioUnitSetParameterProc setParameter = nullptr;
    AuInput input;
    std::string error;

    AuBenchInstance() {
        AudioComponentFactoryFunction factory = auFactory(&error);
        if (!factory) return;
        AudioComponentDescription desc{kAudioUnitType_Effect, auFourCharCode(identityAuSubtype),
                                       auFourCharCode(identityAuManufacturer), 0, 0};
        plugin = factory(&desc);
        record.plugin = plugin;
        if (!plugin || plugin->Open(plugin, &record) != noErr) {
            error = "the factory opened no Audio Unit";
            plugin = nullptr;
            return;
        }
        auto set = method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect);
        AudioStreamBasicDescription mono{
            benchRate, kAudioFormatLinearPCM, kAudioFormatFlagsCanonicalNonInterleaved, 4, 1, 4, 1, 32, 0};
        AURenderCallbackStruct callback{auInputCallback, &input};
        uint32 maxFrames = auMaxFrames;
        constexpr AudioUnitScope G = kAudioUnitScope_Global, I = kAudioUnitScope_Input, O = kAudioUnitScope_Output;
        bool ok = set(plugin, kAudioUnitProperty_MaximumFramesPerSlice, G, 0, &maxFrames, sizeof maxFrames) == noErr &&
                  set(plugin, kAudioUnitProperty_StreamFormat, I, 0, &mono, sizeof mono) == noErr &&
                  set(plugin, kAudioUnitProperty_StreamFormat, O, 0, &mono, sizeof mono) == noErr &&
                  set(plugin, kAudioUnitProperty_SetRenderCallback, I, 0, &callback, sizeof callback) == noErr &&
                  method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(plugin) == noErr;
        render = method<AudioUnitRenderProc>(kAudioUnitRenderSelect);
        setParameter = method<AudioUnitSetParameterProc>(kAudioUnitSetParameterSelect);
        if (!ok || !render || !setParameter) error = "the Audio Unit refused its set-up";
    }
    ~AuBenchInstance() {
        if (plugin) plugin->Close(plugin);
    }
    AuBenchInstance(const AuBenchInstance&) = delete;
    AuBenchInstance& operator=(const AuBenchInstance&) = delete;

    template <class Proc> Proc method(int16 selector) { return reinterpret_cast<Proc>(plugin->Lookup(selector)); }

    // One block: `in` pulled, the output into the host's `out`.
    OSStatus block(const float* in, float* out, uint32 frames, double* sampleTime) {
        input.samples = in;
        AudioBufferList list{1, {{1, frames * 4, out}}};
        AudioTimeStamp ts{};
        ts.mSampleTime = *sampleTime;
        ts.mFlags = 1; // the sample time is valid
        AudioUnitRenderActionFlags flags = 0;
        OSStatus status = render(plugin, &flags, &ts, 0, frames, &list);
        *sampleTime += frames;
        return status;
    }
};

void auCase(benchmark::State& state, bool glide) {
    std::size_t n = static_cast<std::size_t>(state.range(0));
    AuBenchInstance au;
    if (!au.error.empty()) {
        state.SkipWithError(au.error.c_str());
        return;
    }
    std::vector<float> x = benchNoise(n), y(n);
    uint32 frames = static_cast<uint32>(n);
    double sampleTime = 0;
    // One block before the timing, which must render: a refused render
    // would time nothing.
    if (au.block(x.data(), y.data(), frames, &sampleTime) != noErr) {
        state.SkipWithError("the Audio Unit refused to render");
        return;
    }
    int block = 0;
    for (auto _ : state) {
        if (glide) {
            float v = cutoffExtremes[block++ & 1];
            au.setParameter(au.plugin, idCutoffLow, kAudioUnitScope_Global, 0, v, 0);
            au.setParameter(au.plugin, idCutoffHigh, kAudioUnitScope_Global, 0, v, 0);
        }
        au.block(x.data(), y.data(), frames, &sampleTime);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    reportSamples(state, n);
}

void au_settled(benchmark::State& state) { auCase(state, false); }
void au_gliding(benchmark::State& state) { auCase(state, true); }

} // namespace

BENCHMARK(au_settled)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(au_gliding)->Arg(32)->Arg(64)->Arg(512)->Arg(4096);

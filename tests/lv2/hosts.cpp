/*
 * Renders one case through LV2 and through VST 3, so that tests can compare the outputs. Both
 * renderers split the input with the same partition and apply a block's changes in two groups:
 * those that come with a run of no samples, then those that come with the block itself. LV2 takes
 * a change as a value on a control port, VST 3 as a normalized point in a parameter queue. A host
 * that can't be set up records a test failure and yields an empty render.
 */
#include "lv2/hosts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "host/context.h"
#include "host/loader.h"
#include "host/mono_block.h"
#include "host/param_changes.h"
#include "host/stream.h"

namespace {

// The changes of `b` that the host hands in with a run of no samples
// before it (true), or with it (false).
std::vector<ControlChange> changesOf(const Block& b, bool emptyRunFirst) {
    // Keeps the order of the changes, so where one parameter changes twice the later value still
    // comes last.
    std::vector<ControlChange> out;
    for (const ControlChange& c : b.changes)
        if (c.emptyRunFirst == emptyRunFirst) out.push_back(c);
    return out;
}

// The 12-byte state: three little-endian floats.
std::vector<uint8_t> stateBytes(const Settings& values) {
    std::vector<uint8_t> bytes;
    // Shifting the bits out lowest byte first gives the same bytes on any host: 10.0f is
    // 0x41200000 and becomes 00 00 20 41.
    for (float v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(std::bit_cast<uint32_t>(v) >> shift));
    return bytes;
}

// Takes a VST 3 processor from loading to its active state in the constructor and back in the
// destructor. If the bundle doesn't load, `audio` stays null, and the caller must check it before
// calling process.
struct Vst3Processor {
    LoadedModule module;
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    HostContext context;

    Vst3Processor(const RenderCase& c, const Settings& start) {
        std::string error;
        if (!loadBundle(bundleDirFromEnvironment(), &module, &error)) {
            ADD_FAILURE() << error;
            return;
        }
        component = createProcessor(module.factory);
        void* obj = nullptr;
        component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj);
        audio = static_cast<IAudioProcessor*>(obj);
        component->lpVtbl->initialize(component, context.get());
        SpeakerArrangement in = kMono, out = kMono;
        audio->lpVtbl->setBusArrangements(audio, &in, 1, &out, 1);
        component->lpVtbl->activateBus(component, kAudio, kInput, 0, 1);
        component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1);
        ProcessSetup setup{kOffline, kSample32, static_cast<int32>(c.block), c.sampleRate};
        audio->lpVtbl->setupProcessing(audio, &setup);
        // The state goes in before the first activation, so the processor is activated with these
        // values already given.
        MemoryStream state(stateBytes(start));
        EXPECT_EQ(component->lpVtbl->setState(component, state.get()), kResultOk);
        component->lpVtbl->setActive(component, 1);
        // The first activation sees only this call without samples; the render itself runs in the
        // second one.
        process(nullptr, nullptr, 0, {});
        component->lpVtbl->setActive(component, 0);
        component->lpVtbl->setActive(component, 1);
    }

    Vst3Processor(const Vst3Processor&) = delete;
    Vst3Processor& operator=(const Vst3Processor&) = delete;

    ~Vst3Processor() {
        // The component and audio interfaces are code in the module, so they must be closed before
        // it is unloaded.
        closeProcessor(component, audio);
        unloadBundle(&module);
    }

    void process(const float* in, float* out, std::size_t n, const std::vector<ControlChange>& changes) {
        HostParamChanges params;
        // Offset 0 puts each change at the block's first sample. Without changes the processor
        // gets a null pointer, not an empty list.
        for (const ControlChange& c : changes)
            params.addPoint(parameterRows[c.parameter].id, 0, c.normalized);
        processMonoBlock(audio, kOffline, in, out, static_cast<int32>(n), params.empty() ? nullptr : params.get());
    }
};

} // namespace

std::vector<float> renderLv2(const LV2_Descriptor* descriptor, const RenderCase& c, const std::vector<float>& in,
                             bool inPlace) {
    Lv2Instance lv2(descriptor, c.sampleRate, c.block);
    if (!lv2.handle) {
        ADD_FAILURE() << "instantiate failed";
        return {};
    }
    lv2.inPlace = inPlace;
    // The start values must be in the control ports before activate, so that the plug-in is
    // activated with them in place.
    std::copy(c.start.begin(), c.start.end(), lv2.controls);
    lv2.activate();
    std::vector<float> out;
    for (const Block& b : partition(in.size(), c.block, c.changes)) {
        // True comes first: those changes are set and shown to the plug-in in a run of 0 samples,
        // and only then are the block's other changes written over them. Without changes of the
        // first kind there is no empty run. Controls keep their values from block to block, so
        // only changes are written.
        for (bool emptyRunFirst : {true, false}) {
            std::vector<ControlChange> now = changesOf(b, emptyRunFirst);
            for (const ControlChange& ch : now)
                lv2.controls[ch.parameter] = ch.lv2Value;
            if (emptyRunFirst && !now.empty()) lv2.run(nullptr, 0);
        }
        std::vector<float> got = lv2.run(in.data() + b.start, b.length);
        out.insert(out.end(), got.begin(), got.end());
    }
    lv2.deactivate();
    return out;
}

// The initial values come from `state`, not from c.start.
std::vector<float> renderVst3(const RenderCase& c, const Settings& state, const std::vector<float>& in) {
    Vst3Processor vst3(c, state);
    if (!vst3.audio) return {};
    std::vector<float> out(in.size());
    for (const Block& b : partition(in.size(), c.block, c.changes)) {
        std::vector<ControlChange> first = changesOf(b, true);
        // The same order as in renderLv2: the empty call with its changes, then the block with the
        // rest. Each block writes at its own offset in `out`, which already has its full size.
        if (!first.empty()) vst3.process(nullptr, nullptr, 0, first);
        vst3.process(in.data() + b.start, out.data() + b.start, b.length, changesOf(b, false));
    }
    return out;
}

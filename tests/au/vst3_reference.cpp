/*
 * Loads the VST 3 bundle, sets one processor up for offline mono 32-bit processing and runs the
 * input through it slice by slice. Buses and block size are set while the component is inactive,
 * before the state and the activation. The slices share one running position in input and output.
 */
#include "au/vst3_reference.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/context.h"
#include "host/loader.h"
#include "host/mono_block.h"
#include "host/param_changes.h"
#include "host/stream.h"

std::vector<float> renderVst3(double rate, const Settings& start, const std::vector<float>& in,
                              const std::vector<Slice>& slices) {
    LoadedModule module;
    std::string error;
    if (!loadBundle(bundleDirFromEnvironment(), &module, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    HostContext context;
    IComponent* component = createProcessor(module.factory);
    void* obj = nullptr;
    component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj);
    auto* audio = static_cast<IAudioProcessor*>(obj);
    component->lpVtbl->initialize(component, context.get());
    SpeakerArrangement mono = kMono, monoOut = kMono;
    audio->lpVtbl->setBusArrangements(audio, &mono, 1, &monoOut, 1);
    component->lpVtbl->activateBus(component, kAudio, kInput, 0, 1);
    component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1);
    // The setup needs the largest block to come: slices of 64 and 32 frames give 64.
    int32 longest = 0;
    for (const Slice& s : slices)
        longest = std::max(longest, static_cast<int32>(s.frames));
    ProcessSetup setup{kOffline, kSample32, longest, rate};
    audio->lpVtbl->setupProcessing(audio, &setup);
    MemoryStream state(stateBytes(start[0], start[1], start[2]));
    EXPECT_EQ(component->lpVtbl->setState(component, state.get()), kResultOk);
    component->lpVtbl->setActive(component, 1);
    processMonoBlock(audio, kOffline, nullptr, nullptr, 0, nullptr);
    component->lpVtbl->setActive(component, 0);
    component->lpVtbl->setActive(component, 1);

    // The slices' frames must add up to no more than the input's size; samples they do not reach
    // stay zero.
    std::vector<float> out(in.size());
    std::size_t at = 0;
    for (const Slice& s : slices) {
        HostParamChanges changes;
        std::vector<Point> points = s.points;
        // Stable, so points at the same offset keep the order they were given in.
        std::stable_sort(points.begin(), points.end(),
                         [](const Point& a, const Point& b) { return a.offset < b.offset; });
        // VST 3 takes normalized values: 25 percent goes in as 0.25.
        for (const Point& p : points)
            changes.addPoint(parameterRows[p.row].id, static_cast<int32>(p.offset), p.percent / 100.0);
        processMonoBlock(audio, kOffline, in.data() + at, out.data() + at, static_cast<int32>(s.frames),
                         changes.empty() ? nullptr : changes.get());
        at += s.frames;
    }
    // The interfaces' code lives in the module, so they are closed before it is unloaded.
    closeProcessor(component, audio);
    unloadBundle(&module);
    return out;
}

// Load: a thousand processors and a thousand controllers live side by side
// in interleaved order through their whole lives, and the module is opened,
// entered, left and closed a thousand times.  Nothing may stay on the heap.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>

#include "host/mono_block.h"
#include "host/param_changes.h"
#include "host/param_ids.h"
#include "host/stream.h"
#include "stress/stress_host.h"
#if GS_HEAP_COUNTER
#include "host/heap_counter/heap_counter.h"
#endif

namespace {

constexpr int instances = 1000;
constexpr int cycles = 1000;

// Blocks on the heap now; the sanitizer builds leave this to their leak
// checker and report -1.
int64_t heapBlocks() {
#if GS_HEAP_COUNTER
    // Net count of allocations minus releases, so two readings can be compared directly.
    return heapNetBlocks();
#else
    return -1;
#endif
}

class Load : public testing::Test {
  protected:
    void SetUp() override {
        const char* dir = bundleDirFromEnvironment();
        ASSERT_NE(dir, nullptr) << "GS_BUNDLE_DIR is not set";
        bundle = dir;
    }
    const char* bundle = nullptr;
};

// One object's life, advanced a step at a time.
struct Life {
    // A used slot has either `processor` or `controller` set, and that choice selects the branch
    // in advance(). Both null marks a free slot.
    IComponent* processor = nullptr;
    // A second reference to the same object as `processor`, taken in step 0 and released
    // separately.
    IAudioProcessor* audio = nullptr;
    IEditController* controller = nullptr;
    int step = 0;
};

// The next step of `life`; false once it has been released.
bool advance(Life& life, Lcg& rng, std::vector<uint8_t>& lastState) {
    // Shared by all lives, which works because the steps run one after another on one thread and
    // no step relies on samples left by an earlier one.
    static float in[512], out[512];
    if (life.processor) {
        IComponent* p = life.processor;
        // The switch sees the step before the increment, so each call runs one stage and the next
        // call continues with the following one.
        switch (life.step++) {
        case 0:
            EXPECT_TRUE(stressStartProcessor(p));
            life.audio = stressAudioProcessor(p);
            EXPECT_NE(life.audio, nullptr);
            return true;
        case 1:
        case 2: {
            int32 frames = rng.in(1, 512);
            for (int32 i = 0; i < frames; ++i)
                in[i] = static_cast<float>(rng.in(-1000, 1000)) * 0.001f;
            HostParamChanges changes;
            // One parameter gets a point at the first and one at the last sample. With a single
            // frame both points fall on offset 0.
            changes.add(parameterIds[rng.in(0, 2)], {{0, rng.in(0, 100) * 0.01}, {frames - 1, rng.in(0, 100) * 0.01}});
            EXPECT_EQ(processMonoBlock(life.audio, kRealtime, in, out, frames, changes.get()), kResultOk);
            EXPECT_TRUE(stressAllFinite(out, frames));
            return true;
        }
        case 3: {
            MemoryStream state;
            EXPECT_EQ(p->lpVtbl->getState(p, state.get()), kResultOk);
            // Kept for the controllers, which load the latest state saved by any processor in
            // their step 2.
            lastState = state.bytes;
            return true;
        }
        case 4:
            EXPECT_EQ(p->lpVtbl->setActive(p, 0), kResultOk);
            EXPECT_EQ(p->lpVtbl->terminate(p), kResultOk);
            return true;
        default:
            // Both pointers share one reference count: releasing the audio interface leaves 1, and
            // releasing the component brings it to 0 and ends the object.
            EXPECT_EQ(life.audio->lpVtbl->release(life.audio), 1u);
            EXPECT_EQ(p->lpVtbl->release(p), 0u);
            return false;
        }
    }
    IEditController* c = life.controller;
    switch (life.step++) {
    case 0:
        EXPECT_EQ(c->lpVtbl->initialize(c, nullptr), kResultOk);
        return true;
    case 1: {
        EXPECT_EQ(c->lpVtbl->setParamNormalized(c, parameterIds[rng.in(0, 2)], rng.in(0, 100) * 0.01), kResultOk);
        String128 text;
        EXPECT_EQ(c->lpVtbl->getParamStringByValue(c, parameterIds[0], 0.5, text), kResultOk);
        return true;
    }
    case 2: {
        // No processor may have saved a state yet. The step is then passed over, but it still
        // counts as done.
        if (lastState.empty()) return true;
        MemoryStream state(lastState);
        EXPECT_EQ(c->lpVtbl->setComponentState(c, state.get()), kResultOk);
        return true;
    }
    case 3:
        EXPECT_EQ(c->lpVtbl->terminate(c), kResultOk);
        return true;
    default:
        EXPECT_EQ(c->lpVtbl->release(c), 0u);
        return false;
    }
}

TEST_F(Load, AThousandProcessorsAndControllersInterleavedLeaveNothingBehind) {
    LoadedModule module;
    std::string error;
    ASSERT_TRUE(loadBundle(bundle, &module, &error)) << error;
    // The fixed seed gives the same interleaving on every run, so a failure can be repeated.
    Lcg rng{42};
    std::vector<uint8_t> lastState;
    // Takes the vector's block before the first heap reading. Otherwise the first saved state
    // would add a block that looks like a leak at the end.
    lastState.reserve(12);
    const int64_t before = heapBlocks();

    // At most 32 objects are alive at a time; the thousand of each kind pass through these slots
    // in random order.
    Life lives[32];
    int processors = 0, controllers = 0, finished = 0;
    while (finished < 2 * instances) {
        Life& life = lives[rng.in(0, 31)];
        if (life.processor || life.controller) {
            if (!advance(life, rng, lastState)) {
                life = Life{};
                ++finished;
            }
            if (HasFailure()) break;
            continue;
        }
        // Picks a kind at random until one is used up: with 1000 controllers made, the rest must
        // be processors. Once both are used up, an empty slot stays empty and the loop only
        // advances the remaining lives.
        bool wantProcessor = processors < instances && (controllers >= instances || rng.in(0, 1) == 0);
        if (wantProcessor) {
            life.processor = createProcessor(module.factory);
            ASSERT_NE(life.processor, nullptr);
            ++processors;
        } else if (controllers < instances) {
            life.controller = createController(module.factory);
            ASSERT_NE(life.controller, nullptr);
            ++controllers;
        }
    }
    EXPECT_EQ(processors, instances);
    EXPECT_EQ(controllers, instances);
    std::printf("instances: %d processors and %d controllers created, used and released\n", processors, controllers);
    // Read while the module is still loaded, as it was for `before`, so that unloading does not
    // shift the comparison.
    const int64_t after = heapBlocks();
    if (before >= 0) {
        EXPECT_EQ(after, before) << "blocks left on the heap";
    }
    unloadBundle(&module);
}

TEST_F(Load, AThousandOpenEnterExitCloseCyclesLeaveNothingBehind) {
    int64_t settled = 0;
    // Everything a cycle declares is local to it and gone at its end, so the reading at the start
    // of cycle 11 and the one after the loop differ only by what cycles 11 to 1000 left behind,
    // which makes 990 cycles.
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        // The loader's own first-time allocations settle in the first cycles.
        if (cycle == 11) settled = heapBlocks();
        LoadedModule module;
        std::string error;
        ASSERT_TRUE(openBundleModule(bundle, &module, &error)) << error;
        auto entry = reinterpret_cast<bool (*)(void*)>(moduleSymbol(module, "ModuleEntry"));
        auto exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "ModuleExit"));
        auto get = reinterpret_cast<GetFactoryProc>(moduleSymbol(module, "GetPluginFactory"));
        ASSERT_TRUE(entry && exit && get);
        ASSERT_TRUE(entry(module.handle)) << "cycle " << cycle;
        IPluginFactory3* factory = get();
        ASSERT_NE(factory, nullptr);
        ASSERT_EQ(factory->lpVtbl->countClasses(factory), 2);
        IComponent* processor = createProcessor(factory);
        ASSERT_NE(processor, nullptr);
        EXPECT_EQ(processor->lpVtbl->release(processor), 0u);
        ASSERT_FALSE(exit()) << "the last exit reports that the module is no longer entered";
        // Copied before the unload, because the path is needed afterwards to ask the loader about
        // the module.
        std::string path = module.path;
        unloadBundle(&module);
        // RTLD_NOLOAD loads nothing and returns a handle only if the module is still mapped, so
        // null is the wanted answer.
        void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << "the module stays mapped after its last dlclose";
        // A successful dlopen adds a reference even with RTLD_NOLOAD, so it has to be given back.
        if (still) dlclose(still);
        if (HasFailure()) break;
    }
    std::printf("module cycles: %d open/entry/exit/close\n", cycles);
    // In sanitizer builds `settled` is -1 and the comparison is left out.
    if (settled >= 0) {
        EXPECT_EQ(heapBlocks(), settled) << "blocks left on the heap by 990 cycles";
    }
}

} // namespace

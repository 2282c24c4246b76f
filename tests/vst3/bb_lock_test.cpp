// State calls that meet a process holding the lock: from inside the call on
// the same thread (a host calling back from a parameter queue), and from
// another thread while the audio thread keeps the lock.  Neither waits for
// ever: the first fails at once, the second after a second, and neither
// changes the state.
#include <atomic>
#include <chrono>
#include <functional>
#if !defined(_WIN32)
#include <thread>
#endif

#include "host/bb_fixture.h"
#include "host/reference_dsp.h"
#include "host/side_thread.h"

namespace {

// Changes of one queue with one point at offset 0, whose getPoint first
// runs a hook of the test: the host code a real host runs there.
struct HookedChanges {
    IParameterChanges iface; // first member: &iface is what the plug-in receives
    struct Queue {
        IParamValueQueue iface;
        HookedChanges* owner;
    } queue;
    ParamID id;
    ParamValue value;
    std::function<void()> hook;

    HookedChanges(ParamID paramId, ParamValue normalized, std::function<void()> f)
        : iface{&changesVtbl}, queue{{&queueVtbl}, this}, id(paramId), value(normalized), hook(std::move(f)) {}
    HookedChanges(const HookedChanges&) = delete;
    HookedChanges& operator=(const HookedChanges&) = delete;

    IParameterChanges* get() { return &iface; }

  private:
    static HookedChanges* of(IParameterChanges* c) { return reinterpret_cast<HookedChanges*>(c); }
    static HookedChanges* of(IParamValueQueue* q) { return reinterpret_cast<Queue*>(q)->owner; }
    static constexpr IParameterChangesVtbl changesVtbl = {
        .queryInterface = [](IParameterChanges*, const char8*, void** obj) -> tresult {
            *obj = nullptr;
            return kNoInterface;
        },
        .addRef = [](IParameterChanges*) -> uint32 { return 1; },
        .release = [](IParameterChanges*) -> uint32 { return 1; },
        .getParameterCount = [](IParameterChanges*) -> int32 { return 1; },
        .getParameterData = [](IParameterChanges* c, int32) -> IParamValueQueue* { return &of(c)->queue.iface; },
        .addParameterData = [](IParameterChanges*, const ParamID*, int32*) -> IParamValueQueue* { return nullptr; },
    };
    static constexpr IParamValueQueueVtbl queueVtbl = {
        .queryInterface = [](IParamValueQueue*, const char8*, void** obj) -> tresult {
            *obj = nullptr;
            return kNoInterface;
        },
        .addRef = [](IParamValueQueue*) -> uint32 { return 1; },
        .release = [](IParamValueQueue*) -> uint32 { return 1; },
        .getParameterId = [](IParamValueQueue* q) -> ParamID { return of(q)->id; },
        .getPointCount = [](IParamValueQueue*) -> int32 { return 1; },
        .getPoint = [](IParamValueQueue* q, int32, int32* offset, ParamValue* v) -> tresult {
            of(q)->hook();
            *offset = 0;
            *v = of(q)->value;
            return kResultOk;
        },
        .addPoint = [](IParamValueQueue*, int32, ParamValue, int32*) -> tresult { return kResultFalse; },
    };
};

using ProcessorLock = BlackBoxProcessor;

// Both intake calls of the block ask for the point, each holding the lock:
// every state call from there is refused at once, writes nothing and loads
// nothing, and the block and the change it carries go through as ever.
TEST_F(ProcessorLock, StateCallsFromInsideProcessFailAtOnceAndChangeNothing) {
    start();
    int calls = 0, refused = 0, written = 0;
    HookedChanges changes(idTone, 0.8, [&] {
        MemoryStream load(stateBytes(1.0f, 2.0f, 3.0f)), save;
        refused += component->lpVtbl->setState(component, load.get()) == kResultFalse;
        refused += component->lpVtbl->getState(component, save.get()) == kResultFalse;
        written += save.writes;
        ++calls;
    });
    std::vector<float> signal = testSignal(256);
    std::vector<float> out = render(signal, changes.get());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(refused, 2 * calls);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 80.0f));
    ReferenceDsp reference(48000.0f);
    reference.set(2, 80.0f);
    EXPECT_EQ(out, reference.process(signal));
}

// While the audio thread holds the lock inside process (its host keeps it
// in getPoint), a state call on another thread waits no longer than a
// second, then fails with the state unchanged.  The hook lets the block go
// on once both calls have answered, or after half a minute if they never
// give up.
TEST_F(ProcessorLock, AStateCallFailsAfterASecondWhileProcessHoldsTheLock) {
    start();
    std::atomic<int> phase{0}; // 1: inside getPoint, holding the lock; 2: the state calls have answered
    HookedChanges changes(idTone, 0.8, [&] {
        if (phase != 0) return;
        phase = 1;
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (phase != 2 && std::chrono::steady_clock::now() < giveUp)
            yieldThread();
    });
    std::vector<float> signal = testSignal(64);
    TestBlock block(signal);
    block.data.inputParameterChanges = changes.get();
    tresult processed = kResultFalse;
    SideThread audioThread([&] { processed = audio->lpVtbl->process(audio, &block.data); });
    while (phase != 1)
        yieldThread();
    MemoryStream load(stateBytes(1.0f, 2.0f, 3.0f)), save;
    tresult loaded = component->lpVtbl->setState(component, load.get());
    tresult saved = component->lpVtbl->getState(component, save.get());
    phase = 2;
    audioThread.join();
    EXPECT_EQ(loaded, kResultFalse);
    EXPECT_EQ(saved, kResultFalse);
    EXPECT_EQ(save.writes, 0);
    EXPECT_EQ(processed, kResultOk);
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 80.0f)) << "the refused load left nothing behind";
}

} // namespace

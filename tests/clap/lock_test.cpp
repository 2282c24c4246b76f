// State calls that meet a process holding the lock, as in the VST 3
// processor: state.load and state.save from inside in_events.get, on the
// audio thread itself, fail at once; from another thread while the audio
// thread keeps the lock, after a second.  Neither changes the state.
#include <atomic>
#include <chrono>
#include <functional>
#if !defined(_WIN32)
#include <thread>
#endif

#include "clap/clap_fixture.h"
#include "host/side_thread.h"

namespace {

// The events of a ClapEvents, with a hook of the test run in every get: the
// host code a real host runs there.
struct HookedEvents {
    clap_input_events_t list; // first member: &list is what the plug-in receives
    ClapEvents events;
    std::function<void()> hook;

    explicit HookedEvents(std::function<void()> f) : list{this, size, get}, hook(std::move(f)) {}
    HookedEvents(const HookedEvents&) = delete;
    HookedEvents& operator=(const HookedEvents&) = delete;

  private:
    static HookedEvents* of(const clap_input_events_t* l) { return static_cast<HookedEvents*>(l->ctx); }
    static std::uint32_t size(const clap_input_events_t* l) {
        const clap_input_events_t* inner = of(l)->events.get();
        return inner->size(inner);
    }
    static const clap_event_header_t* get(const clap_input_events_t* l, std::uint32_t index) {
        of(l)->hook();
        const clap_input_events_t* inner = of(l)->events.get();
        return inner->get(inner, index);
    }
};

using ClapLock = ClapPlugin;

TEST_F(ClapLock, StateCallsFromInsideInEventsGetFailAtOnceAndChangeNothing) {
    start();
    int calls = 0, refused = 0;
    std::size_t written = 0;
    HookedEvents hooked([&] {
        ClapIStream in(stateBytes(1.0f, 2.0f, 3.0f));
        ClapOStream out;
        refused += !state->load(plugin, in.get());
        refused += !state->save(plugin, out.get());
        written += out.bytes.size();
        ++calls;
    });
    hooked.events.add(idTone, 0, 80.0);
    std::vector<float> in = testSignal(128), out(128);
    EXPECT_EQ(clapProcessMono(plugin, in.data(), out.data(), 128, &hooked.list), clapProcessContinue);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(refused, 2 * calls);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(save(), stateBytes(50.0f, 50.0f, 80.0f));
}

// A host that flushes from inside in_events.get during process: the flush
// runs on the audio thread, which holds the lock for the block's intake.
// Its value is shown at once and reaches the DSP and the state at the
// block's end intake, as a value sent after time 0 does.
TEST_F(ClapLock, AFlushFromInsideInEventsGetReachesTheDspAtTheBlocksEnd) {
    const clap_plugin_t* reference = another();
    start();
    start(reference);
    ClapEvents flushed;
    flushed.add(idCutoffLow, 0, 20.0);
    int flushes = 0;
    HookedEvents hooked([&] {
        if (flushes++ == 0) params->flush(plugin, flushed.get(), nullptr);
    });
    hooked.events.add(idTone, 0, 80.0);
    ClapEvents toneAtStart, cutoffAtStart;
    toneAtStart.add(idTone, 0, 80.0);
    cutoffAtStart.add(idCutoffLow, 0, 20.0);

    std::vector<float> block = testSignal(256, 2), next = testSignal(256, 3), out(256);
    EXPECT_EQ(clapProcessMono(plugin, block.data(), out.data(), 256, &hooked.list), clapProcessContinue);
    EXPECT_GE(flushes, 1);
    EXPECT_EQ(out, render(block, &toneAtStart, reference));
    EXPECT_EQ(values(), (std::vector<double>{20.0, 50.0, 80.0}));
    EXPECT_EQ(render(next), render(next, &cutoffAtStart, reference));
    EXPECT_EQ(save(), stateBytes(20.0f, 50.0f, 80.0f));
}

// The hook keeps the audio thread in get, holding the lock, until both
// state calls have answered, or for half a minute if they never give up.
TEST_F(ClapLock, AStateCallFailsAfterASecondWhileProcessHoldsTheLock) {
    start();
    std::atomic<int> phase{0}; // 1: inside get, holding the lock; 2: the state calls have answered
    HookedEvents hooked([&] {
        if (phase != 0) return;
        phase = 1;
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (phase != 2 && std::chrono::steady_clock::now() < giveUp)
            yieldThread();
    });
    hooked.events.add(idTone, 0, 80.0);
    std::vector<float> in = testSignal(64), out(64);
    std::int32_t processed = -1;
    SideThread audio([&] { processed = clapProcessMono(plugin, in.data(), out.data(), 64, &hooked.list); });
    while (phase != 1)
        yieldThread();
    ClapIStream loadStream(stateBytes(1.0f, 2.0f, 3.0f));
    ClapOStream saveStream;
    bool loaded = state->load(plugin, loadStream.get());
    bool saved = state->save(plugin, saveStream.get());
    phase = 2;
    audio.join();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(saveStream.bytes.empty());
    EXPECT_EQ(processed, clapProcessContinue);
    EXPECT_EQ(save(), stateBytes(50.0f, 50.0f, 80.0f)) << "the refused load left nothing behind";
}

} // namespace

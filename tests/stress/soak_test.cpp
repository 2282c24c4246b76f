// Soak: an audio thread renders a million samples in blocks of 1 to 2048
// while another thread saves and loads the state a hundred thousand times.
// Nothing may deadlock, no saved state may mix two loads or a load with
// the host's automation, and the audio thread never waits: its longest
// single process call, on the wall clock and on the thread's own clock, is
// reported for the run alone and for the run beside the state thread
// (reported, not judged: a time is no test result).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <time.h>

#include "host/mono_block.h"
#include "host/param_changes.h"
#include "host/param_ids.h"
#include "host/stream.h"
#include "stress/stress_host.h"

namespace {

constexpr int64_t samplesPerRun = 1000000;
constexpr int stateCalls = 100000;

// This thread's processor time, which a preemption does not add to (the
// wall clock does): a call that waited by spinning would show here too.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

struct AudioRun {
    int64_t samples = 0;
    int64_t calls = 0;
    double longestMicros = 0.0;
    int32 longestFrames = 0;
    double longestCpuMicros = 0.0;
    double totalMicros = 0.0;
    bool finite = true;
};

// Renders at least `samplesPerRun` samples and goes on while `busy` holds.
// Every other block automates all three parameters to one even percentage at
// offset 0, so that every consistent state holds three equal values.
AudioRun render(IAudioProcessor* audio, const std::atomic<bool>* busy, uint64_t seed) {
    static float in[2048], out[2048];
    Lcg rng{seed};
    for (float& s : in)
        s = static_cast<float>(rng.in(-1000, 1000)) * 0.001f;
    AudioRun run;
    while (run.samples < samplesPerRun || (busy && busy->load())) {
        int32 frames = rng.in(1, 2048);
        HostParamChanges changes;
        bool automate = run.calls % 2 == 0;
        if (automate) {
            double v = 2 * rng.in(0, 50) * 0.01;
            for (ParamID id : parameterIds)
                changes.add(id, {{0, v}});
        }
        double cpuStart = threadCpuMicros();
        auto start = std::chrono::steady_clock::now();
        tresult r = processMonoBlock(audio, kRealtime, in, out, frames, automate ? changes.get() : nullptr);
        std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        run.longestCpuMicros = std::max(run.longestCpuMicros, threadCpuMicros() - cpuStart);
        if (r != kResultOk) run.finite = false;
        run.finite = run.finite && stressAllFinite(out, frames);
        if (took.count() > run.longestMicros) {
            run.longestMicros = took.count();
            run.longestFrames = frames;
        }
        run.totalMicros += took.count();
        run.samples += frames;
        ++run.calls;
    }
    return run;
}

struct StateRun {
    double millis = 0.0;
    int torn = 0;
    int failed = 0;
    int automated = 0; // saved states holding the audio thread's (even) value
    float tornExample[3] = {};
};

// Alternates setState with three equal odd percentages and getState;
// every saved state must hold three equal whole percentages.
void saveAndLoad(IComponent* processor, StateRun* run) {
    auto start = std::chrono::steady_clock::now();
    Lcg rng{7};
    for (int call = 0; call < stateCalls; call += 2) {
        float v = static_cast<float>(2 * rng.in(0, 49) + 1);
        MemoryStream load(stateBytes(v, v, v));
        if (processor->lpVtbl->setState(processor, load.get()) != kResultOk) ++run->failed;
        MemoryStream save;
        if (processor->lpVtbl->getState(processor, save.get()) != kResultOk || save.bytes.size() != 12) {
            ++run->failed;
            continue;
        }
        float got[3];
        for (int i = 0; i < 3; ++i)
            std::memcpy(&got[i], save.bytes.data() + 4 * i, 4);
        bool whole = std::fabs(got[0] - std::round(got[0])) < 1e-4f;
        if (whole && static_cast<int>(std::round(got[0])) % 2 == 0) ++run->automated;
        if (got[0] != got[1] || got[1] != got[2] || !whole) {
            if (run->torn++ == 0) std::memcpy(run->tornExample, got, sizeof got);
        }
    }
    run->millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST(Soak, AudioThreadBesideStateThreadNeitherWaitsNorTearsTheState) {
    const char* dir = bundleDirFromEnvironment();
    ASSERT_NE(dir, nullptr) << "GS_BUNDLE_DIR is not set";
    LoadedModule module;
    std::string error;
    ASSERT_TRUE(loadBundle(dir, &module, &error)) << error;
    IComponent* processor = createProcessor(module.factory);
    ASSERT_NE(processor, nullptr);
    ASSERT_TRUE(stressStartProcessor(processor));
    IAudioProcessor* audio = stressAudioProcessor(processor);
    ASSERT_NE(audio, nullptr);

    AudioRun alone = render(audio, nullptr, 1);

    std::atomic<bool> busy{true};
    StateRun state;
    AudioRun beside;
    std::thread audioThread([&] { beside = render(audio, &busy, 2); });
    std::thread stateThread([&] {
        saveAndLoad(processor, &state);
        busy = false;
    });
    stateThread.join();
    audioThread.join();

    EXPECT_TRUE(alone.finite && beside.finite);
    EXPECT_EQ(state.failed, 0);
    EXPECT_EQ(state.torn, 0) << "a saved state held " << state.tornExample[0] << ", " << state.tornExample[1] << ", "
                             << state.tornExample[2];
    auto report = [](const char* what, const AudioRun& run) {
        std::printf("soak %s: %lld samples in %lld calls, %.1f ms; longest call %.1f us (%d samples), "
                    "longest on the thread's clock %.1f us, mean %.2f us\n",
                    what, static_cast<long long>(run.samples), static_cast<long long>(run.calls),
                    run.totalMicros / 1000.0, run.longestMicros, run.longestFrames, run.longestCpuMicros,
                    run.totalMicros / static_cast<double>(run.calls));
    };
    report("alone", alone);
    report("beside the state thread", beside);
    std::printf("soak state thread: %d getState/setState calls in %.1f ms; %d saved states held the automation\n",
                stateCalls, state.millis, state.automated);
    testing::Test::RecordProperty("longest_process_us_alone", std::to_string(alone.longestMicros));
    testing::Test::RecordProperty("longest_process_us_beside_state_thread", std::to_string(beside.longestMicros));
    testing::Test::RecordProperty("longest_process_cpu_us_alone", std::to_string(alone.longestCpuMicros));
    testing::Test::RecordProperty("longest_process_cpu_us_beside_state_thread",
                                  std::to_string(beside.longestCpuMicros));

    audio->lpVtbl->release(audio);
    EXPECT_EQ(processor->lpVtbl->release(processor), 0u);
    unloadBundle(&module);
}

} // namespace

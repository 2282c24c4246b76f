// The main thread beside a running process: get_value reads what the audio
// thread publishes, state calls meet it through the lock, nobody waits
// forever and nothing is torn.
#include <atomic>
#include <cmath>
#include <cstring>

#include "clap/clap_fixture.h"
#include "host/side_thread.h"

namespace {

using ClapThreads = ClapPlugin;

// Tone from the host takes 1..40 in whole steps; loaded states are
// (60+k, 70+k, 80+k) for k in 0..9.
bool possible(const std::vector<double>& v) {
    bool cutoffsDefault = v[0] == 50.0 && v[1] == 50.0;
    bool cutoffsLoaded = v[0] >= 60.0 && v[0] <= 69.0 && v[1] == v[0] + 10.0;
    bool toneFromHost = v[2] >= 1.0 && v[2] <= 40.0 && v[2] == std::floor(v[2]);
    bool toneLoaded = v[2] >= 80.0 && v[2] <= 89.0;
    return (cutoffsDefault || cutoffsLoaded) && (v[2] == 50.0 || toneFromHost || toneLoaded);
}

std::vector<double> fromState(const std::vector<uint8_t>& bytes) {
    float f[3] = {-1.0f, -1.0f, -1.0f};
    if (bytes.size() == 12) std::memcpy(f, bytes.data(), sizeof f);
    return {f[0], f[1], f[2]};
}

TEST_F(ClapThreads, GetValueAndStateCallsBesideARunningProcess) {
    start();
    constexpr int blocks = 3000, calls = 6000;
    std::atomic<bool> go{false}, mainDone{false};
    std::atomic<int> processed{0}, badAnswers{0};
    SideThread audio([&] {
        std::vector<float> in = testSignal(32), out(32);
        ClapEvents events;
        while (!go) {
        }
        for (int i = 0; i < blocks || !mainDone; ++i) {
            events.clear();
            events.add(idTone, static_cast<uint32_t>(i % 2 ? 0 : 7), 1.0 + i % 40);
            if (clapProcessMono(plugin, in.data(), out.data(), 32, events.get()) != clapProcessContinue) ++badAnswers;
            ++processed;
        }
    });
    go = true;
    int impossibleValues = 0, impossibleStates = 0;
    for (int j = 0; j < calls; ++j) {
        if (!possible(values())) ++impossibleValues;
        if (j % 3 == 0) {
            float k = static_cast<float>(j % 10);
            EXPECT_TRUE(load(stateBytes(60.0f + k, 70.0f + k, 80.0f + k)));
        }
        if (!possible(fromState(save()))) ++impossibleStates;
    }
    mainDone = true;
    audio.join();
    EXPECT_EQ(impossibleValues, 0);
    EXPECT_EQ(impossibleStates, 0);
    EXPECT_EQ(badAnswers, 0);
    EXPECT_GE(processed, blocks);

    // One more block reconciles: what is saved is what get_value shows.
    std::vector<float> in = testSignal(8);
    render(in);
    EXPECT_EQ(fromState(save()), values());
}

} // namespace

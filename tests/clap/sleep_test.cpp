// Silence as a CLAP host sees it: the output's constant mask on a block of
// one value, the sleep status once the filters are at rest, and the tail
// extension's length of the ringing, through the built module.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "clap/clap_fixture.h"

namespace {

struct TailExtension {
    std::uint32_t (*get)(const clap_plugin_t*);
};

struct Block {
    std::int32_t status = -1;
    std::uint64_t mask = 0;
    std::vector<float> out;
};

// One mono block; the output's mask starts with every bit set, so that a
// mask left as the host gave it shows.
Block run(const clap_plugin_t* p, const std::vector<float>& in, const ClapEvents* events = nullptr) {
    Block b;
    b.out.assign(in.size(), 7.0f);
    float* inputs[1] = {const_cast<float*>(in.data())};
    float* outputs[1] = {b.out.data()};
    clap_audio_buffer_t input{inputs, nullptr, 1, 0, 0};
    clap_audio_buffer_t output{outputs, nullptr, 1, 0, ~std::uint64_t{0}};
    ClapEvents none;
    ClapOutEvents sink;
    clap_process_t process{-1, static_cast<std::uint32_t>(in.size()), nullptr,   &input, &output, 1,
                           1,  events ? events->get() : none.get(),   sink.get()};
    b.status = p->process(p, &process);
    b.mask = output.constant_mask;
    return b;
}

std::vector<float> noise(std::size_t n, float scale, std::uint32_t seed) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<std::int32_t>(seed >> 8) - 0x800000) * 0x1p-23f * scale;
    }
    return x;
}

bool oneValue(const std::vector<float>& y) {
    for (float v : y)
        if (std::memcmp(&v, &y[0], sizeof v) != 0) return false;
    return true;
}

// Zero blocks of 64 until the plug-in asks to sleep (at most a second's);
// every block before says continue, and its mask says whether it is one
// value.  The samples before the sleeping block.
std::size_t untilSleep(const clap_plugin_t* p) {
    std::vector<float> zeros(64);
    for (std::size_t done = 0; done < 48000; done += zeros.size()) {
        Block b = run(p, zeros);
        EXPECT_EQ(b.mask, b.status == clapProcessSleep ? 1u : b.mask & 1u) << "mask bits beyond the one channel";
        if (b.mask == 1) {
            EXPECT_TRUE(oneValue(b.out)) << "the constant mask on a block of several values";
        }
        if (b.status == clapProcessSleep) {
            EXPECT_EQ(b.mask, 1u) << "asleep without the constant mask";
            EXPECT_TRUE(oneValue(b.out));
            return done;
        }
        EXPECT_EQ(b.status, clapProcessContinue);
        if (testing::Test::HasFailure()) return 0;
    }
    ADD_FAILURE() << "no sleep within a second of silence";
    return 0;
}

class ClapSilence : public ClapPlugin {};

TEST_F(ClapSilence, SoundThenSilenceEndsInSleepWithTheConstantMask) {
    start();
    // A cleared memory is at rest from the first silent block.
    EXPECT_EQ(untilSleep(plugin), 0u);
    Block loud = run(plugin, noise(512, 1.0f, 5));
    EXPECT_EQ(loud.status, clapProcessContinue);
    EXPECT_EQ(loud.mask, 0u) << "the mask as the host gave it, on sound";
    std::size_t ringing = untilSleep(plugin);
    EXPECT_GT(ringing, 0u);
    // Asleep and woken by sound: it runs again, and rings out again.
    EXPECT_EQ(run(plugin, noise(64, 0.5f, 6)).status, clapProcessContinue);
    EXPECT_GT(untilSleep(plugin), 0u);
}

// A value taken at the block end starts a glide: no sleep on that block,
// whose output is still one value; the glide's blocks are silent and
// constant, and the sleep comes when it is over.
TEST_F(ClapSilence, AValueAtTheBlockEndKeepsItAwakeUntilTheGlideIsOver) {
    start();
    std::vector<float> zeros(64);
    EXPECT_EQ(run(plugin, zeros).status, clapProcessSleep);
    ClapEvents change;
    change.add(idCutoffLow, 10, 90.0);
    Block b = run(plugin, zeros, &change);
    EXPECT_EQ(b.status, clapProcessContinue);
    EXPECT_EQ(b.mask, 1u);
    EXPECT_GT(untilSleep(plugin), 0u) << "asleep while the glide runs";
    ClapEvents atStart;
    atStart.add(idTone, 0, 0.0);
    EXPECT_EQ(run(plugin, zeros, &atStart).status, clapProcessContinue) << "asleep while the tone glides";
}

// A state loaded while the plug-in may be asleep waits for the audio
// thread: the plug-in asks for a process call, and takes the values in it.
TEST_F(ClapSilence, AStateLoadedWhileAsleepAsksForAProcessCall) {
    start();
    EXPECT_EQ(run(plugin, std::vector<float>(64)).status, clapProcessSleep);
    std::vector<std::uint8_t> bytes = save();
    ASSERT_EQ(bytes.size(), 12u);
    const float low = 10.0f;
    std::memcpy(bytes.data(), &low, sizeof low);
    int before = host.processRequests;
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(host.processRequests, before + 1);
    EXPECT_EQ(run(plugin, std::vector<float>(64)).status, clapProcessContinue) << "the loaded value glides";
}

TEST_F(ClapSilence, TailIsTheRingingAtTheRateAndValues) {
    auto* tail = static_cast<const TailExtension*>(plugin->get_extension(plugin, "clap.tail"));
    ASSERT_NE(tail, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    EXPECT_EQ(tail->get(plugin), 0u) << "before any activation nothing has sounded";
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 4096));
    ASSERT_TRUE(plugin->start_processing(plugin));
    std::uint32_t at48 = tail->get(plugin);
    EXPECT_GT(at48, 0u);
    EXPECT_LT(at48, 48000u);
    EXPECT_EQ(tail->get(plugin), at48) << "the same question, another answer";

    // After half-scale sound the output is one value once the tail has
    // passed (the measurement's sound is full scale).
    run(plugin, noise(4096, 0.5f, 9));
    std::vector<float> zeros(at48);
    run(plugin, zeros);
    Block after = run(plugin, std::vector<float>(64));
    EXPECT_EQ(after.mask, 1u) << "still ringing after the tail";

    // The low cutoff's lowest setting rings longest.
    ClapEvents lowest;
    lowest.add(idCutoffLow, 0, 0.0);
    run(plugin, std::vector<float>(64), &lowest);
    std::uint32_t lowestAt48 = tail->get(plugin);
    EXPECT_GT(lowestAt48, at48);

    // Twice the rate, about twice the samples.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    ASSERT_TRUE(plugin->activate(plugin, 96000.0, 1, 4096));
    std::uint32_t at96 = tail->get(plugin);
    EXPECT_GT(at96, lowestAt48 * 3 / 2);
    EXPECT_LT(at96, lowestAt48 * 5 / 2);
}

} // namespace

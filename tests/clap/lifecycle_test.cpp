// The lifecycle in order and out of order: every call the format leaves
// undefined gets a safe answer, and the audio is what a fresh plug-in makes.
#include <cfloat>
#include <cmath>
#include <limits>

#include "clap/clap_fixture.h"

namespace {

using ClapLifecycle = ClapPlugin;

bool allZero(const std::vector<float>& v) {
    for (float x : v)
        if (x != 0.0f) return false;
    return true;
}

TEST_F(ClapLifecycle, CallsBeforeTheirTimeAreRefusedOrSilent) {
    std::vector<float> in = testSignal(64);
    std::vector<float> out(64, 7.0f);
    // Before init: no activation, no processing; process writes silence.
    EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 512));
    EXPECT_FALSE(plugin->start_processing(plugin));
    EXPECT_EQ(clapProcessMono(plugin, in.data(), out.data(), 64, nullptr), clapProcessError);
    EXPECT_TRUE(allZero(out));
    plugin->reset(plugin);
    plugin->deactivate(plugin);
    plugin->stop_processing(plugin);
    plugin->on_main_thread(plugin);

    ASSERT_TRUE(plugin->init(plugin));
    EXPECT_FALSE(plugin->init(plugin));
    EXPECT_FALSE(plugin->start_processing(plugin));
    out.assign(64, 7.0f);
    EXPECT_EQ(clapProcessMono(plugin, in.data(), out.data(), 64, nullptr), clapProcessError);
    EXPECT_TRUE(allZero(out));

    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    EXPECT_FALSE(plugin->activate(plugin, 44100.0, 1, 512));
    // Processing without start_processing: as if it had been called.
    const clap_plugin_t* fresh = another();
    start(fresh);
    EXPECT_EQ(render(in), render(in, nullptr, fresh));
}

TEST_F(ClapLifecycle, RatesTheFiltersCannotWorkAtAreRefused) {
    ASSERT_TRUE(plugin->init(plugin));
    const double bad[] = {0.0,
                          -0.0,
                          -48000.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          static_cast<double>(FLT_MAX) * 2.0,
                          1e300,
                          1e-50,
                          std::numeric_limits<double>::denorm_min(),
                          1e-45,
                          1e-40,
                          4e-13,
                          0.5,
                          0.9999999};
    for (double rate : bad)
        EXPECT_FALSE(plugin->activate(plugin, rate, 1, 512)) << rate;
    // Nothing of a refused rate stays: the render is a fresh plug-in's.
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 512));
    const clap_plugin_t* fresh = another();
    start(fresh, 44100.0);
    std::vector<float> in = testSignal(300);
    EXPECT_EQ(render(in), render(in, nullptr, fresh));
}

TEST_F(ClapLifecycle, AfterDeactivationSilenceUntilTheNextActivationStartsAfresh) {
    start();
    std::vector<float> in = testSignal(500, 3);
    std::vector<float> first = render(in);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    std::vector<float> out(500, 7.0f);
    EXPECT_EQ(clapProcessMono(plugin, in.data(), out.data(), 500, nullptr), clapProcessError);
    EXPECT_TRUE(allZero(out));
    EXPECT_FALSE(plugin->start_processing(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin));
    EXPECT_EQ(render(in), first);
}

// reset ends the filters' memory and the glides and keeps every value.
TEST_F(ClapLifecycle, ResetClearsTheFiltersAndKeepsTheValues) {
    ClapEvents tone;
    tone.add(idTone, 0, 80.0);
    const clap_plugin_t* unreset = another();
    std::vector<float> history = testSignal(700, 5);
    for (const clap_plugin_t* p : {plugin, unreset}) {
        start(p);
        render(history, &tone, p);
    }
    plugin->reset(plugin);
    EXPECT_EQ(values(), (std::vector<double>{50.0, 50.0, 80.0}));

    // The same value taken while inactive: the activation's reset settles it.
    const clap_plugin_t* settled = another();
    ASSERT_TRUE(settled->init(settled));
    params->flush(settled, tone.get(), nullptr);
    ASSERT_TRUE(settled->activate(settled, 48000.0, 1, 512));
    std::vector<float> in = testSignal(400, 9);
    std::vector<float> afterReset = render(in);
    EXPECT_EQ(afterReset, render(in, nullptr, settled));
    EXPECT_NE(afterReset, render(in, nullptr, unreset));
}

TEST_F(ClapLifecycle, DestroyedWhileActiveAndProcessing) {
    start();
    render(testSignal(64));
    plugin->destroy(plugin);
    plugin = nullptr;
    // The module stays usable for the next plug-in.
    const clap_plugin_t* next = another();
    ASSERT_NE(next, nullptr);
    start(next);
}

// Buffers a host may hand over in a block: in place, no channel on a side,
// null channel pointers, no frames.
TEST_F(ClapLifecycle, BlocksOfEveryShapeAreSafe) {
    start();
    const clap_plugin_t* separate = another();
    start(separate);
    std::vector<float> in = testSignal(256, 4);
    std::vector<float> inPlace = in;
    clapProcessMono(plugin, inPlace.data(), inPlace.data(), 256, nullptr);
    EXPECT_EQ(inPlace, render(in, nullptr, separate));

    float out[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    float* outputs[1] = {out};
    float* nullChannel[1] = {nullptr};
    float* inputs[1] = {in.data()};
    struct Shape {
        const char* what;
        clap_audio_buffer_t* input; // null: no input buffer
        uint32_t inputCount;
        float** outputData;
        uint32_t outputChannels;
        bool silence; // the output is zeros afterwards (else untouched)
    };
    clap_audio_buffer_t input{inputs, nullptr, 1, 0, 0};
    clap_audio_buffer_t noChannel{inputs, nullptr, 0, 0, 0};
    clap_audio_buffer_t nullInput{nullChannel, nullptr, 1, 0, 0};
    const Shape shapes[] = {
        {"no input buffer", nullptr, 0, outputs, 1, true},
        {"input buffer without a channel", &noChannel, 1, outputs, 1, true},
        {"null input channel", &nullInput, 1, outputs, 1, true},
        {"null output channel", &input, 1, nullChannel, 1, false},
        {"output without a channel", &input, 1, outputs, 0, false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        for (float& x : out)
            x = 7.0f;
        clap_audio_buffer_t output{s.outputData, nullptr, s.outputChannels, 0, 0};
        clap_process_t process{-1, 8, nullptr, s.input, &output, s.inputCount, 1, nullptr, nullptr};
        EXPECT_EQ(plugin->process(plugin, &process), clapProcessContinue);
        for (float x : out)
            EXPECT_EQ(x, s.silence ? 0.0f : 7.0f);
    }
    // No frames: nothing is read or written, not even through null buffers.
    clap_process_t empty{-1, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr};
    EXPECT_EQ(plugin->process(plugin, &empty), clapProcessContinue);
    EXPECT_EQ(plugin->process(plugin, nullptr), clapProcessError);
    // None of it advanced the filters.
    std::vector<float> more = testSignal(64, 8);
    EXPECT_EQ(render(more), render(more, nullptr, separate));
}

} // namespace

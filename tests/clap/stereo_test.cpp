// The stereo plug-in of the CLAP module against two mono plug-ins of it, one
// per channel, given the same settings, events, states, presets and resets
// in the same blocks: each channel of the stereo render is the mono render
// of that channel bit for bit.  The blocks have odd sizes (and none), the
// events fall inside them, and the channels differ: silence on one side
// while the other sounds and glides, samples that are not finite or that
// overflow the filters on one side only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "clap/clap_fixture.h"
#include "host/signals.h"
#include "host/state_cases.h"
#include "host/stereo_inputs.h"

namespace {

using Lcg = StereoLcg;

// What happens before one block, then the block.
struct Step {
    uint32_t frames = 0;
    std::vector<clap_event_param_value_t> events; // times inside the block
    std::vector<uint8_t> state;                   // loaded before the block, if any
    std::string preset;                           // a factory preset loaded before the block, if any
    bool reset = false;                           // plugin->reset before the block
};

struct Script {
    double sampleRate;
    std::vector<uint8_t> stateBeforeActivation; // if any
    std::vector<Step> steps;
    std::vector<float> left, right; // the whole input, the steps' frames long
};

// Events at random times of random parameters, values out of range too.
std::vector<clap_event_param_value_t> randomEvents(Lcg& lcg, uint32_t frames) {
    ClapEvents events;
    for (uint32_t id : parameterIds) {
        if (lcg.below(3) == 0) continue;
        uint32_t time = frames && lcg.below(2) ? lcg.below(frames) : 0;
        events.add(id, time, static_cast<double>(lcg.below(1201)) / 10.0 - 10.0);
    }
    std::stable_sort(events.events.begin(), events.events.end(),
                     [](const auto& x, const auto& y) { return x.header.time < y.header.time; });
    return events.events;
}

Script blocksOf(double rate, std::size_t count, uint32_t seed) {
    Script s{rate, {}, {}, {}, {}};
    stereoBlocksOf(&s, count, seed, [](std::size_t n, uint32_t k) { return testSignal(n, k); });
    return s;
}

Script settledOnAState() {
    Script s = blocksOf(44100.0, 24, 1);
    s.stateBeforeActivation = stateBytes(12.5f, 87.0f, 3.0f);
    return s;
}

Script automation() {
    Script s = blocksOf(48000.0, 60, 2);
    Lcg lcg{29};
    for (Step& step : s.steps)
        step.events = randomEvents(lcg, step.frames);
    return s;
}

Script statesWhileActive() {
    Script s = automation();
    for (std::size_t b = 5; b < s.steps.size(); b += 7)
        s.steps[b].state = stateBytes(5.0f * static_cast<float>(b % 20), 100.0f - static_cast<float>(b), 50.0f);
    return s;
}

Script presetsWhileActive() {
    Script s = blocksOf(96000.0, 40, 3);
    const char* names[] = {"Tight Closed Back", "Dark Vintage", "Open Back Bright", "Big 4x12", "Telephone"};
    for (std::size_t b = 2, i = 0; b < s.steps.size(); b += 6, ++i)
        s.steps[b].preset = names[i % std::size(names)];
    return s;
}

// The left side silent long enough for its filters to ring out to zero
// while the right one sounds, then the other way round, the cutoffs gliding
// across it all.
Script silenceOnOneSide() {
    Script s = blocksOf(48000.0, 80, 4);
    silenceOnEachSideInTurn(&s.left, &s.right);
    Lcg lcg{5};
    for (std::size_t b = 0; b < s.steps.size(); b += 9)
        s.steps[b].events = randomEvents(lcg, s.steps[b].frames);
    return s;
}

// Samples no filter can take on the right side only.
Script troubleOnOneSide() {
    Script s = automation();
    ::troubleOnOneSide(&s.right);
    return s;
}

Script resets() {
    Script s = automation();
    for (std::size_t b = 11; b < s.steps.size(); b += 13)
        s.steps[b].reset = true;
    return s;
}

struct StereoCase {
    const char* name;
    std::function<Script()> script;
    bool inPlace;
};

void PrintTo(const StereoCase& c, std::ostream* os) { *os << c.name; }

// One block through a stereo plug-in: one stereo buffer each way (the
// same two buffers both ways in place).
int32_t processStereo(const clap_plugin_t* p, float* inL, float* inR, float* outL, float* outR, uint32_t frames,
                      const clap_input_events_t* events, uint32_t outChannels = 2) {
    float* inputs[2] = {inL, inR};
    float* outputs[2] = {outL, outR};
    clap_audio_buffer_t input{inputs, nullptr, 2, 0, 0};
    clap_audio_buffer_t output{outputs, nullptr, outChannels, 0, 0};
    ClapOutEvents sink;
    clap_process_t process{-1, frames, nullptr, &input, &output, 1, 1, events, sink.get()};
    return p->process(p, &process);
}

class ClapStereo : public ClapPlugin {
  protected:
    const clap_plugin_t* stereo() {
        const clap_plugin_t* p =
            clapModule.factory->create_plugin(clapModule.factory, host.get(), expectedClapStereoId);
        EXPECT_NE(p, nullptr);
        if (p) made.push_back(p);
        return p;
    }
    bool presetLoad(const clap_plugin_t* p, const std::string& key) {
        auto* load = static_cast<const clap_plugin_preset_load_t*>(p->get_extension(p, clapExtPresetLoad));
        return load && load->from_location(p, clapPresetLocationPlugin, nullptr, key.c_str());
    }
    // The script through `p` (stereo: both channels; mono: `mono`, the left
    // or the right one), the channels' outputs one after the other.
    // `crossed`: the left output in the right input's buffer.
    std::vector<std::vector<float>> play(const clap_plugin_t* p, const Script& s, bool inPlace, int mono = -1,
                                         bool crossed = false);
    void TearDown() override {
        for (const clap_plugin_t* p : made)
            p->destroy(p);
        ClapPlugin::TearDown();
    }

  private:
    std::vector<const clap_plugin_t*> made;
};

std::vector<std::vector<float>> ClapStereo::play(const clap_plugin_t* p, const Script& s, bool inPlace, int mono,
                                                 bool crossed) {
    std::vector<std::vector<float>> out(mono < 0 ? 2 : 1);
    EXPECT_TRUE(p->init(p));
    if (!s.stateBeforeActivation.empty()) {
        EXPECT_TRUE(load(s.stateBeforeActivation, p));
    }
    EXPECT_TRUE(p->activate(p, s.sampleRate, 1, 8192));
    EXPECT_TRUE(p->start_processing(p));
    std::size_t at = 0;
    for (const Step& step : s.steps) {
        if (!step.state.empty()) {
            EXPECT_TRUE(load(step.state, p));
        }
        if (!step.preset.empty()) {
            EXPECT_TRUE(presetLoad(p, step.preset)) << step.preset;
        }
        if (step.reset) p->reset(p);
        ClapEvents events;
        events.events = step.events;
        std::vector<float> l(s.left.begin() + static_cast<std::ptrdiff_t>(at),
                             s.left.begin() + static_cast<std::ptrdiff_t>(at + step.frames));
        std::vector<float> r(s.right.begin() + static_cast<std::ptrdiff_t>(at),
                             s.right.begin() + static_cast<std::ptrdiff_t>(at + step.frames));
        at += step.frames;
        if (mono >= 0) {
            std::vector<float>& in = mono == 0 ? l : r;
            std::vector<float> o(step.frames, 7.0f);
            EXPECT_EQ(clapProcessMono(p, in.data(), inPlace ? in.data() : o.data(), step.frames, events.get()),
                      clapProcessContinue);
            const std::vector<float>& got = inPlace ? in : o;
            out[0].insert(out[0].end(), got.begin(), got.end());
            continue;
        }
        std::vector<float> ol(step.frames, 7.0f), orr(step.frames, 7.0f);
        float* outL = crossed ? r.data() : inPlace ? l.data() : ol.data();
        float* outR = inPlace ? r.data() : orr.data();
        EXPECT_EQ(processStereo(p, l.data(), r.data(), outL, outR, step.frames, events.get()), clapProcessContinue);
        out[0].insert(out[0].end(), outL, outL + step.frames);
        out[1].insert(out[1].end(), outR, outR + step.frames);
    }
    return out;
}

class ClapStereoRender : public ClapStereo, public ::testing::WithParamInterface<StereoCase> {};

TEST_P(ClapStereoRender, EachChannelIsTheMonoRenderOfIt) {
    const StereoCase& c = GetParam();
    Script s = c.script();
    const clap_plugin_t* st = stereo();
    const clap_plugin_t* left = another();
    const clap_plugin_t* right = another();
    ASSERT_TRUE(st && left && right);
    std::vector<std::vector<float>> both = play(st, s, c.inPlace);
    std::vector<float> monoLeft = play(left, s, c.inPlace, 0)[0];
    std::vector<float> monoRight = play(right, s, c.inPlace, 1)[0];
    ASSERT_EQ(both[0].size(), s.left.size());
    EXPECT_EQ(firstDifference(both[0], monoLeft), -1) << "left";
    EXPECT_EQ(firstDifference(both[1], monoRight), -1) << "right";
    EXPECT_NE(firstDifference(both[0], both[1]), -1) << "the channels are not each their own";
    EXPECT_EQ(save(st), save(left)) << "not the same state";
    EXPECT_EQ(values(st), values(left));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClapStereoRender,
                         ::testing::Values(StereoCase{"SettledOnAState", settledOnAState, false},
                                           StereoCase{"Automation", automation, false},
                                           StereoCase{"AutomationInPlace", automation, true},
                                           StereoCase{"StatesWhileActive", statesWhileActive, false},
                                           StereoCase{"PresetsWhileActive", presetsWhileActive, true},
                                           StereoCase{"SilenceOnOneSide", silenceOnOneSide, false},
                                           StereoCase{"TroubleOnOneSide", troubleOnOneSide, false},
                                           StereoCase{"Resets", resets, true}),
                         [](const ::testing::TestParamInfo<StereoCase>& info) { return std::string(info.param.name); });

TEST_F(ClapStereo, OneStereoMainPortEachWayAsAnInPlacePair) {
    const clap_plugin_t* st = stereo();
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(st->init(st));
    auto* p = static_cast<const clap_plugin_audio_ports_t*>(st->get_extension(st, clapExtAudioPorts));
    ASSERT_NE(p, nullptr);
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        ASSERT_EQ(p->count(st, input), 1u);
        clap_audio_port_info_t info;
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_TRUE(p->get(st, 0, input, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_STREQ(info.name, input ? "Input" : "Output");
        EXPECT_EQ(info.flags, clapAudioPortIsMain);
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        EXPECT_EQ(info.in_place_pair, 0u);
        EXPECT_FALSE(p->get(st, 1, input, &info));
    }
}

// A host may hand the right input's buffer for the left output: the right
// channel still takes its own input, on sound and on silence.
TEST_F(ClapStereo, ARightInputThatIsTheLeftOutputIsStillTheRightInput) {
    for (Script (*make)() : {automation, silenceOnOneSide}) {
        Script s = make();
        const clap_plugin_t* st = stereo();
        const clap_plugin_t* left = another();
        const clap_plugin_t* right = another();
        ASSERT_TRUE(st && left && right);
        std::vector<std::vector<float>> both = play(st, s, false, -1, true);
        EXPECT_EQ(firstDifference(both[0], play(left, s, false, 0)[0]), -1) << "left";
        EXPECT_EQ(firstDifference(both[1], play(right, s, false, 1)[0]), -1) << "right";
    }
}

// The same 12 bytes: a project moves between the two with nothing lost.
TEST_F(ClapStereo, EachTakesTheOthersState) {
    const clap_plugin_t* st = stereo();
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(st->init(st) && plugin->init(plugin));
    ASSERT_TRUE(load(stateBytes(12.5f, 99.0f, 0.25f), st));
    std::vector<uint8_t> fromStereo = save(st);
    ASSERT_TRUE(load(fromStereo));
    EXPECT_EQ(save(), fromStereo);
    ASSERT_TRUE(load(stateBytes(1.0f, 2.0f, 300.0f)));
    std::vector<uint8_t> fromMono = save();
    ASSERT_TRUE(load(fromMono, st));
    EXPECT_EQ(save(st), fromMono);
    EXPECT_EQ(fromMono, stateBytes(1.0f, 2.0f, 100.0f));
    EXPECT_FALSE(load(std::vector<uint8_t>(13, 0), st));
    EXPECT_EQ(save(st), fromMono);
}

// A host that gives the stereo plug-in one output channel only: the left
// one is still the mono render of the left input, and nothing else is
// written.
TEST_F(ClapStereo, AHostGivingOneOutputChannelGetsTheLeftOne) {
    const clap_plugin_t* st = stereo();
    const clap_plugin_t* mono = another();
    ASSERT_TRUE(st && mono);
    start(st);
    start(mono);
    std::vector<float> l = testSignal(999, 8), r = testSignal(999, 9);
    std::vector<float> outL(999, 7.0f), outR(999, 7.0f);
    ASSERT_EQ(processStereo(st, l.data(), r.data(), outL.data(), outR.data(), 999, nullptr, 1), clapProcessContinue);
    EXPECT_EQ(firstDifference(outL, render(l, nullptr, mono)), -1);
    EXPECT_EQ(outR, std::vector<float>(999, 7.0f));
}

} // namespace

// Silence channel by channel: each channel's bit of the constant mask says
// whether its own output is one value, and the plug-in asks to sleep only
// once both channels are at rest.
TEST_F(ClapStereo, EachChannelHasItsBitOfTheConstantMaskAndBothMustRestForSleep) {
    const clap_plugin_t* st = stereo();
    ASSERT_TRUE(st);
    start(st);
    auto block = [&](const std::vector<float>& l, const std::vector<float>& r, uint64_t* mask) {
        std::vector<float> outL(l.size()), outR(r.size());
        float* inputs[2] = {const_cast<float*>(l.data()), const_cast<float*>(r.data())};
        float* outputs[2] = {outL.data(), outR.data()};
        clap_audio_buffer_t input{inputs, nullptr, 2, 0, 0};
        clap_audio_buffer_t output{outputs, nullptr, 2, 0, ~uint64_t{0}};
        ClapEvents none;
        ClapOutEvents sink;
        clap_process_t process{-1,        static_cast<uint32_t>(l.size()), nullptr, &input, &output, 1, 1, none.get(),
                               sink.get()};
        int32_t status = st->process(st, &process);
        *mask = output.constant_mask;
        return status;
    };
    std::vector<float> zeros(64), sound = testSignal(64, 3);
    uint64_t mask = 0;
    EXPECT_EQ(block(zeros, sound, &mask), clapProcessContinue);
    EXPECT_EQ(mask, 1u) << "the silent left channel alone is constant";
    EXPECT_EQ(block(sound, zeros, &mask), clapProcessContinue);
    EXPECT_EQ(mask & 1u, 0u) << "the left channel sounds";
    int32_t status = clapProcessContinue;
    for (int n = 0; n < 1000 && status != clapProcessSleep; ++n) {
        status = block(zeros, zeros, &mask);
        if (status == clapProcessSleep) {
            EXPECT_EQ(mask, 3u) << "asleep without both channels constant";
        }
    }
    EXPECT_EQ(status, clapProcessSleep) << "no sleep within a second of silence on both channels";
    EXPECT_EQ(block(zeros, sound, &mask), clapProcessContinue) << "asleep while the right channel sounds";
}

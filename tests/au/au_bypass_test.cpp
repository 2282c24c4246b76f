// The bypass property fades as the LV2 plug-in's enable port does, to the
// bit: the same switches at the same block starts give the same samples,
// fades turned round in mid-way included, on each channel of a stereo unit.
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include "au/au_host.h"
#include "host/signals.h"

namespace {

constexpr uint32 ids[] = {0x2F749FE2, 0x1075B514, 0x4C2D6AF2};
constexpr uint32 block = 256;

struct Switch {
    std::size_t block;
    bool bypassed;
};

// The LV2 module's render of `in` with the enable port switched as given.
std::vector<float> renderLv2(double rate, const float (&start)[3], const std::vector<float>& in,
                             const std::vector<Switch>& switches) {
    void* handle = dlopen(GS_LV2_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << dlerror();
        return {};
    }
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2_descriptor"));
    const LV2_Descriptor* d = entry(0);
    const LV2_Feature* features[] = {nullptr};
    LV2_Handle lv2 = d->instantiate(d, rate, "", features);
    float controls[3] = {start[0], start[1], start[2]};
    float enabled = 1.0f;
    std::vector<float> input(block), output(block), out;
    d->connect_port(lv2, 0, input.data());
    d->connect_port(lv2, 1, output.data());
    for (uint32_t i = 0; i < 3; ++i)
        d->connect_port(lv2, 2 + i, &controls[i]);
    d->connect_port(lv2, 5, &enabled);
    d->activate(lv2);
    for (std::size_t b = 0; b * block < in.size(); ++b) {
        for (const Switch& s : switches)
            if (s.block == b) enabled = s.bypassed ? 0.0f : 1.0f;
        std::copy(in.begin() + b * block, in.begin() + (b + 1) * block, input.begin());
        d->run(lv2, block);
        out.insert(out.end(), output.begin(), output.end());
    }
    d->deactivate(lv2);
    d->cleanup(lv2);
    dlclose(handle);
    return out;
}

TEST(AuBypass, FadesAsTheLv2EnablePortDoesOnEveryChannel) {
    const float start[3] = {25.0f, 75.0f, 60.0f};
    std::vector<float> in = noise(block * 16, 31);
    // 882 samples of fade at 44.1 kHz: the second switch turns the first
    // fade round, the last two come after settled stretches.
    const std::vector<Switch> switches = {{2, true}, {4, false}, {9, true}, {13, false}};
    std::vector<float> want = renderLv2(44100.0, start, in, switches);
    for (uint32 channels : {1u, 2u}) {
        AuInstance au;
        ASSERT_EQ(au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, block), noErr);
        ASSERT_EQ(au.setFormats(44100.0, channels, channels), noErr);
        for (int i = 0; i < 3; ++i)
            au.setParameter(ids[i], start[i]);
        au.input.assign(channels, in);
        ASSERT_EQ(au.connect(Pull::callback), noErr);
        ASSERT_EQ(au.initialize(), noErr);
        std::vector<std::vector<float>> got(channels);
        for (std::size_t b = 0; b * block < in.size(); ++b) {
            for (const Switch& s : switches) {
                uint32 bypass = s.bypassed ? 1 : 0;
                if (s.block == b) {
                    ASSERT_EQ(au.setValue(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, bypass), noErr);
                }
            }
            std::vector<std::vector<float>> out;
            ASSERT_EQ(au.render(block, &out), noErr);
            for (uint32 c = 0; c < channels; ++c)
                got[c].insert(got[c].end(), out[c].begin(), out[c].end());
        }
        for (uint32 c = 0; c < channels; ++c)
            EXPECT_EQ(firstDifference(got[c], want), -1) << channels << " channels, channel " << c;
    }
}

} // namespace

// The built LV2 module through lv2_descriptor, as an LV2 host drives it,
// against the built VST 3 bundle through its factory: the same settings and
// the same changes at the same samples give the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "host/expected_identity.h"
#include "host/fp_control.h"
#include "host/loader.h"
#include "lv2/hosts.h"
#include "lv2/lv2_plugin.h"

namespace {

enum : std::size_t { low = 0, high = 1, tone = 2 };

class Lv2Plugin : public ::testing::Test {
  protected:
    Lv2Module module;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.open(lv2BundleDir(), &error)) << error;
    }
};

// The version in the bundle's manifest.ttl, as LV2 counts it, from the
// project's MAJOR.MINOR.PATCH[.TWEAK]: lv2:minorVersion 2 * (100 * MAJOR +
// MINOR), lv2:microVersion 2 * (1000 * PATCH + TWEAK), each once, beside
// the plug-in's binary.
TEST(Lv2Manifest, TheVersionIsTheProjectsAsLv2CountsIt) {
    long part[4] = {0, 0, 0, 0};
    int parts = std::sscanf(GS_VERSION, "%ld.%ld.%ld.%ld", &part[0], &part[1], &part[2], &part[3]);
    ASSERT_GE(parts, 3) << GS_VERSION;
    std::string minor = "lv2:minorVersion " + std::to_string(2 * (100 * part[0] + part[1])) + " ;";
    std::string micro = "lv2:microVersion " + std::to_string(2 * (1000 * part[2] + part[3])) + " ;";

    std::ifstream in(std::string(lv2BundleDir()) + "/manifest.ttl");
    ASSERT_TRUE(in) << "no manifest.ttl";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // Once in each plug-in's resource, the mono one's and the stereo one's.
    EXPECT_EQ(count(minor), 2u) << minor << " in\n" << text;
    EXPECT_EQ(count(micro), 2u) << micro << " in\n" << text;
    EXPECT_EQ(count("lv2:minorVersion"), 2u);
    EXPECT_EQ(count("lv2:microVersion"), 2u);
    for (const char* uri : {expectedLv2Uri, expectedLv2StereoUri}) {
        SCOPED_TRACE(uri);
        std::size_t start = text.find(std::string("<") + uri + ">\n");
        ASSERT_NE(start, std::string::npos);
        std::string resource = text.substr(start, text.find(" .\n", start) - start);
        EXPECT_NE(resource.find("lv2:binary <gs_example_fx_cab.so>"), std::string::npos) << resource;
        EXPECT_NE(resource.find(minor), std::string::npos) << resource;
        EXPECT_NE(resource.find(micro), std::string::npos) << resource;
    }
}

TEST_F(Lv2Plugin, TwoDescriptorsWhoseIdentityIsTheVst3Factorys) {
    EXPECT_STREQ(module.descriptor->URI, expectedLv2Uri);
    ASSERT_NE(module.entry(1), nullptr);
    EXPECT_STREQ(module.entry(1)->URI, expectedLv2StereoUri);
    for (uint32_t index : {2u, 3u, 0xFFFFFFFFu})
        EXPECT_EQ(module.entry(index), nullptr) << index;

    LoadedModule vst3;
    std::string error;
    ASSERT_TRUE(loadBundle(bundleDirFromEnvironment(), &vst3, &error)) << error;
    PFactoryInfo factory{};
    vst3.factory->lpVtbl->getFactoryInfo(vst3.factory, &factory);
    EXPECT_STREQ(factory.vendor, expectedVendor);
    EXPECT_STREQ(factory.url, expectedVendorUrl);
    EXPECT_EQ(std::string(expectedLv2Uri).rfind(std::string(factory.url) + "/", 0), 0u) << expectedLv2Uri;
    std::string processorName;
    for (int32 i = 0; i < vst3.factory->lpVtbl->countClasses(vst3.factory); ++i) {
        PClassInfo info{};
        vst3.factory->lpVtbl->getClassInfo(vst3.factory, i, &info);
        if (!std::strcmp(info.category, processorCategory)) processorName = info.name;
    }
    EXPECT_EQ(processorName, expectedName);
    unloadBundle(&vst3);
}

// As the VST 3 processor refuses them in its set-up.
TEST_F(Lv2Plugin, InstantiateRefusesRatesThatCannotWork) {
    const LV2_Feature* noFeatures[] = {nullptr};
    for (double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL, 1e300, 1e-50, 1e-45, 1e-40, 4e-13, 0.5, 0.9999999}) {
        LV2_Handle h = module.descriptor->instantiate(module.descriptor, rate, "/nowhere/", noFeatures);
        EXPECT_EQ(h, nullptr) << rate;
        if (h) module.descriptor->cleanup(h);
    }
    for (double rate : {22050.0, 48000.0, 384000.0}) {
        LV2_Handle h = module.descriptor->instantiate(module.descriptor, rate, "/nowhere/", noFeatures);
        EXPECT_NE(h, nullptr) << rate;
        if (h) module.descriptor->cleanup(h);
    }
}

struct MatchCase {
    const char* name;
    RenderCase render;
    std::size_t length;
    std::optional<Settings> vst3State = {}; // when it is not the LV2 start
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class Lv2MatchesVst3 : public Lv2Plugin, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(Lv2MatchesVst3, BitForBit) {
    const MatchCase& c = GetParam();
    std::vector<float> in = noise(c.length, 3);
    std::vector<float> lv2 = renderLv2(module.descriptor, c.render, in);
    std::vector<float> vst3 = renderVst3(c.render, c.vst3State.value_or(c.render.start), in);
    ASSERT_EQ(lv2.size(), in.size());
    EXPECT_EQ(firstDifference(lv2, vst3), -1);
    EXPECT_EQ(firstDifference(renderLv2(module.descriptor, c.render, in, true), vst3), -1) << "in place";
}

constexpr Settings defaults = {50, 50, 50};

// A value the tables cannot hold for the LV2 port, and the normalized value
// a VST 3 host would send for it.
ControlChange bad(std::size_t sample, std::size_t parameter, float lv2, double normalized) {
    return {sample, parameter, lv2, normalized};
}

ControlChange afterEmptyRun(ControlChange c) {
    c.emptyRunFirst = true;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2MatchesVst3,
    ::testing::Values(
        // Settled from the first sample on: a glide from the defaults
        // would differ from the VST 3 processor's settled start.
        MatchCase{"SettledStartAt48k", {48000, 512, {25, 75, 62.5}, {}}, 4096},
        MatchCase{"SettledStartAtTheRangeEnds44k1", {44100, 100, {0, 100, 0}, {}}, 3000},
        MatchCase{"SettledStartAt96kInOneSampleBlocks", {96000, 1, {100, 0, 100}, {}}, 600},
        // Changes glide in from the block they reach, also inside a host's
        // block (the host splits it) and through a run of no samples.
        MatchCase{"ChangesOnAndBetweenBlockEdges",
                  {48000,
                   256,
                   defaults,
                   {change(512, tone, 90), change(700, low, 12.5), change(701, high, 100),
                    afterEmptyRun(change(2000, tone, 0))}},
                  4096},
        // Out of range and infinite values are clamped; NaN keeps the value
        // held, as in the VST 3 intake.
        MatchCase{"BadValuesAfterTheStart",
                  {48000,
                   128,
                   {30, 60, 40},
                   {bad(256, low, notANumber, std::nan("")), bad(300, high, infinity, HUGE_VAL),
                    bad(400, tone, -infinity, -HUGE_VAL), bad(600, high, 150, 1.5), bad(700, low, -20, -0.2),
                    bad(800, tone, 1e30f, 1e28), bad(900, tone, notANumber, std::nan(""))}},
                  2048},
        // At the start NaN leaves the default; the state clamps the others.
        MatchCase{
            "BadValuesAtTheStart", {48000, 256, {notANumber, infinity, -20}, {}}, 1024, Settings{50, infinity, -20}}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST_F(Lv2Plugin, EachActivationSettlesOnTheControlsAgain) {
    std::vector<float> in = noise(1024, 5);
    Lv2Instance lv2(module.descriptor, 48000, 1024);
    std::copy(defaults.begin(), defaults.end(), lv2.controls);
    lv2.activate();
    lv2.run(in.data(), 512);
    lv2.controls[tone] = 100;
    lv2.controls[low] = 0;
    lv2.run(in.data(), 300); // gliding when it stops
    lv2.deactivate();
    lv2.activate();
    std::vector<float> again = lv2.run(in.data(), 1024);
    RenderCase settled{48000, 1024, {0, 50, 100}, {}};
    EXPECT_EQ(firstDifference(again, renderVst3(settled, settled.start, in)), -1);
}

// A host may leave ports unconnected and call in any order the interface
// allows.  A control never connected keeps its default, one disconnected
// keeps its last value; without both audio buffers nothing is written; an
// index past the last port is passed over; run before activate is silence.
struct HostingCase {
    const char* name;
    bool connectInput, connectOutput;
    std::vector<std::size_t> unconnectedControls; // parameterInfo rows
    bool connectEnable;
    bool activate;
    enum { cabinet, silence, untouched } expect;
};

void PrintTo(const HostingCase& c, std::ostream* os) { *os << c.name; }

class Lv2Hosting : public Lv2Plugin, public ::testing::WithParamInterface<HostingCase> {};

TEST_P(Lv2Hosting, RunReadsAndWritesOnlyWhatIsConnected) {
    const HostingCase& c = GetParam();
    const LV2_Descriptor* d = module.descriptor;
    const LV2_Feature* noFeatures[] = {nullptr};
    LV2_Handle h = d->instantiate(d, 48000, "/nowhere/", noFeatures);
    ASSERT_NE(h, nullptr);
    Settings values = {30, 70, 20}, expected = values;
    float enabled = 0; // heard only if connected
    float stray = std::nanf("");
    std::vector<float> in = noise(512, 23), out(512, 1234.5f);
    for (std::size_t info = 0; info < parameterCount; ++info) {
        bool unconnected = std::count(c.unconnectedControls.begin(), c.unconnectedControls.end(), info) > 0;
        if (unconnected)
            expected[info] = 50;
        else
            d->connect_port(h, lv2PortFirstControl + static_cast<uint32_t>(info), &values[info]);
    }
    if (c.connectEnable) d->connect_port(h, lv2PortEnabled, &enabled);
    for (uint32_t past : {static_cast<uint32_t>(lv2PortCount), lv2PortCount + 1u, 1000u, 0xFFFFFFFFu})
        d->connect_port(h, past, &stray);
    if (c.connectInput) d->connect_port(h, lv2PortInput, in.data());
    if (c.connectOutput) d->connect_port(h, lv2PortOutput, out.data());
    if (c.activate) d->activate(h);
    d->run(h, 512);
    d->cleanup(h);
    if (!c.connectOutput) return; // nothing to look at: it ran without touching memory it was not given
    std::vector<float> want;
    if (c.expect == HostingCase::cabinet) want = renderVst3({48000, 512, expected, {}}, expected, in);
    if (c.expect == HostingCase::silence) want.assign(512, 0.0f);
    if (c.expect == HostingCase::untouched) want.assign(512, 1234.5f);
    if (c.connectEnable && c.expect == HostingCase::cabinet) want = in; // the enable port holds 0
    EXPECT_EQ(firstDifference(out, want), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2Hosting,
    ::testing::Values(
        HostingCase{"AllConnected", true, true, {}, false, true, HostingCase::cabinet},
        HostingCase{"EnableConnectedAtOff", true, true, {}, true, true, HostingCase::cabinet},
        HostingCase{"ToneUnconnected", true, true, {2}, false, true, HostingCase::cabinet},
        HostingCase{"NoControlConnected", true, true, {0, 1, 2}, false, true, HostingCase::cabinet},
        HostingCase{"InputUnconnected", false, true, {}, false, true, HostingCase::untouched},
        HostingCase{"OutputUnconnected", true, false, {}, false, true, HostingCase::untouched},
        HostingCase{"NoPortConnected", false, false, {0, 1, 2}, false, true, HostingCase::untouched},
        HostingCase{"RunBeforeActivate", true, true, {}, false, false, HostingCase::silence},
        HostingCase{"RunBeforeActivateWithoutControls", true, true, {0, 1, 2}, true, false, HostingCase::silence}),
    [](const ::testing::TestParamInfo<HostingCase>& info) { return std::string(info.param.name); });

TEST_F(Lv2Plugin, AControlDisconnectedKeepsItsLastValue) {
    std::vector<float> in = noise(2048, 29);
    Lv2Instance lv2(module.descriptor, 48000, 1024);
    std::copy(defaults.begin(), defaults.end(), lv2.controls);
    lv2.controls[tone] = 90;
    lv2.activate();
    std::vector<float> out = lv2.run(in.data(), 1024);
    module.descriptor->connect_port(lv2.handle, lv2PortFirstControl + static_cast<uint32_t>(tone), nullptr);
    module.descriptor->connect_port(lv2.handle, lv2PortEnabled, nullptr);
    lv2.controls[tone] = 0;
    lv2.enabled = 0;
    std::vector<float> rest = lv2.run(in.data() + 1024, 1024);
    out.insert(out.end(), rest.begin(), rest.end());
    RenderCase held{48000, 1024, {50, 50, 90}, {}};
    EXPECT_EQ(firstDifference(out, renderVst3(held, held.start, in)), -1);
}

TEST_F(Lv2Plugin, FlushesDenormalsInTheBlockAndRestoresTheModeBits) {
    FpControl saved = fpControlRead();
    for (FpControl bits : fpEntryCases) {
        Lv2Instance lv2(module.descriptor, 48000, 256);
        std::copy(defaults.begin(), defaults.end(), lv2.controls);
        lv2.activate();
        FpControl entry = (saved & ~fpEntryBits & ~fpStatusBits) | bits;
        fpControlWrite(entry);
        std::vector<float> out = lv2.run(std::vector<float>(256, 1e-40f).data(), 256);
        FpControl after = fpControlRead();
        fpControlWrite(saved);
        EXPECT_EQ(after & ~fpStatusBits, entry) << std::hex << "entry " << entry;
        for (float v : out)
            ASSERT_EQ(v, 0.0f) << "entry " << std::hex << entry;
    }
}

} // namespace

// A whole automated render through the bundle equals the DSP instance
// driven directly with the same values at the same block boundaries.  With
// GS_RENDER_OUT set, the rendered samples are also written to that file, so
// that the renders of two platforms can be compared byte for byte.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "host/bb_fixture.h"
#include "host/param_changes.h"
#include "host/reference_dsp.h"

namespace {

struct Lcg {
    uint32 state;
    uint32 next() { return state = state * 1664525u + 1013904223u; }
    uint32 below(uint32 n) { return (next() >> 8) % n; }
};

constexpr ParamID ids[3] = {idCutoffLow, idCutoffHigh, idTone};

// What the intake makes of a normalized value on these 0..100 rows.
float percentOf(double normalized) { return static_cast<float>(std::clamp(100.0 * normalized, 0.0, 100.0)); }

TEST_F(BlackBoxProcessor, AutomatedRenderEqualsTheDspDrivenDirectly) {
    start(44100.0);
    ReferenceDsp reference(44100.0f);
    constexpr int32 sizes[] = {256, 1, 0, 513, 64, 1000, 17, 128, 4096, 2, 300};
    Lcg lcg{12345};
    std::vector<float> rendered, expected;
    for (int b = 0; b < 60; ++b) {
        int32 frames = sizes[b % std::size(sizes)];
        std::vector<float> input = testSignal(static_cast<std::size_t>(frames), 100 + b);
        HostParamChanges changes;
        std::vector<std::pair<std::size_t, float>> before, after;
        for (std::size_t row = 0; row < 3; ++row) {
            if (lcg.below(3) == 0) continue;
            std::vector<HostParamPoint> points;
            int32 count = 1 + static_cast<int32>(lcg.below(3));
            int32 offset = lcg.below(2) ? 0 : 1 + static_cast<int32>(lcg.below(50));
            for (int32 i = 0; i < count; ++i) {
                // Values a little outside 0..1 too, and ones no float holds exactly.
                double value = (static_cast<double>(lcg.below(1201)) - 100.0) / 1000.0;
                points.push_back({offset, value});
                offset += 1 + static_cast<int32>(lcg.below(100));
            }
            if (points.front().offset == 0) before.emplace_back(row, percentOf(points.front().value));
            if (points.back().offset > 0) after.emplace_back(row, percentOf(points.back().value));
            changes.add(ids[row], points);
        }
        std::vector<float> out = render(input, changes.get());
        rendered.insert(rendered.end(), out.begin(), out.end());
        for (auto [row, percent] : before)
            reference.set(row, percent);
        std::vector<float> want = reference.process(input);
        expected.insert(expected.end(), want.begin(), want.end());
        for (auto [row, percent] : after)
            reference.set(row, percent);
    }
    EXPECT_EQ(rendered, expected);
    EXPECT_EQ(saveState(), stateBytes(reference.held[0], reference.held[1], reference.held[2]));

    if (const char* path = std::getenv("GS_RENDER_OUT")) {
        std::FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr) << path;
        for (float x : rendered) {
            uint8_t bytes[4];
            uint32 bits = std::bit_cast<uint32>(x);
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
            ASSERT_EQ(std::fwrite(bytes, 1, 4, f), 4u);
        }
        ASSERT_EQ(std::fclose(f), 0);
    }
}

} // namespace

namespace {

// A host that activates without ever calling setupProcessing gets the rate
// the processor starts with, 44.1 kHz, and not silence or another rate.
TEST_F(BlackBoxProcessor, WithoutSetupProcessingItRendersAt44100Hz) {
    ASSERT_EQ(initialize(), kResultOk);
    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kInput, 0, 1), kResultOk);
    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1), kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    std::vector<float> in = testSignal(2048, 7);
    std::vector<float> got = render(in);
    std::vector<float> want = ReferenceDsp(44100.0f).process(in);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32>(got[i]), std::bit_cast<uint32>(want[i])) << "sample " << i;
}

} // namespace

// The CLAP module and the VST 3 bundle render one automated script to the
// same bytes, and each takes the other's saved state.  The script has blocks
// of many sizes (0 included), several events of one parameter in a block,
// two at one time, values outside the range and ones no float holds
// exactly, events the CLAP plug-in must skip, and states loaded between
// blocks.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include "clap/clap_fixture.h"
#include "host/bb_fixture.h"
#include "host/param_changes.h"

namespace {

struct Lcg {
    uint32_t state;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
    uint32_t below(uint32_t n) { return (next() >> 8) % n; }
};

// The plain value a VST 3 host's normalized value stands for on these
// 0..100 rows: (max - min) * normalized + min.
double plainOf(double normalized) { return (100.0 - 0.0) * normalized + 0.0; }

class SameBits : public BlackBoxProcessor, protected ClapInstance {
  protected:
    void SetUp() override {
        BlackBoxProcessor::SetUp();
        open();
    }
    void TearDown() override {
        close();
        BlackBoxProcessor::TearDown();
    }
};

TEST_F(SameBits, AnAutomatedRenderThroughBothFormats) {
    start(44100.0);
    clapStart(plugin, 44100.0);
    constexpr int32 sizes[] = {256, 1, 0, 513, 64, 1000, 17, 128, 4096, 2, 300, 0};
    Lcg lcg{2024};
    std::vector<float> vst3, clapOut;
    for (int b = 0; b < 80; ++b) {
        int32 frames = sizes[b % std::size(sizes)];
        std::vector<float> input = testSignal(static_cast<std::size_t>(frames), 200 + b);
        HostParamChanges changes;
        ClapEvents events;
        for (uint32_t id : parameterIds) {
            if (lcg.below(3) == 0) continue;
            int32 count = 1 + static_cast<int32>(lcg.below(3));
            int32 offset = lcg.below(2) ? 0 : 1 + static_cast<int32>(lcg.below(50));
            for (int32 i = 0; i < count; ++i) {
                double normalized = (static_cast<double>(lcg.below(1201)) - 100.0) / 1000.0;
                changes.addPoint(id, offset, normalized);
                events.add(id, static_cast<uint32_t>(offset), plainOf(normalized));
                // Now and then a second event at the same time, which a VST 3
                // queue holds as one point with the later value.
                if (lcg.below(4) != 0) offset += 1 + static_cast<int32>(lcg.below(100));
            }
        }
        if (lcg.below(4) == 0) events.add(idTone, 0, 3.0).header.type = 6; // modulation: skipped
        // The host hands its events sorted by time.
        std::stable_sort(events.events.begin(), events.events.end(),
                         [](const auto& x, const auto& y) { return x.header.time < y.header.time; });

        std::vector<float> out = render(input, changes.get());
        vst3.insert(vst3.end(), out.begin(), out.end());
        if (frames == 0 && b % 2) {
            // Values without audio: flush, between stop and start.
            plugin->stop_processing(plugin);
            params->flush(plugin, events.get(), nullptr);
            ASSERT_TRUE(plugin->start_processing(plugin));
        } else {
            out.assign(input.size(), 7.0f);
            clapProcessMono(plugin, input.data(), out.data(), static_cast<uint32_t>(frames), events.get());
            clapOut.insert(clapOut.end(), out.begin(), out.end());
        }
        if (b % 13 == 12) {
            std::vector<uint8_t> bytes = stateBytes(10.0f + b, 110.0f - b, -3.0f * b);
            ASSERT_EQ(loadState(bytes), kResultOk);
            ASSERT_TRUE(load(bytes));
        }
    }
    ASSERT_EQ(vst3.size(), clapOut.size());
    EXPECT_TRUE(vst3 == clapOut) << "the CLAP render differs from the VST 3 render";
    EXPECT_EQ(save(), saveState());

    // With GS_RENDER_OUT set, the CLAP render is also written to that file
    // as little-endian floats, so that the renders of two machines can be
    // compared byte for byte.
    if (const char* path = std::getenv("GS_RENDER_OUT")) {
        std::FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr) << path;
        for (float x : clapOut) {
            uint8_t bytes[4];
            uint32_t bits = std::bit_cast<uint32_t>(x);
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
            ASSERT_EQ(std::fwrite(bytes, 1, 4, f), 4u);
        }
        ASSERT_EQ(std::fclose(f), 0);
    }
}

TEST_F(SameBits, EachTakesTheOthersState) {
    ASSERT_EQ(initialize(), kResultOk);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_EQ(loadState(stateBytes(12.5f, 99.0f, 0.25f)), kResultOk);
    std::vector<uint8_t> fromVst3 = saveState();
    ASSERT_TRUE(load(fromVst3));
    EXPECT_EQ(save(), fromVst3);
    ASSERT_TRUE(load(stateBytes(1.0f, 2.0f, 300.0f)));
    std::vector<uint8_t> fromClap = save();
    ASSERT_EQ(loadState(fromClap), kResultOk);
    EXPECT_EQ(saveState(), fromClap);
    EXPECT_EQ(fromClap, stateBytes(1.0f, 2.0f, 100.0f));
}

} // namespace

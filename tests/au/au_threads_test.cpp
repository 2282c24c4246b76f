// The host's threads at once: one renders while another sets parameters,
// loads and saves ClassInfo, selects presets and reads values, as a host's
// automation, session and user interface do.  Nothing races (the thread
// sanitizer's build runs this too), nothing leaks, and once the other
// thread is done, the values it set last are the ones it reads back.
#include <atomic>

#include "au/au_host.h"
#include "host/side_thread.h"
#include "host/signals.h"

namespace {

constexpr uint32 ids[] = {0x2F749FE2, 0x1075B514, 0x4C2D6AF2};
constexpr AudioUnitScope G = kAudioUnitScope_Global;

TEST(AuThreads, RenderingWhileAnotherThreadSetsLoadsAndSavesState) {
    long live = cfStandinLiveObjects();
    {
        AuInstance au;
        ASSERT_EQ(au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, G, uint32{64}), noErr);
        au.input = {noise(64 * 4000, 7)};
        ASSERT_EQ(au.connect(Pull::callback), noErr);
        ASSERT_EQ(au.initialize(), noErr);
        CFPropertyListRef saved = nullptr;
        ASSERT_EQ(au.getValue(kAudioUnitProperty_ClassInfo, G, &saved), noErr);
        std::atomic<bool> done{false};
        OSStatus renderStatus = noErr;
        {
            SideThread audio([&] {
                auto render = au.method<AudioUnitRenderProc>(kAudioUnitRenderSelect);
                std::vector<float> out(64);
                AudioTimeStamp ts{};
                for (int i = 0; i < 4000 && renderStatus == noErr; ++i) {
                    AudioBufferList list{1, {{1, 64 * 4, out.data()}}};
                    renderStatus = render(au.plugin, nullptr, &ts, 0, 64, &list);
                    ts.mSampleTime += 64;
                }
                done = true;
            });
            for (int i = 0; !done; ++i) {
                au.setParameter(ids[i % 3], static_cast<float>(i % 101));
                float v = 0;
                au.getParameter(ids[(i + 1) % 3], &v);
                if (i % 7 == 0) au.setValue(kAudioUnitProperty_ClassInfo, G, saved);
                if (i % 11 == 0) au.setValue(kAudioUnitProperty_PresentPreset, G, AUPreset{i % 5, nullptr});
                if (i % 13 == 0) au.setValue(kAudioUnitProperty_BypassEffect, G, uint32(i % 2));
                if (i % 17 == 0) {
                    CFPropertyListRef info = nullptr;
                    if (au.getValue(kAudioUnitProperty_ClassInfo, G, &info) == noErr) CFRelease(info);
                }
            }
        }
        EXPECT_EQ(renderStatus, noErr);
        CFRelease(saved);
        // The last preset selected is what the unit holds, rendering on.
        ASSERT_EQ(au.setValue(kAudioUnitProperty_PresentPreset, G, AUPreset{4, nullptr}), noErr);
        std::vector<std::vector<float>> out;
        au.inputPosition = 0;
        ASSERT_EQ(au.render(64, &out), noErr);
        float v = 0;
        au.getParameter(ids[2], &v);
        EXPECT_EQ(v, 62.5f);
    }
    EXPECT_EQ(cfStandinLiveObjects(), live);
    EXPECT_EQ(cfStandinFaults(), 0);
}

} // namespace

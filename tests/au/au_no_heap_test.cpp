// The audio thread's calls never touch the heap: renders of every
// configuration through both pulls, with parameters set, scheduled and
// ramped, bypass switched and Reset between them.
#include "au/au_host.h"
#include "host/heap_counter/heap_counter.h"
#include "host/signals.h"

namespace {

// The heap counter watches a single plain function, so the work is split in two. The test builds
// the instance, its buffers and its list while allocation is still allowed, and renderOnce then
// makes the audio thread's calls with nothing but what HeapRun points to. Those pointers are
// borrowed from the test's loop body, which has to outlive the counted run.
struct HeapRun {
    AuInstance* au;
    AudioBufferList* list;
    uint32 frames;
};

void renderOnce(void* arg) {
    auto* r = static_cast<HeapRun*>(arg);
    AuInstance& au = *r->au;
    auto schedule = au.method<AudioUnitScheduleParametersProc>(kAudioUnitScheduleParametersSelect);
    auto setParameter = au.method<AudioUnitSetParameterProc>(kAudioUnitSetParameterSelect);
    auto render = au.method<AudioUnitRenderProc>(kAudioUnitRenderSelect);
    // The ramp began 10 frames before the block and lasts 300, so it stands at 5 + 90 * 10 / 300 =
    // 8 at frame 0 and ends at frame 290, inside the 512. The other event lands at frame 17,
    // between the two.
    AudioUnitParameterEvent events[2] = {{0, 0, 0x4C2D6AF2, kParameterEvent_Ramped, {}},
                                         {0, 0, 0x2F749FE2, kParameterEvent_Immediate, {}}};
    events[0].eventValues.ramp = {-10, 300, 5.0f, 95.0f};
    events[1].eventValues.immediate = {17, 80.0f};
    AudioTimeStamp ts{};
    for (int i = 0; i < 4; ++i) {
        setParameter(au.plugin, 0x1075B514, kAudioUnitScope_Global, 0, 10.0f * i, 0);
        schedule(au.plugin, events, 2);
        render(au.plugin, nullptr, &ts, 0, r->frames, r->list);
        ts.mSampleTime += r->frames;
    }
}

TEST(AuNoHeap, RendersScheduleAndSetParametersWithoutTheHeap) {
    struct Config {
        uint32 in, out;
    };
    for (Config c : {Config{1, 1}, Config{1, 2}, Config{2, 2}})
        for (Pull pull : {Pull::callback, Pull::connection})
            for (bool hostBuffers : {true, false}) {
                AuInstance au;
                ASSERT_EQ(au.setFormats(48000.0, c.in, c.out), noErr);
                // Four blocks of 512 frames, as many as the loop in renderOnce pulls.
                au.input.assign(c.in, noise(4 * 512, 3));
                ASSERT_EQ(au.connect(pull), noErr);
                ASSERT_EQ(au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, uint32{512}),
                          noErr);
                ASSERT_EQ(au.initialize(), noErr);
                // The source lends buffers it has already grown.
                au.source.lent.assign(c.in, std::vector<float>(512));
                std::vector<std::vector<float>> buffers(c.out, std::vector<float>(512));
                // An AudioBufferList is 8 bytes up to its first buffer (the count and its padding)
                // and 16 bytes for each AudioBuffer, so two channels take 40.
                std::vector<uint8> bytes(8 + 16 * c.out);
                auto* list = reinterpret_cast<AudioBufferList*>(bytes.data());
                list->mNumberBuffers = c.out;
                for (uint32 ch = 0; ch < c.out; ++ch)
                    list->mBuffers[ch] = {1, 512 * 4, hostBuffers ? buffers[ch].data() : nullptr};
                ASSERT_EQ(au.setValue(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, uint32{1}), noErr);
                au.reset();
                HeapRun run{&au, list, 512};
                EXPECT_EQ(heapCallsDuring(renderOnce, &run), 0) << c.in << "-" << c.out;
            }
}

} // namespace

// process takes nothing from the heap: the counting malloc family sees
// every call made while a block is being processed.
#include <cstdlib>

#include "host/heap_counter/heap_counter.h"
#include "vst3/wb_fixture.h"

namespace {

TEST(HeapCounter, SeesAnAllocation) {
    EXPECT_EQ(heapCallsDuring(
                  [](void*) {
                      void* volatile block = malloc(16);
                      free(block);
                  },
                  nullptr),
              2);
}

TEST_F(WhiteBoxProcessor, ProcessMakesNoHeapCall) {
    struct Run {
        IAudioProcessor* audio;
        std::vector<TestBlock*> blocks;
    } run{audio(), {}};
    std::vector<float> signal = testSignal(256);
    HostParamChanges changes;
    changes.add(idTone, {{0, 0.3}, {100, 0.6}});
    changes.add(idCutoffLow, {{10, 0.9}});
    changes.add(0x7777, {{0, 0.1}});
    TestBlock a(signal), b(0, {1}, {1}), c(signal);
    a.data.inputParameterChanges = changes.get();
    b.data.inputParameterChanges = changes.get();
    run.blocks = {&a, &b, &c};
    // A state call leaves the intake something to reconcile on the way.
    ASSERT_EQ(loadState(1.0f, 2.0f, 3.0f), kResultOk);
    int calls = heapCallsDuring(
        [](void* arg) {
            auto* r = static_cast<Run*>(arg);
            for (int i = 0; i < 50; ++i)
                for (TestBlock* block : r->blocks)
                    r->audio->lpVtbl->process(r->audio, &block->data);
        },
        &run);
    EXPECT_EQ(calls, 0);
}

} // namespace

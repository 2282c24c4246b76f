// process takes nothing from the heap: this program's own malloc family
// counts every call made while a block is being processed.
#include <atomic>

#include "processor/wb_fixture.h"

extern "C" {
// The glibc allocator's own entry points. The replacements below must forward to these, because
// calling malloc from inside malloc would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<int> heapCalls{0};
void note() {
    if (counting.load(std::memory_order_relaxed)) heapCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(std::size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    note();
    return __libc_realloc(p, n);
}
void free(void* p) {
    // free(nullptr) releases nothing, so it is not counted.
    if (p) note();
    __libc_free(p);
}
}

namespace {

// Takes a plain function pointer and an argument, so the call itself needs no heap. The counter is
// reset before counting starts and read after it stops.
int heapCallsDuring(void (*what)(void*), void* arg) {
    heapCalls = 0;
    counting = true;
    what(arg);
    counting = false;
    return heapCalls;
}

// Proves that the replaced functions are really in use; without this, a count of zero in the next
// test would mean nothing.
TEST(HeapCounter, SeesAnAllocation) {
    EXPECT_EQ(heapCallsDuring(
                  [](void*) {
                      // The volatile pointer keeps the compiler from removing the malloc and free
                      // pair, which should count as two calls.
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
    // The list is filled before counting starts, since growing a vector allocates. Block b has no
    // samples and carries only parameter changes.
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

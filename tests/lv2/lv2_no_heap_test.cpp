// Only instantiate and cleanup touch the heap: activate, connect_port, run
// and deactivate make no call of the malloc family (also while the enable
// port fades or is off), counted by the test program's own, to which the
// loaded module's calls bind.
#include <gtest/gtest.h>

#include "host/heap_counter/heap_counter.h"
#include "lv2/lv2_host.h"
#include "lv2/lv2_plugin.h"

namespace {

struct Session {
    const LV2_Descriptor* d;
    LV2_Handle handle = nullptr;
    float controls[parameterCount] = {50, 50, 50};
    float enabled = 1;
    float in[256] = {}, out[256] = {};
};

TEST(Lv2Heap, OnlyInstantiateAndCleanupUseTheHeap) {
    Lv2Module module;
    std::string error;
    ASSERT_TRUE(module.open(lv2BundleDir(), &error)) << error;
    Session s{module.descriptor};
    int instantiate = heapCallsDuring(
        [](void* arg) {
            auto* s = static_cast<Session*>(arg);
            const LV2_Feature* noFeatures[] = {nullptr};
            s->handle = s->d->instantiate(s->d, 48000, "/nowhere/", noFeatures);
        },
        &s);
    ASSERT_NE(s.handle, nullptr);
    EXPECT_GE(instantiate, 1) << "the counter does not see the module's calls";
    int running = heapCallsDuring(
        [](void* arg) {
            auto* s = static_cast<Session*>(arg);
            for (uint32_t i = 0; i < parameterCount; ++i)
                s->d->connect_port(s->handle, lv2PortFirstControl + i, &s->controls[i]);
            s->d->connect_port(s->handle, lv2PortEnabled, &s->enabled);
            s->d->connect_port(s->handle, lv2PortInput, s->in);
            s->d->connect_port(s->handle, lv2PortOutput, s->out);
            for (int activation = 0; activation < 2; ++activation) {
                s->d->activate(s->handle);
                for (int block = 0; block < 20; ++block) {
                    s->controls[block % parameterCount] = static_cast<float>(block * 5);
                    s->enabled = block % 5 < 3 ? 1.0f : 0.0f; // fading both ways, and off
                    s->d->run(s->handle, block % 7 ? 256 : 0);
                }
                s->d->deactivate(s->handle);
            }
        },
        &s);
    EXPECT_EQ(running, 0);
    int cleanup = heapCallsDuring(
        [](void* arg) { static_cast<Session*>(arg)->d->cleanup(static_cast<Session*>(arg)->handle); }, &s);
    EXPECT_EQ(cleanup, 1);
}

} // namespace

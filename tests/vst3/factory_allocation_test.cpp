// createInstance against records allocated here, so that the test decides
// when the heap fails and sees every allocation the factory asks for.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vst3/controller.h"
#include "vst3/processor.h"

// Calls createInstance through the factory's table while pluginAllocate and controllerAllocate,
// defined here, supply the records. Both go through allocateRecord, which counts the request in
// the shared heap object, refuses it if told to, and remembers the record it made. Each test
// starts from a fresh heap, may set fail before create(), and then compares the result, the out
// pointer and the count with its Case.
extern "C" IPluginFactory3* GetPluginFactory();

namespace {

struct Heap {
    bool fail = false;
    int asked = 0;
    void* last = nullptr;
} heap;

// The request is counted before the failure check, so a refused one shows in asked too. A record
// starts zeroed with a count of 1, the caller's reference.
template <class Record> Record* allocateRecord() {
    ++heap.asked;
    if (heap.fail) return nullptr;
    auto* r = static_cast<Record*>(std::calloc(1, sizeof(Record)));
    r->refCount = 1;
    heap.last = r;
    return r;
}

} // namespace

plugin* pluginAllocate() { return allocateRecord<plugin>(); }
controller* controllerAllocate() { return allocateRecord<controller>(); }

namespace {

struct Case {
    const char* what;
    const Uid* cid;
    const Uid* iid;
    int position; // of the interface pointer handed back
};

// Test listings name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const Case acceptedCases[] = {
    {"processor_IComponent", &dataPluginCID, &Steinberg_Vst_IComponent_iid, 0},
    {"processor_IAudioProcessor", &dataPluginCID, &Steinberg_Vst_IAudioProcessor_iid, 1},
    {"processor_IProcessContextRequirements", &dataPluginCID, &Steinberg_Vst_IProcessContextRequirements_iid, 2},
    {"controller_IEditController", &dataControllerCID, &Steinberg_Vst_IEditController_iid, 0},
    {"controller_FUnknown", &dataControllerCID, &Steinberg_FUnknown_iid, 0},
};

// The first three rows pair a known class with an interface createInstance does not give for it;
// the last passes an interface identifier as the class.
const Case refusedCases[] = {
    {"processor_IEditController", &dataPluginCID, &Steinberg_Vst_IEditController_iid, 0},
    {"controller_IMidiMapping", &dataControllerCID, &Steinberg_Vst_IMidiMapping_iid, 0},
    {"controller_IComponent", &dataControllerCID, &Steinberg_Vst_IComponent_iid, 0},
    {"unknown_class", &Steinberg_Vst_IComponent_iid, &Steinberg_Vst_IComponent_iid, 0},
};

class FactoryAllocation : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { heap = Heap{}; }
    // The record is freed directly, without release. Only the latest one is remembered, so a test
    // may create just one; after a refusal last is null, which free accepts.
    void TearDown() override { std::free(heap.last); }

    tresult create(void** obj) {
        IPluginFactory3* f = GetPluginFactory();
        return f->lpVtbl->createInstance(f, GetParam().cid->bytes, GetParam().iid->bytes, obj);
    }
};

class AcceptedAllocation : public FactoryAllocation {};
class RefusedAllocation : public FactoryAllocation {};

TEST_P(AcceptedAllocation, AllocatesOneRecordAndHandsOutThePointerAtItsPosition) {
    void* obj = nullptr;
    ASSERT_EQ(create(&obj), kResultOk);
    EXPECT_EQ(heap.asked, 1);
    // Positions count pointers, not bytes: position 2 is the third pointer in the record.
    EXPECT_EQ(obj, static_cast<void*>(static_cast<void**>(heap.last) + GetParam().position));
}

TEST_P(AcceptedAllocation, AHeapFailureGivesOutOfMemoryAndLeavesOutAsItWas) {
    heap.fail = true;
    int sentinel = 0;
    void* obj = &sentinel;
    EXPECT_EQ(create(&obj), kOutOfMemory);
    EXPECT_EQ(obj, &sentinel);
    EXPECT_EQ(heap.asked, 1);
}

TEST_P(RefusedAllocation, RefusesWithoutAllocating) {
    void* obj = nullptr;
    EXPECT_EQ(create(&obj), kNoInterface);
    EXPECT_EQ(heap.asked, 0);
}

auto caseName = [](const auto& info) { return std::string(info.param.what); };
INSTANTIATE_TEST_SUITE_P(Factory, AcceptedAllocation, ::testing::ValuesIn(acceptedCases), caseName);
INSTANTIATE_TEST_SUITE_P(Factory, RefusedAllocation, ::testing::ValuesIn(refusedCases), caseName);

} // namespace

// The heap refuses the n-th allocation, for every n that entry,
// createInstance, setState, getState and setComponentState reach: each
// reports the failure with its own code, leaves nothing on the heap and
// changes nothing, and the next call succeeds.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/heap_counter/heap_counter.h"
#include "host/loader.h"
#include "host/param_ids.h"
#include "host/stream.h"

namespace {

using EntryProc = bool (*)(void*);
using ExitProc = bool (*)();

// Runs `call` with allocation n failing, for n = 1, 2, ... until a run
// reaches no n-th allocation.  `failed(result)` checks a refused run (and
// makes the next call), `succeeded(result)` the run that got everything,
// which keeps `kept` blocks (the object made, the paths of an entry).
// Returns the number of allocation sites that were refused.
template <class Call, class Failed, class Succeeded>
int refuseEachAllocation(const char* what, int kept, Call call, Failed failed, Succeeded succeeded) {
    // A call with three allocations is refused at n = 1, 2 and 3, gets everything at n = 4, and
    // the function returns 3. The limit of 64 ends the loop if the call never gets through.
    for (int n = 1; n <= 64; ++n) {
        heapArm(n);
        auto result = call();
        // Disarmed before any expectation or callback runs, because those allocate too and would
        // otherwise be refused or counted as part of the call.
        HeapStretch s = heapDisarm();
        if (!s.failed) {
            EXPECT_EQ(s.live, kept) << what << " with every allocation granted";
            succeeded(result);
            std::printf("%s: %d allocation site(s) refused in turn\n", what, n - 1);
            return n - 1;
        }
        SCOPED_TRACE(testing::Message() << what << " with allocation " << n << " refused");
        // Checked before `failed`, which makes further calls of its own. Even blocks taken before
        // the refused one must have been given back.
        EXPECT_EQ(s.live, 0) << "blocks left on the heap";
        failed(result);
    }
    ADD_FAILURE() << what << " still allocates after 64 allocations";
    // A negative count also fails the callers' checks on the number of sites.
    return -1;
}

class HeapFailure : public testing::Test {
  protected:
    // Looks up the module's functions but does not call ModuleEntry, so that a test can have the
    // entry itself refused. An ASSERT that fails here keeps the test body from running, while
    // TearDown still runs.
    void SetUp() override {
        const char* dir = bundleDirFromEnvironment();
        ASSERT_NE(dir, nullptr) << "GS_BUNDLE_DIR is not set";
        std::string error;
        ASSERT_TRUE(openBundleModule(dir, &module, &error)) << error;
        entry = reinterpret_cast<EntryProc>(moduleSymbol(module, "ModuleEntry"));
        exit = reinterpret_cast<ExitProc>(moduleSymbol(module, "ModuleExit"));
        auto get = reinterpret_cast<GetFactoryProc>(moduleSymbol(module, "GetPluginFactory"));
        ASSERT_TRUE(entry && exit && get);
        factory = get();
    }
    void TearDown() override { unloadBundle(&module); }

    LoadedModule module;
    EntryProc entry = nullptr;
    ExitProc exit = nullptr;
    IPluginFactory3* factory = nullptr;
};

TEST_F(HeapFailure, EntryFailsWithoutCountingAndTheNextEntrySucceeds) {
    int sites = refuseEachAllocation(
        "ModuleEntry", 2, [&] { return entry(module.handle); },
        [&](bool entered) {
            EXPECT_FALSE(entered);
            // One entry is granted after the refused one, so a single exit must bring the count to
            // zero and return false. Had the refused entry counted as well, one entry would still
            // be open.
            EXPECT_TRUE(entry(module.handle));
            EXPECT_FALSE(exit()) << "the refused entry must not have counted";
        },
        [&](bool entered) {
            EXPECT_TRUE(entered);
            // Balances the granted entry, so the module is not left entered when the fixture
            // unloads it.
            EXPECT_FALSE(exit());
        });
    EXPECT_GE(sites, 3) << "entry resolves the module's path, copies its directory and makes the resource path";
}

TEST_F(HeapFailure, CreateInstanceReportsOutOfMemoryAndLeavesTheResultAlone) {
    ASSERT_TRUE(entry(module.handle));
    for (const char* category : {processorCategory, controllerCategory}) {
        Uid cid{};
        ASSERT_TRUE(findClassId(factory, category, &cid));
        // Any non-null address that is not an object will do. Comparing against it shows that a
        // refused createInstance does not write to the result at all, not even a null.
        void* sentinel = &cid;
        void* obj = sentinel;
        int sites = refuseEachAllocation(
            category, 1,
            [&] { return factory->lpVtbl->createInstance(factory, cid.bytes, Steinberg_FUnknown_iid.bytes, &obj); },
            [&](tresult r) {
                EXPECT_EQ(r, kOutOfMemory);
                EXPECT_EQ(obj, sentinel);
                // The follow-up object goes into its own variable, so `obj` still holds the
                // sentinel when the next allocation number is tried.
                void* next = nullptr;
                ASSERT_EQ(factory->lpVtbl->createInstance(factory, cid.bytes, Steinberg_FUnknown_iid.bytes, &next),
                          kResultOk);
                EXPECT_EQ(static_cast<FUnknown*>(next)->lpVtbl->release(static_cast<FUnknown*>(next)), 0u);
            },
            [&](tresult r) {
                ASSERT_EQ(r, kResultOk);
                // A return of 0 shows that createInstance handed out exactly one reference. The
                // object is the one block that the `kept` value of 1 allows for.
                EXPECT_EQ(static_cast<FUnknown*>(obj)->lpVtbl->release(static_cast<FUnknown*>(obj)), 0u);
            });
        EXPECT_EQ(sites, 1) << category;
    }
    EXPECT_FALSE(exit());
}

class HeapFailureObjects : public HeapFailure {
  protected:
    void SetUp() override {
        HeapFailure::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the code below would go on with null pointers.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(entry(module.handle));
        processor = createProcessor(factory);
        controller = createController(factory);
        ASSERT_TRUE(processor && controller);
        ASSERT_EQ(processor->lpVtbl->initialize(processor, nullptr), kResultOk);
        ASSERT_EQ(controller->lpVtbl->initialize(controller, nullptr), kResultOk);
    }
    // Undoes SetUp in reverse: the objects are released while the module is still entered, then
    // comes the exit, then the unload, since their code lives in the module. The null checks cover
    // a SetUp that stopped halfway.
    void TearDown() override {
        if (processor) processor->lpVtbl->release(processor);
        if (controller) controller->lpVtbl->release(controller);
        if (entry) exit();
        HeapFailure::TearDown();
    }

    // Reads the values back through getState, which allocates as well, so it must be called while
    // the heap is not armed. The callbacks of refuseEachAllocation run after the disarm and may
    // use it.
    std::vector<uint8_t> processorState() {
        MemoryStream out;
        EXPECT_EQ(processor->lpVtbl->getState(processor, out.get()), kResultOk);
        return out.bytes;
    }
    std::vector<double> controllerValues() {
        std::vector<double> v;
        for (const ParamID id : parameterIds)
            v.push_back(controller->lpVtbl->getParamNormalized(controller, id));
        return v;
    }

    // Each holds one reference owned by the fixture and given back in TearDown.
    IComponent* processor = nullptr;
    IEditController* controller = nullptr;
};

TEST_F(HeapFailureObjects, SetStateReportsFalseAndKeepsTheValues) {
    const std::vector<uint8_t> defaults = stateBytes(50.0f, 50.0f, 50.0f);
    const std::vector<uint8_t> loaded = stateBytes(10.0f, 20.0f, 30.0f);
    MemoryStream stream(loaded);
    int sites = refuseEachAllocation(
        "setState", 0, [&] { return processor->lpVtbl->setState(processor, stream.get()); },
        [&](tresult r) {
            EXPECT_EQ(r, kResultFalse);
            EXPECT_EQ(processorState(), defaults);
            MemoryStream again(loaded);
            EXPECT_EQ(processor->lpVtbl->setState(processor, again.get()), kResultOk);
            EXPECT_EQ(processorState(), loaded);
            // Puts the defaults back, because the next refused run compares against them again.
            // Without this, the values just loaded would look like a change made by the failed
            // call.
            MemoryStream back(defaults);
            EXPECT_EQ(processor->lpVtbl->setState(processor, back.get()), kResultOk);
        },
        [&](tresult r) {
            EXPECT_EQ(r, kResultOk);
            EXPECT_EQ(processorState(), loaded);
        });
    EXPECT_GE(sites, 1);
}

TEST_F(HeapFailureObjects, GetStateReportsFalseAndWritesNothing) {
    MemoryStream out;
    out.bytes.reserve(64); // the stream itself must not allocate while the heap is armed
    int sites = refuseEachAllocation(
        "getState", 0, [&] { return processor->lpVtbl->getState(processor, out.get()); },
        [&](tresult r) {
            EXPECT_EQ(r, kResultFalse);
            // The same stream serves every run, so it must stay untouched by refused ones; the
            // granted run at the end then finds it empty and leaves exactly one state in it.
            EXPECT_EQ(out.writes, 0);
            EXPECT_TRUE(out.bytes.empty());
            // This is also the next call that must succeed: it runs getState again, on a stream of
            // its own.
            EXPECT_EQ(processorState(), stateBytes(50.0f, 50.0f, 50.0f));
        },
        [&](tresult r) {
            EXPECT_EQ(r, kResultOk);
            EXPECT_EQ(out.bytes, stateBytes(50.0f, 50.0f, 50.0f));
        });
    EXPECT_GE(sites, 1);
}

TEST_F(HeapFailureObjects, SetComponentStateReportsFalseAndKeepsTheValues) {
    const std::vector<double> defaults = {0.5, 0.5, 0.5};
    // The state holds percentages and the controller reports normalized values, so 100, 0 and 42.5
    // are expected back as 1.0, 0.0 and 0.425. None equals the default of 0.5, so a partial load
    // would show.
    MemoryStream stream(stateBytes(100.0f, 0.0f, 42.5f));
    int sites = refuseEachAllocation(
        "setComponentState", 0, [&] { return controller->lpVtbl->setComponentState(controller, stream.get()); },
        [&](tresult r) {
            EXPECT_EQ(r, kResultFalse);
            EXPECT_EQ(controllerValues(), defaults);
            MemoryStream again(stateBytes(100.0f, 0.0f, 42.5f));
            EXPECT_EQ(controller->lpVtbl->setComponentState(controller, again.get()), kResultOk);
            EXPECT_EQ(controllerValues(), (std::vector<double>{1.0, 0.0, 0.425}));
            MemoryStream back(stateBytes(50.0f, 50.0f, 50.0f));
            EXPECT_EQ(controller->lpVtbl->setComponentState(controller, back.get()), kResultOk);
        },
        [&](tresult r) {
            EXPECT_EQ(r, kResultOk);
            EXPECT_EQ(controllerValues(), (std::vector<double>{1.0, 0.0, 0.425}));
        });
    // At least one site must have been refused; otherwise the failure path was never tried.
    EXPECT_GE(sites, 1);
}

} // namespace

/*
 * Implements the host's handler as a static function table whose entries turn the interface
 * pointer back into its TestHandler and raise a counter. Edits and restarts are accepted with
 * kResultOk and have no other effect.
 */
#include "host/handler.h"

namespace {

// Valid only while iface is the first member of a standard-layout TestHandler, so both share one
// address.
TestHandler* self(IComponentHandler* h) { return reinterpret_cast<TestHandler*>(h); }

tresult queryInterface(IComponentHandler* h, const char8* iid, void** obj) {
    ++self(h)->queries;
    if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Steinberg_Vst_IComponentHandler_iid)) {
        // A successful query hands out a reference the caller must release, so it counts as an
        // addRef; a refused one does not.
        ++self(h)->addRefs;
        *obj = h;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// The handler lives on the test's stack; the counts stand for its lifetime.
uint32 addRef(IComponentHandler* h) { return static_cast<uint32>(++self(h)->addRefs - self(h)->releases + 1); }
// The extra 1 stands for the test's own reference: after one addRef, the matching release returns
// 1.
uint32 release(IComponentHandler* h) { return static_cast<uint32>(self(h)->addRefs - ++self(h)->releases + 1); }

tresult beginEdit(IComponentHandler* h, ParamID) {
    ++self(h)->edits;
    return kResultOk;
}

tresult performEdit(IComponentHandler* h, ParamID, ParamValue) {
    ++self(h)->edits;
    return kResultOk;
}

tresult endEdit(IComponentHandler* h, ParamID) {
    ++self(h)->edits;
    return kResultOk;
}

tresult restartComponent(IComponentHandler* h, int32) {
    ++self(h)->restarts;
    return kResultOk;
}

constexpr IComponentHandlerVtbl testHandlerVtbl = {
    .queryInterface = queryInterface,
    .addRef = addRef,
    .release = release,
    .beginEdit = beginEdit,
    .performEdit = performEdit,
    .endEdit = endEdit,
    .restartComponent = restartComponent,
};

} // namespace

TestHandler::TestHandler() : iface{&testHandlerVtbl} {}

#include "host/context.h"

namespace {

HostContext* self(FUnknown* f) { return reinterpret_cast<HostContext*>(f); }

tresult queryInterface(FUnknown* f, const char8* iid, void** obj) {
    ++self(f)->queries;
    if (uidEquals(iid, Steinberg_FUnknown_iid)) {
        ++self(f)->addRefs;
        *obj = f;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// The context outlives every plug-in object the host makes; the counts are
// for watching, not for its lifetime.
uint32 addRef(FUnknown* f) {
    ++self(f)->addRefs;
    return 1;
}
uint32 release(FUnknown* f) {
    ++self(f)->releases;
    return 1;
}

constexpr FUnknownVtbl hostContextVtbl = {.queryInterface = queryInterface, .addRef = addRef, .release = release};

} // namespace

HostContext::HostContext() : iface{&hostContextVtbl} {}

// A host context for initialize that counts every call made on it: the
// processor keeps it uncounted and never calls it.
#pragma once

#include "module/vst3_abi.h"

struct TestContext {
    FUnknown iface;
    int calls = 0;

    TestContext() : iface{&vtbl} {}
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;
    FUnknown* get() { return &iface; }

  private:
    static TestContext* self(FUnknown* f) { return reinterpret_cast<TestContext*>(f); }
    static tresult query(FUnknown* f, const char8*, void** obj) {
        ++self(f)->calls;
        *obj = nullptr;
        return kNoInterface;
    }
    static uint32 count(FUnknown* f) {
        ++self(f)->calls;
        return 1;
    }
    static constexpr FUnknownVtbl vtbl = {.queryInterface = query, .addRef = count, .release = count};
};

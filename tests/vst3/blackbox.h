// What the black-box tests of this folder share: a fixture holding the built
// bundle loaded and entered as a host loads it, and small byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/loader.h"

class LoadedBundle : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* dir = bundleDirFromEnvironment();
        ASSERT_NE(dir, nullptr) << "GS_BUNDLE_DIR names no bundle";
        std::string error;
        ASSERT_TRUE(loadBundle(dir, &module, &error)) << error;
        factory = module.factory;
    }
    void TearDown() override { unloadBundle(&module); }

    LoadedModule module;
    IPluginFactory3* factory = nullptr;
};

// The same identifier in the other platform's layout: the first word and the
// two halves of the second reversed, the last eight bytes as they are.
inline Uid otherLayout(const Uid& uid) {
    Uid other = uid;
    const int order[8] = {3, 2, 1, 0, 5, 4, 7, 6};
    for (int i = 0; i < 8; ++i)
        other.bytes[i] = uid.bytes[order[i]];
    return other;
}

inline Uid uidFromBytes(const unsigned char (&bytes)[16]) {
    Uid uid;
    std::memcpy(uid.bytes, bytes, sizeof uid.bytes);
    return uid;
}

// Offset of the first byte in which two records differ, or -1.
inline long firstDifference(const void* a, const void* b, std::size_t size) {
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return static_cast<long>(i);
    return -1;
}

// Any interface pointer reaches the object's FUnknown entries in slots 0 to 2.
inline FUnknown* unknown(void* iface) { return static_cast<FUnknown*>(iface); }
inline uint32 addRef(void* iface) { return unknown(iface)->lpVtbl->addRef(unknown(iface)); }
inline uint32 release(void* iface) { return unknown(iface)->lpVtbl->release(unknown(iface)); }
inline tresult query(void* iface, const Uid& iid, void** obj) {
    return unknown(iface)->lpVtbl->queryInterface(unknown(iface), iid.bytes, obj);
}

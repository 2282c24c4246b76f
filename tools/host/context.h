// The host application object a host hands to initialize.  It answers
// FUnknown only and counts what is done to it, so that tests can see whether
// a plug-in takes references on it or calls it at all.
#pragma once

#include "abi/vst3_abi.h"

struct HostContext {
    FUnknown iface; // first member: &iface is what the plug-in receives
    int queries = 0;
    int addRefs = 0; // addRef calls and interfaces handed out by queryInterface
    int releases = 0;

    HostContext();
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    FUnknown* get() { return &iface; }
    int calls() const { return queries + addRefs + releases; }
};

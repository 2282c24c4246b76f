// A host-side IComponentHandler that counts every call made on it, so that
// tests can see which references a plug-in takes and gives back and whether
// it ever reports edits.
#pragma once

#include "abi/vst3_abi.h"

struct TestHandler {
    IComponentHandler iface; // first member: &iface is what the plug-in receives
    int addRefs = 0;
    int releases = 0;
    int queries = 0;
    int edits = 0;    // beginEdit, performEdit and endEdit together
    int restarts = 0; // restartComponent

    TestHandler();
    TestHandler(const TestHandler&) = delete;
    TestHandler& operator=(const TestHandler&) = delete;

    IComponentHandler* get() { return &iface; }
    // References the plug-in holds: taken minus given back.
    int held() const { return addRefs - releases; }
};

// Host-side IParameterChanges and IParamValueQueue over memory: queues with
// chosen identifiers and points, null queues, and getPoint failures.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "module/vst3_abi.h"

struct TestPoint {
    int32 offset;
    ParamValue value;
};

struct TestQueue {
    IParamValueQueue iface; // first member: &iface is what the plug-in receives
    ParamID id = 0;
    std::vector<TestPoint> points;
    int32 failGetPointAt = -1; // getPoint of this index returns kResultFalse
    int getPointCalls = 0;

    TestQueue();
    TestQueue(const TestQueue&) = delete;
    TestQueue& operator=(const TestQueue&) = delete;

    IParamValueQueue* get() { return &iface; }
};

struct TestParamChanges {
    IParameterChanges iface;
    std::vector<std::unique_ptr<TestQueue>> queues; // a null entry is handed out as a null queue
    int32 countOverride = 0;                        // reported instead of the size when non-zero
    bool useCountOverride = false;

    TestParamChanges();
    TestParamChanges(const TestParamChanges&) = delete;
    TestParamChanges& operator=(const TestParamChanges&) = delete;

    TestQueue& add(ParamID id, std::vector<TestPoint> points);
    void addNull() { queues.push_back(nullptr); }
    // The count the plug-in is told, whatever the queues hold (0 or negative).
    void reportCount(int32 count) {
        countOverride = count;
        useCountOverride = true;
    }

    IParameterChanges* get() { return &iface; }
};

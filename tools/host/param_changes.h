// Host-side IParameterChanges and IParamValueQueue over memory, the changes
// a host hands in with one block.  The tools fill them a point at a time, as
// a host does; the tests also build queues with chosen identifiers and
// points, null queues, false counts and getPoint failures.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "abi/vst3_abi.h"

struct HostParamPoint {
    int32 offset;
    ParamValue value;
};

struct HostParamQueue {
    IParamValueQueue iface; // first member: &iface is what the plug-in receives
    ParamID id = 0;
    std::vector<HostParamPoint> points;
    int32 failGetPointAt = -1; // getPoint of this index returns kResultFalse
    int getPointCalls = 0;

    HostParamQueue();
    HostParamQueue(const HostParamQueue&) = delete;
    HostParamQueue& operator=(const HostParamQueue&) = delete;

    IParamValueQueue* get() { return &iface; }
};

struct HostParamChanges {
    IParameterChanges iface;
    std::vector<std::unique_ptr<HostParamQueue>> queues; // a null entry is handed out as a null queue
    int32 countOverride = 0;                             // reported instead of the size when non-zero
    bool useCountOverride = false;

    HostParamChanges();
    HostParamChanges(const HostParamChanges&) = delete;
    HostParamChanges& operator=(const HostParamChanges&) = delete;

    // A new queue for `id`, even if one for `id` is there already.
    HostParamQueue& add(ParamID id, std::vector<HostParamPoint> points);
    void addNull() { queues.push_back(nullptr); }
    // The queue for `id`, made if there is none yet (what addParameterData
    // answers).
    HostParamQueue& queueFor(ParamID id);
    // A point for `id` at `offset`; points of one parameter must come in
    // rising offset order, as the queue contract asks.  A second point at the
    // offset of the last one replaces its value.
    void addPoint(ParamID id, int32 offset, ParamValue value);
    void clear() { queues.clear(); }
    bool empty() const { return queues.empty(); }
    // The count the plug-in is told, whatever the queues hold (0 or negative).
    void reportCount(int32 count) {
        countOverride = count;
        useCountOverride = true;
    }

    IParameterChanges* get() { return &iface; }
};

// The host side of parameter delivery: an IParameterChanges holding one
// IParamValueQueue per parameter that changes in the coming block, refilled
// for every block.
#pragma once

#include <vector>

#include "module/vst3_abi.h"

struct HostPoint {
    int32 offset;
    ParamValue value;
};

struct HostQueue {
    IParamValueQueue iface;  // first member: &iface is what the plug-in receives
    ParamID id = 0;
    std::vector<HostPoint> points;

    HostQueue();
};

struct HostChanges {
    IParameterChanges iface;  // first member: &iface is what the plug-in receives
    std::vector<HostQueue> queues;

    HostChanges();
    HostChanges(const HostChanges&) = delete;
    HostChanges& operator=(const HostChanges&) = delete;

    // A point for `id` at `offset`; points of one parameter must come in
    // rising offset order, as the VST 3 queue contract asks.  A second point
    // at the offset of the last one replaces its value.
    void add(ParamID id, int32 offset, ParamValue value);
    void clear() { queues.clear(); }
    bool empty() const { return queues.empty(); }

    IParameterChanges* get() { return &iface; }
};

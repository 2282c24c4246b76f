// Host parameter changes whose counts, identifiers, offsets and values the
// fuzzer chooses, NaN and infinities included; a count may claim more
// queues or points than exist, and a queue may be missing.
#pragma once

#include <limits>

#include "abi/vst3_abi.h"
#include "engine/params.h"
#include "fuzz_input.h"
#include "vst3/tables.h"

// iface must stay the first member: the module holds a pointer to it, and queue casts that back to
// the whole object.
struct FuzzQueue {
    IParamValueQueue iface;
    ParamID id = 0;
    // What getPointCount reports; getPoint goes by points, so a claim of 1000 over 2 points makes
    // indices 2 to 999 fail.
    int32 claimedPoints = 0;
    int32 points = 0;
    int32 offsets[4] = {};
    double values[4] = {};
    // Makes getPoint refuse indices that do hold a point.
    bool failGet = false;
};

struct FuzzChanges {
    IParameterChanges iface;
    int32 claimedCount = 0;
    int32 count = 0;
    FuzzQueue queues[4];
    bool missing[4] = {};
};

namespace fuzzchanges {

inline FuzzQueue* queue(IParamValueQueue* q) { return reinterpret_cast<FuzzQueue*>(q); }
inline FuzzChanges* changes(IParameterChanges* c) { return reinterpret_cast<FuzzChanges*>(c); }

// Hands back the same object whatever identifier is asked for.
template <class T> tresult queryInterface(T* self, const char8*, void** obj) {
    *obj = self;
    return kResultOk;
}
// Nothing is counted, so a release does not free the object; its owner decides how long it lives.
template <class T> uint32 refOne(T*) { return 1; }

inline ParamID getParameterId(IParamValueQueue* q) { return queue(q)->id; }
inline int32 getPointCount(IParamValueQueue* q) { return queue(q)->claimedPoints; }

inline tresult getPoint(IParamValueQueue* q, int32 index, int32* offset, ParamValue* value) {
    FuzzQueue* f = queue(q);
    // A refusal leaves offset and value unwritten, so the caller must look at the result before
    // using them.
    if (f->failGet || index < 0 || index >= f->points) return kResultFalse;
    *offset = f->offsets[index];
    *value = f->values[index];
    return kResultOk;
}

inline tresult addPoint(IParamValueQueue*, int32, ParamValue, int32*) { return kResultFalse; }

inline int32 getParameterCount(IParameterChanges* c) { return changes(c)->claimedCount; }

inline IParamValueQueue* getParameterData(IParameterChanges* c, int32 index) {
    FuzzChanges* f = changes(c);
    // Tests the real count: with 4 queues and a claim of 6, indices 4 and 5 give null, as does a
    // missing queue.
    if (index < 0 || index >= f->count || f->missing[index]) return nullptr;
    return &f->queues[index].iface;
}

inline IParamValueQueue* addParameterData(IParameterChanges*, const ParamID*, int32*) { return nullptr; }

inline constexpr IParamValueQueueVtbl queueVtbl = {
    .queryInterface = queryInterface<IParamValueQueue>,
    .addRef = refOne<IParamValueQueue>,
    .release = refOne<IParamValueQueue>,
    .getParameterId = getParameterId,
    .getPointCount = getPointCount,
    .getPoint = getPoint,
    .addPoint = addPoint,
};

inline constexpr IParameterChangesVtbl changesVtbl = {
    .queryInterface = queryInterface<IParameterChanges>,
    .addRef = refOne<IParameterChanges>,
    .release = refOne<IParameterChanges>,
    .getParameterCount = getParameterCount,
    .getParameterData = getParameterData,
    .addParameterData = addParameterData,
};

inline double takeValue(FuzzInput& in) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double special[] = {0.0,  0.5,   1.0,
                                  -0.2, 1.3,   std::numeric_limits<double>::quiet_NaN(),
                                  inf,  -inf,  std::numeric_limits<double>::denorm_min(),
                                  -0.0, 1e300, 0.8};
    uint8 c = in.take<uint8>();
    // Covers 0..1 with both ends included, as 127 / 127.0 is exactly 1. Bytes 128 to 199 pick a
    // special, 128 % 12 being the denormal, and the rest take any eight bytes as a double.
    if (c < 128) return c / 127.0;
    if (c < 200) return special[c % 12];
    return in.take<double>();
}

inline int32 takeOffset(FuzzInput& in, int32 numSamples) {
    switch (in.range(0, 3)) {
    case 0:
        return 0;
    case 1:
        // An offset inside the block. An empty block gives 0, where an upper bound of -1 would
        // make range return its raw byte.
        return static_cast<int32>(in.range(0, numSamples > 0 ? numSamples - 1 : 0));
    case 2:
        return in.take<int32>();
    default:
        // One past the last sample, the nearest offset outside the block.
        return numSamples;
    }
}

} // namespace fuzzchanges

// Fills `c` from the input; false when the call should carry no changes at
// all (a null inputParameterChanges).
inline bool fuzzChangesTake(FuzzChanges* c, FuzzInput& in, int32 numSamples) {
    *c = FuzzChanges{};
    // Set after the reset above, which clears it, and before the early return, so the object can
    // be called in either case.
    c->iface.lpVtbl = &fuzzchanges::changesVtbl;
    uint8 shape = in.take<uint8>();
    if ((shape & 3) == 0) return false;
    c->count = static_cast<int32>(in.range(0, 4));
    // From -2 to 6, so the claim may be negative, too small or beyond the four queues.
    c->claimedCount = (shape & 4) ? static_cast<int32>(in.range(-2, 6)) : c->count;
    for (int32 i = 0; i < c->count; ++i) {
        FuzzQueue& q = c->queues[i];
        q.iface.lpVtbl = &fuzzchanges::queueVtbl;
        // One time in 16. The queue's other fields are still drawn, so the bytes that follow keep
        // their meaning.
        c->missing[i] = (in.take<uint8>() & 15) == 0;
        uint8 which = in.take<uint8>();
        q.id = which < 240 ? parameterInfo[which % parameterCount].id : in.take<ParamID>();
        q.points = static_cast<int32>(in.range(0, 4));
        uint8 claim = in.take<uint8>();
        // One claim byte in eight lies about the count. The top five bits decide failGet
        // separately, so 0xF8 does both.
        q.claimedPoints = (claim & 7) == 0 ? static_cast<int32>(in.range(-2, 1000)) : q.points;
        q.failGet = (claim & 0xF8) == 0xF8;
        for (int32 k = 0; k < q.points; ++k) {
            // Points keep the order drawn, so their offsets may repeat or run backwards.
            q.offsets[k] = fuzzchanges::takeOffset(in, numSamples);
            q.values[k] = fuzzchanges::takeValue(in);
        }
    }
    return true;
}

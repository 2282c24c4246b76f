/*
 * Implements the two VST 3 interfaces through which parameter changes reach a plug-in, as static
 * tables of functions that cast the interface pointer back to the HostQueue or HostChanges around
 * it. The constructors attach the tables. HostChanges::add fills the queues on the host's side,
 * and the plug-in reads them through getParameterData and getPoint; points added through the
 * interface land in the same vectors.
 */
#include "common/host_changes.h"

namespace {

template <class Iface, const Uid& Own>
tresult queryInterface(Iface* self, const char8* iid, void** obj) {
    // The object answers for its own interface and for FUnknown with the same pointer.
    if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Own)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Both objects live on the host's stack or in its records; the plug-in
// never owns them, so counting is a no-op.
template <class Iface>
uint32 uncounted(Iface*) {
    return 1;
}

// These casts hold only while iface stays the first member, so that it shares its address with the
// whole object.
HostQueue* queueOf(IParamValueQueue* q) { return reinterpret_cast<HostQueue*>(q); }
HostChanges* changesOf(IParameterChanges* c) { return reinterpret_cast<HostChanges*>(c); }

ParamID queueGetParameterId(IParamValueQueue* q) { return queueOf(q)->id; }

int32 queueGetPointCount(IParamValueQueue* q) { return static_cast<int32>(queueOf(q)->points.size()); }

tresult queueGetPoint(IParamValueQueue* q, int32 index, int32* sampleOffset, ParamValue* value) {
    HostQueue* h = queueOf(q);
    if (index < 0 || index >= static_cast<int32>(h->points.size())) return kInvalidArgument;
    *sampleOffset = h->points[static_cast<std::size_t>(index)].offset;
    *value = h->points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult queueAddPoint(IParamValueQueue* q, int32 sampleOffset, ParamValue value, int32* index) {
    HostQueue* h = queueOf(q);
    // Unlike HostChanges::add, this appends without looking at the last point, so a repeated
    // offset gives two points.
    h->points.push_back({sampleOffset, value});
    if (index) *index = static_cast<int32>(h->points.size()) - 1;
    return kResultOk;
}

constexpr IParamValueQueueVtbl hostQueueVtbl = {
    .queryInterface = queryInterface<IParamValueQueue, Steinberg_Vst_IParamValueQueue_iid>,
    .addRef = uncounted<IParamValueQueue>,
    .release = uncounted<IParamValueQueue>,
    .getParameterId = queueGetParameterId,
    .getPointCount = queueGetPointCount,
    .getPoint = queueGetPoint,
    .addPoint = queueAddPoint,
};

int32 changesGetParameterCount(IParameterChanges* c) { return static_cast<int32>(changesOf(c)->queues.size()); }

IParamValueQueue* changesGetParameterData(IParameterChanges* c, int32 index) {
    HostChanges* h = changesOf(c);
    if (index < 0 || index >= static_cast<int32>(h->queues.size())) return nullptr;
    return &h->queues[static_cast<std::size_t>(index)].iface;
}

// Finds or makes the queue for an id, so that no parameter gets two. The pointer returned leads
// into the queues vector: adding another new id may move the elements and clear() destroys them,
// so it must not be kept beyond either.
IParamValueQueue* changesAddParameterData(IParameterChanges* c, const ParamID* id, int32* index) {
    HostChanges* h = changesOf(c);
    for (std::size_t i = 0; i < h->queues.size(); ++i) {
        if (h->queues[i].id != *id) continue;
        if (index) *index = static_cast<int32>(i);
        return &h->queues[i].iface;
    }
    h->queues.emplace_back();
    h->queues.back().id = *id;
    if (index) *index = static_cast<int32>(h->queues.size()) - 1;
    return &h->queues.back().iface;
}

constexpr IParameterChangesVtbl hostChangesVtbl = {
    .queryInterface = queryInterface<IParameterChanges, Steinberg_Vst_IParameterChanges_iid>,
    .addRef = uncounted<IParameterChanges>,
    .release = uncounted<IParameterChanges>,
    .getParameterCount = changesGetParameterCount,
    .getParameterData = changesGetParameterData,
    .addParameterData = changesAddParameterData,
};

}  // namespace

HostQueue::HostQueue() : iface{&hostQueueVtbl} {}

HostChanges::HostChanges() : iface{&hostChangesVtbl} {}

// Only the last point is compared, which is enough while offsets rise. Adding (7, 0, 0.2), (7, 0,
// 0.5) and (7, 64, 0.8) leaves one queue for id 7 with 0.5 at offset 0 and 0.8 at 64.
void HostChanges::add(ParamID id, int32 offset, ParamValue value) {
    int32 index = 0;
    HostQueue* q = queueOf(changesAddParameterData(get(), &id, &index));
    // Two values at one offset: the later one is what the host means.
    if (!q->points.empty() && q->points.back().offset == offset)
        q->points.back().value = value;
    else
        q->points.push_back({offset, value});
}

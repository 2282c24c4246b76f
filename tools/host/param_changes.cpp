/*
 * Answers the parameter-change interfaces from plain vectors. A call from the plug-in arrives
 * through one of two constant tables, is cast back to the host struct behind the interface
 * pointer, and reads or extends its queues. The host side fills the same vectors through the
 * member functions at the end, so both sides see one state.
 */
#include "host/param_changes.h"

namespace {

// Own is the one interface the object has besides FUnknown. The pointer is handed back without
// addRef because counting does nothing here.
template <class Iface, const Uid& Own> tresult queryInterface(Iface* self, const char8* iid, void** obj) {
    if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Own)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
// The objects live on the host's stack or in its records; the plug-in never
// owns them, so counting is a no-op.
template <class Iface> uint32 countless(Iface*) { return 1; }

// Valid because iface is the first member, so both pointers hold the same address; a member placed
// before it would break each table function.
HostParamQueue* queueOf(IParamValueQueue* q) { return reinterpret_cast<HostParamQueue*>(q); }
HostParamChanges* changesOf(IParameterChanges* c) { return reinterpret_cast<HostParamChanges*>(c); }

ParamID getParameterId(IParamValueQueue* q) { return queueOf(q)->id; }

int32 getPointCount(IParamValueQueue* q) { return static_cast<int32>(queueOf(q)->points.size()); }

tresult getPoint(IParamValueQueue* q, int32 index, int32* sampleOffset, ParamValue* value) {
    HostParamQueue* t = queueOf(q);
    ++t->getPointCalls;
    // The default failGetPointAt of -1 matches no valid index, so it fails nothing extra. The call
    // was counted above even when it is refused here.
    if (index == t->failGetPointAt || index < 0 || index >= static_cast<int32>(t->points.size())) return kResultFalse;
    *sampleOffset = t->points[static_cast<std::size_t>(index)].offset;
    *value = t->points[static_cast<std::size_t>(index)].value;
    return kResultOk;
}

tresult addPoint(IParamValueQueue* q, int32 sampleOffset, ParamValue value, int32* index) {
    HostParamQueue* t = queueOf(q);
    // Appends as given, with no merging of equal offsets, unlike HostParamChanges::addPoint.
    t->points.push_back({sampleOffset, value});
    if (index) *index = static_cast<int32>(t->points.size()) - 1;
    return kResultOk;
}

constexpr IParamValueQueueVtbl hostQueueVtbl = {
    .queryInterface = queryInterface<IParamValueQueue, Steinberg_Vst_IParamValueQueue_iid>,
    .addRef = countless<IParamValueQueue>,
    .release = countless<IParamValueQueue>,
    .getParameterId = getParameterId,
    .getPointCount = getPointCount,
    .getPoint = getPoint,
    .addPoint = addPoint,
};

int32 getParameterCount(IParameterChanges* c) {
    HostParamChanges* t = changesOf(c);
    // The separate flag is needed because 0 is itself a count a test may want to report.
    return t->useCountOverride ? t->countOverride : static_cast<int32>(t->queues.size());
}

IParamValueQueue* getParameterData(IParameterChanges* c, int32 index) {
    HostParamChanges* t = changesOf(c);
    // Checked against the real size, not the reported count: with reportCount(5) over two queues,
    // indexes 2 to 4 get null.
    if (index < 0 || index >= static_cast<int32>(t->queues.size())) return nullptr;
    HostParamQueue* q = t->queues[static_cast<std::size_t>(index)].get();
    return q ? q->get() : nullptr;
}

// Index of the queue for `id`, made at the end if there is none yet.
std::size_t queueIndexFor(HostParamChanges* t, ParamID id) {
    // Null entries are stepped over, and when add has made two queues for one id the first is
    // found.
    for (std::size_t i = 0; i < t->queues.size(); ++i)
        if (t->queues[i] && t->queues[i]->id == id) return i;
    t->add(id, {});
    return t->queues.size() - 1;
}

IParamValueQueue* addParameterData(IParameterChanges* c, const ParamID* id, int32* index) {
    HostParamChanges* t = changesOf(c);
    std::size_t i = queueIndexFor(t, *id);
    if (index) *index = static_cast<int32>(i);
    return t->queues[i]->get();
}

constexpr IParameterChangesVtbl hostChangesVtbl = {
    .queryInterface = queryInterface<IParameterChanges, Steinberg_Vst_IParameterChanges_iid>,
    .addRef = countless<IParameterChanges>,
    .release = countless<IParameterChanges>,
    .getParameterCount = getParameterCount,
    .getParameterData = getParameterData,
    .addParameterData = addParameterData,
};

} // namespace

HostParamQueue::HostParamQueue() : iface{&hostQueueVtbl} {}

HostParamChanges::HostParamChanges() : iface{&hostChangesVtbl} {}

HostParamQueue& HostParamChanges::add(ParamID id, std::vector<HostParamPoint> points) {
    // Each queue has its own allocation, so references and interface pointers to it stay valid
    // while the vector grows, until clear.
    queues.push_back(std::make_unique<HostParamQueue>());
    HostParamQueue& q = *queues.back();
    q.id = id;
    q.points = std::move(points);
    return q;
}

HostParamQueue& HostParamChanges::queueFor(ParamID id) { return *queues[queueIndexFor(this, id)]; }

void HostParamChanges::addPoint(ParamID id, int32 offset, ParamValue value) {
    // Only the last point is compared: offsets 0, 0, 64 with values 0.2, 0.5, 0.8 leave (0, 0.5)
    // and (64, 0.8).
    HostParamQueue& q = queueFor(id);
    // Two values at one offset: the later one is what the host means.
    if (!q.points.empty() && q.points.back().offset == offset)
        q.points.back().value = value;
    else
        q.points.push_back({offset, value});
}

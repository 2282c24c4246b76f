// The processor record, its FUnknown entries and static tables, its
// lifecycle and its fixed bus layout (one mono 32-bit input, one mono output).
#include <cstdlib>
#include <cstring>

#include "engine/exchange.h"
#include "vst3/processor_ops.h"

tresult pluginQueryInterface(plugin* p, const char8* iid, void** obj) {
    return queryRecord(p, pluginInterfaces, iid, obj);
}

namespace {

constexpr auto pluginIComponentQueryInterface = pluginIComponentEntries::queryInterface;
constexpr auto pluginIComponentAddRef = pluginIComponentEntries::addRef;
constexpr auto pluginIComponentRelease = pluginIComponentEntries::release;
constexpr auto pluginIAudioProcessorQueryInterface = pluginIAudioProcessorEntries::queryInterface;
constexpr auto pluginIAudioProcessorAddRef = pluginIAudioProcessorEntries::addRef;
constexpr auto pluginIAudioProcessorRelease = pluginIAudioProcessorEntries::release;
constexpr auto pluginIProcessContextRequirementsQueryInterface =
    pluginIProcessContextRequirementsEntries::queryInterface;
constexpr auto pluginIProcessContextRequirementsAddRef = pluginIProcessContextRequirementsEntries::addRef;
constexpr auto pluginIProcessContextRequirementsRelease = pluginIProcessContextRequirementsEntries::release;

constexpr BusInfo busInfo(BusDirection direction, const char16* name) {
    BusInfo info{};
    info.mediaType = kAudio;
    info.direction = direction;
    info.channelCount = 1;
    for (int i = 0; name[i]; ++i)
        info.name[i] = name[i];
    info.busType = kMain;
    info.flags = kDefaultActive;
    return info;
}

constexpr BusInfo busInfoAudioInput = busInfo(kInput, u"Input");
constexpr BusInfo busInfoAudioOutput = busInfo(kOutput, u"Output");

// Everything from `dsp` to `outputActive` that initialize sets: the DSP at
// its initial settings, the defaults as the held and the shared values, the
// lock free and nothing to reconcile, not active, both buses off.
void pluginResetMembers(plugin* p) {
    exchangeStartOnDefaults(p);
    p->processingEnabled = 0;
    p->awaitingAudio = 0;
    p->restoring = 0;
    p->inputActive = 0;
    p->outputActive = 0;
}

tresult pluginInitialize(IComponent* self, FUnknown* context) {
    plugin* p = pluginFromComponent(self);
    if (p->hostContext) return kResultFalse;
    p->hostContext = context;
    pluginResetMembers(p);
    return kResultOk;
}

tresult pluginTerminate(IComponent* self) {
    pluginFromComponent(self)->hostContext = nullptr;
    return kResultOk;
}

tresult pluginGetControllerClassId(IComponent*, char8* classId) {
    if (!classId) return kResultFalse;
    std::memcpy(classId, dataControllerCID.bytes, sizeof dataControllerCID.bytes);
    return kResultOk;
}

tresult pluginSetIoMode(IComponent*, IoMode) { return kNotImplemented; }

int32 pluginGetBusCount(IComponent*, MediaType type, BusDirection dir) {
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult pluginGetBusInfo(IComponent*, MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (type != kAudio || index != 0) return kInvalidArgument;
    if (dir == kInput) {
        *bus = busInfoAudioInput;
    } else if (dir == kOutput) {
        *bus = busInfoAudioOutput;
    } else {
        return kInvalidArgument;
    }
    return kResultOk;
}

tresult pluginGetRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

tresult pluginActivateBus(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state) {
    plugin* p = pluginFromComponent(self);
    if (type != kAudio || index != 0) return kInvalidArgument;
    if (dir == kInput) {
        p->inputActive = state;
    } else if (dir == kOutput) {
        p->outputActive = state;
    } else {
        return kInvalidArgument;
    }
    return kResultOk;
}

tresult pluginSetBusArrangements(IAudioProcessor*, SpeakerArrangement* inputs, int32 numIns,
                                 SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns < 0 || numOuts < 0) return kInvalidArgument;
    if (numIns == 1 && numOuts == 1 && inputs[0] == kMono && outputs[0] == kMono) return kResultTrue;
    return kResultFalse;
}

tresult pluginGetBusArrangement(IAudioProcessor*, BusDirection dir, int32 index, SpeakerArrangement* arrangement) {
    if ((dir != kInput && dir != kOutput) || index != 0) return kInvalidArgument;
    *arrangement = kMono;
    return kResultOk;
}

tresult pluginCanProcessSampleSize(IAudioProcessor*, int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultOk : kNotImplemented;
}

uint32 pluginGetLatencySamples(IAudioProcessor*) { return 0; }

// A sample size other than 32-bit or a rate the filters cannot work at is
// refused, and the set-up stays.
tresult pluginSetupProcessing(IAudioProcessor* self, ProcessSetup* setup) {
    if (setup->symbolicSampleSize != kSample32) return kResultFalse;
    double rate = setup->sampleRate;
    if (!pluginDspRateWorks(rate)) return kInvalidArgument;
    pluginFromAudioProcessor(self)->sampleRate = static_cast<float>(rate);
    return kResultOk;
}

tresult pluginSetProcessing(IAudioProcessor*, TBool) { return kNotImplemented; }

uint32 pluginGetTailSamples(IAudioProcessor*) { return 0; }

uint32 pluginGetProcessContextRequirements(IProcessContextRequirements*) { return 0; }

} // namespace

const IComponentVtbl pluginVtblIComponent = {
    .queryInterface = pluginIComponentQueryInterface,
    .addRef = pluginIComponentAddRef,
    .release = pluginIComponentRelease,
    .initialize = pluginInitialize,
    .terminate = pluginTerminate,
    .getControllerClassId = pluginGetControllerClassId,
    .setIoMode = pluginSetIoMode,
    .getBusCount = pluginGetBusCount,
    .getBusInfo = pluginGetBusInfo,
    .getRoutingInfo = pluginGetRoutingInfo,
    .activateBus = pluginActivateBus,
    .setActive = pluginSetActive,
    .setState = pluginSetState,
    .getState = pluginGetState,
};

const IAudioProcessorVtbl pluginVtblIAudioProcessor = {
    .queryInterface = pluginIAudioProcessorQueryInterface,
    .addRef = pluginIAudioProcessorAddRef,
    .release = pluginIAudioProcessorRelease,
    .setBusArrangements = pluginSetBusArrangements,
    .getBusArrangement = pluginGetBusArrangement,
    .canProcessSampleSize = pluginCanProcessSampleSize,
    .getLatencySamples = pluginGetLatencySamples,
    .setupProcessing = pluginSetupProcessing,
    .setProcessing = pluginSetProcessing,
    .process = pluginProcess,
    .getTailSamples = pluginGetTailSamples,
};

const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    .queryInterface = pluginIProcessContextRequirementsQueryInterface,
    .addRef = pluginIProcessContextRequirementsAddRef,
    .release = pluginIProcessContextRequirementsRelease,
    .getProcessContextRequirements = pluginGetProcessContextRequirements,
};

// Beyond what the factory must set (tables, one reference, no host context)
// the record gets the contents initialize would give it, so that a state
// call before initialize finds a free lock and the default values: getState
// then saves 50, 50, 50 and setState is accepted, its values standing until
// initialize resets them.  The sample rate starts at 44100 Hz so that an
// activation without setupProcessing still yields finite coefficients.
plugin* pluginAllocate() {
    auto* p = static_cast<plugin*>(std::calloc(1, sizeof(plugin)));
    if (!p) return nullptr;
    p->vtblIComponent = &pluginVtblIComponent;
    p->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
    p->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
    p->refCount = 1;
    p->hostContext = nullptr;
    p->sampleRate = 44100.0f;
    pluginResetMembers(p);
    return p;
}

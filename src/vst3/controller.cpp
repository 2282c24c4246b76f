#include "vst3/controller.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/state.h"
#include "vst3/state_read.h"
#include "vst3/tables.h"
#include "vst3/value_text.h"

namespace {

tresult controllerQueryInterface(controller* c, const char8* iid, void** obj) {
    return queryRecord(c, controllerInterfaces, iid, obj);
}

using EditControllerEntries = FUnknownEntries<controller, IEditController, 0, controllerQueryInterface>;
using MidiMappingEntries = FUnknownEntries<controller, IMidiMapping, 1, controllerQueryInterface>;

constexpr auto controllerIEditControllerQueryInterface = &EditControllerEntries::queryInterface;
constexpr auto controllerIEditControllerAddRef = &EditControllerEntries::addRef;
constexpr auto controllerIEditControllerRelease = &EditControllerEntries::release;
constexpr auto controllerIMidiMappingQueryInterface = &MidiMappingEntries::queryInterface;
constexpr auto controllerIMidiMappingAddRef = &MidiMappingEntries::addRef;
constexpr auto controllerIMidiMappingRelease = &MidiMappingEntries::release;

controller* self(IEditController* e) { return EditControllerEntries::record(e); }

void setDefaults(controller* c) {
    for (std::size_t i = 0; i < parameterCount; ++i)
        c->plainValues[i] = parameterInData[i].def;
}

// A null context sets the defaults but leaves the controller uninitialised,
// so that a later initialize with a real context is accepted.
tresult controllerInitialize(IEditController* e, FUnknown* context) {
    controller* c = self(e);
    if (c->hostContext) return kResultFalse;
    c->hostContext = context;
    setDefaults(c);
    return kResultOk;
}

// The host's handler is given back here too: a host that terminates and
// releases the controller without first setting a null handler must get
// its reference back.
tresult controllerTerminate(IEditController* e) {
    controller* c = self(e);
    c->hostContext = nullptr;
    if (IComponentHandler* handler = c->componentHandler) {
        c->componentHandler = nullptr;
        handler->lpVtbl->release(handler);
    }
    return kResultOk;
}

// Takes over the processor's saved values.  A longer state is accepted and
// only its first 12 bytes count; nothing beyond the 13th is read.
tresult controllerSetComponentState(IEditController* e, IBStream* stream) {
    if (!stream) return kResultFalse;
    uint8* data = nullptr;
    int64 length = 0;
    if (stateRead(stream, &data, &length) != 0) return kResultFalse;
    if (length < stateSize) {
        std::free(data);
        return kResultFalse;
    }
    float values[parameterCount];
    bool numbers = stateDecode(data, values);
    std::free(data);
    if (!numbers) return kResultFalse;
    // Widening to 64 bits is exact, so an on/off row's test on the widened
    // value decides as it would on the 32-bit one.
    controller* c = self(e);
    for (std::size_t i = 0; i < parameterCount; ++i)
        c->plainValues[i] = parameterAdjust(i, static_cast<double>(values[i]));
    return kResultOk;
}

// The controller keeps no state of its own.
tresult controllerSetState(IEditController*, IBStream*) { return kNotImplemented; }
tresult controllerGetState(IEditController*, IBStream*) { return kNotImplemented; }

int32 controllerGetParameterCount(IEditController*) { return static_cast<int32>(parameterCount); }

tresult controllerGetParameterInfo(IEditController*, int32 paramIndex, ParameterInfo* info) {
    if (paramIndex < 0 || paramIndex >= static_cast<int32>(parameterCount)) return kResultFalse;
    *info = parameterInfo[paramIndex];
    return kResultOk;
}

// These three have no result code for an identifier outside the table; they
// give 0.0 for it and touch no row.
ParamValue controllerNormalizedParamToPlain(IEditController*, ParamID id, ParamValue valueNormalized) {
    std::optional<std::size_t> row = parameterDataRowById(id);
    return row ? parameterMap(*row, valueNormalized) : 0.0;
}

ParamValue controllerPlainParamToNormalized(IEditController*, ParamID id, ParamValue plainValue) {
    std::optional<std::size_t> row = parameterDataRowById(id);
    return row ? parameterUnmap(*row, plainValue) : 0.0;
}

ParamValue controllerGetParamNormalized(IEditController* e, ParamID id) {
    std::optional<std::size_t> row = parameterDataRowById(id);
    return row ? parameterUnmap(*row, self(e)->plainValues[*row]) : 0.0;
}

// Not a number is no value: it is refused as the processor's intake and
// both state readers refuse it, and the held value stays.
tresult controllerSetParamNormalized(IEditController* e, ParamID id, ParamValue value) {
    std::optional<std::size_t> row = parameterDataRowById(id);
    if (!row || std::isnan(value)) return kResultFalse;
    self(e)->plainValues[*row] = parameterAdjust(*row, parameterMap(*row, value));
    return kResultOk;
}

// Holds one counted reference to the host's handler until the host replaces
// it or terminates the controller; the handler is never called otherwise.
tresult controllerSetComponentHandler(IEditController* e, IComponentHandler* handler) {
    controller* c = self(e);
    if (handler == c->componentHandler) return kResultOk;
    if (c->componentHandler) c->componentHandler->lpVtbl->release(c->componentHandler);
    c->componentHandler = handler;
    if (handler) handler->lpVtbl->addRef(handler);
    return kResultOk;
}

// There is no editor view; the host's generic editor shows the parameters.
IPlugView* controllerCreateView(IEditController*, FIDString) { return nullptr; }

// No MIDI controller is mapped to a parameter.
tresult controllerGetMidiControllerAssignment(IMidiMapping*, int32, int16, CtrlNumber, ParamID*) {
    return kInvalidArgument;
}

} // namespace

const IEditControllerVtbl controllerVtblIEditController = {
    .queryInterface = controllerIEditControllerQueryInterface,
    .addRef = controllerIEditControllerAddRef,
    .release = controllerIEditControllerRelease,
    .initialize = controllerInitialize,
    .terminate = controllerTerminate,
    .setComponentState = controllerSetComponentState,
    .setState = controllerSetState,
    .getState = controllerGetState,
    .getParameterCount = controllerGetParameterCount,
    .getParameterInfo = controllerGetParameterInfo,
    .getParamStringByValue = controllerGetParamStringByValue,
    .getParamValueByString = controllerGetParamValueByString,
    .normalizedParamToPlain = controllerNormalizedParamToPlain,
    .plainParamToNormalized = controllerPlainParamToNormalized,
    .getParamNormalized = controllerGetParamNormalized,
    .setParamNormalized = controllerSetParamNormalized,
    .setComponentHandler = controllerSetComponentHandler,
    .createView = controllerCreateView,
};

const IMidiMappingVtbl controllerVtblIMidiMapping = {
    .queryInterface = controllerIMidiMappingQueryInterface,
    .addRef = controllerIMidiMappingAddRef,
    .release = controllerIMidiMappingRelease,
    .getMidiControllerAssignment = controllerGetMidiControllerAssignment,
};

// The value operations read plainValues before any initialize, so the
// record starts with the defaults.
controller* controllerAllocate() {
    auto* c = static_cast<controller*>(std::malloc(sizeof(controller)));
    if (!c) return nullptr;
    c->vtblIEditController = &controllerVtblIEditController;
    c->vtblIMidiMapping = &controllerVtblIMidiMapping;
    c->refCount = 1;
    c->hostContext = nullptr;
    setDefaults(c);
    c->componentHandler = nullptr;
    return c;
}

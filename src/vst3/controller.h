// The edit controller record: IEditController and IMidiMapping over one
// reference count.
#pragma once

#include "abi/funknown.h"
#include "engine/params.h"
#include "vst3/tables.h"

struct controller {
    const IEditControllerVtbl* vtblIEditController;
    const IMidiMappingVtbl* vtblIMidiMapping;
    int32 refCount;
    FUnknown* hostContext; // borrowed; null means not initialised
    double plainValues[parameterCount];
    IComponentHandler* componentHandler; // one counted reference while held
};

// What queryInterface accepts, in the order it tests.
inline constexpr InterfaceEntry controllerInterfaces[4] = {
    {&Steinberg_FUnknown_iid, 0},
    {&Steinberg_IPluginBase_iid, 0},
    {&Steinberg_Vst_IEditController_iid, 0},
    {&Steinberg_Vst_IMidiMapping_iid, 1},
};

// A new record with one reference and defined contents, or null when the
// heap has nothing to give.
controller* controllerAllocate();

// The operation tables every controller record points to.
extern const IEditControllerVtbl controllerVtblIEditController;
extern const IMidiMappingVtbl controllerVtblIMidiMapping;

// The audio processor record: IComponent, IAudioProcessor and
// IProcessContextRequirements over one reference count.
#pragma once

#include "abi/funknown.h"
#include "dsp/plugin_dsp.h"
#include "engine/byte_lock.h"
#include "engine/params.h"
#include "vst3/tables.h"

struct plugin {
    const IComponentVtbl* vtblIComponent;
    const IAudioProcessorVtbl* vtblIAudioProcessor;
    const IProcessContextRequirementsVtbl* vtblIProcessContextRequirements;
    int32 refCount;
    FUnknown* hostContext; // borrowed; non-null once initialised
    pluginDsp dsp;
    float sampleRate;
    float paramValues[parameterCount];     // as the audio thread last received them
    float paramValuesSync[parameterCount]; // shared with the state calls, under syncLock
    byteLock syncLock;
    uint8 synced;
    uint8 stateChanged;
    uint8 takenUnlocked; // the audio thread holds a value it took without the lock
    float* inputBuffers[1];
    float* outputBuffers[1];
    uint8 processingEnabled;
    uint8 awaitingAudio; // active, and no block has run audio through the DSP since
    uint8 restoring;     // awaitingAudio, and the intake has adopted a state loaded since activation
    uint8 inputActive;
    uint8 outputActive;
};

// What queryInterface accepts, in the order it tests; createInstance picks
// the interface it hands back from the same table.
inline constexpr InterfaceEntry pluginInterfaces[5] = {
    {&Steinberg_FUnknown_iid, 0},
    {&Steinberg_IPluginBase_iid, 0},
    {&Steinberg_Vst_IComponent_iid, 0},
    {&Steinberg_Vst_IAudioProcessor_iid, 1},
    {&Steinberg_Vst_IProcessContextRequirements_iid, 2},
};

// A new record with one reference and defined contents, or null when the
// heap has nothing to give.
plugin* pluginAllocate();

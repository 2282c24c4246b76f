// The processor's operations, shared by the files of this room and by the
// white-box tests.  The host reaches them only through the static tables.
#pragma once

#include "vst3/processor.h"

// The object-level query behind all three interfaces.
tresult pluginQueryInterface(plugin* p, const char8* iid, void** obj);

using pluginIComponentEntries = FUnknownEntries<plugin, IComponent, 0, pluginQueryInterface>;
using pluginIAudioProcessorEntries = FUnknownEntries<plugin, IAudioProcessor, 1, pluginQueryInterface>;
using pluginIProcessContextRequirementsEntries =
    FUnknownEntries<plugin, IProcessContextRequirements, 2, pluginQueryInterface>;

inline plugin* pluginFromComponent(IComponent* self) { return pluginIComponentEntries::record(self); }
inline plugin* pluginFromAudioProcessor(IAudioProcessor* self) { return pluginIAudioProcessorEntries::record(self); }

extern const IComponentVtbl pluginVtblIComponent;
extern const IAudioProcessorVtbl pluginVtblIAudioProcessor;
extern const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements;

// Activation (IComponent::setActive).
tresult pluginSetActive(IComponent* self, TBool state);

// The audio callback and the intake it runs before and after the block.
tresult pluginProcess(IAudioProcessor* self, ProcessData* data);
void processParams(plugin* p, ProcessData* data, uint8 atBlockStart);

// The byte lock between the audio thread and the state calls: one attempt
// for the audio thread, a yielding wait for the state calls that gives up
// (false) at once on the thread that holds the lock, or after a second.
bool syncLockTry(plugin* p);
bool syncLockWait(plugin* p);
void syncLockRelease(plugin* p);

// With the lock held: what a state call left for the audio thread (a loaded
// state, or the shared values to bring up to date) reaches the DSP now.
void syncAdopt(plugin* p);

// State persistence (IComponent::getState / setState).
tresult pluginGetState(IComponent* self, IBStream* stream);
tresult pluginSetState(IComponent* self, IBStream* stream);

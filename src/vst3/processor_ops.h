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

// State persistence (IComponent::getState / setState).
tresult pluginGetState(IComponent* self, IBStream* stream);
tresult pluginSetState(IComponent* self, IBStream* stream);

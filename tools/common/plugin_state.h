// The processor's state, carried between a PluginRun and a preset as a host
// carries it: the tools never read or write the state's bytes themselves.
#pragma once

#include <string>

#include "common/plugin_run.h"

// The processor class's identifier as 32 hex digits, from the factory.
std::string pluginRunProcessorClass(const PluginRun& run);

// setState on the processor with `state`; if the processor takes it, the
// controller gets it too (setComponentState).  False if the processor
// refuses it.
bool pluginRunSetState(PluginRun* run, const std::string& state);

// The processor's getState; false if it gives none.
bool pluginRunGetState(PluginRun* run, std::string* state);

// The plain value (percent) of parameter `index` as the controller holds it.
double pluginRunValue(const PluginRun& run, int index);

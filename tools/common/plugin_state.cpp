/*
 * Carries processor state as an uninterpreted string of bytes between a PluginRun's plug-in
 * objects and the caller, with a MemoryStream in between, and looks up the class identifier and
 * parameter values. On restoring, the controller gets the state only after the component has
 * accepted it.
 */
#include "common/plugin_state.h"

#include "host/stream.h"
#include "host/uid_hex.h"

std::string pluginRunProcessorClass(const PluginRun& run) {
    Uid cid{};
    return findClassId(run.module.factory, processorCategory, &cid) ? uidHex(cid) : std::string();
}

bool pluginRunSetState(PluginRun* run, const std::string& state) {
    MemoryStream stream(std::vector<uint8_t>(state.begin(), state.end()));
    if (run->component->lpVtbl->setState(run->component, stream.get()) != kResultOk) return false;
    // setState may have moved the position, so the controller's read has to start again at the
    // first byte.
    stream.pos = 0;
    run->controller->lpVtbl->setComponentState(run->controller, stream.get());
    return true;
}

bool pluginRunGetState(PluginRun* run, std::string* state) {
    MemoryStream stream;
    if (run->component->lpVtbl->getState(run->component, stream.get()) != kResultOk) return false;
    state->assign(stream.bytes.begin(), stream.bytes.end());
    return true;
}

double pluginRunValue(const PluginRun& run, int index) {
    ParamID id = run.parameters[static_cast<std::size_t>(index)].id;
    IEditController* c = run.controller;
    return c->lpVtbl->normalizedParamToPlain(c, id, c->lpVtbl->getParamNormalized(c, id));
}

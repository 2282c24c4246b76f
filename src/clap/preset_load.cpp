// The preset-load extension: the host hands back a location and a load key
// that the discovery provider reported, or the path of a .vstpreset file,
// and the plug-in takes that preset's values as it takes a loaded state.
// Each load ends by telling the host how it went.
#include <cstdlib>
#include <cstring>

#include "clap/clap_plugin.h"
#include "clap/preset_files.h"
#include "engine/factory_presets.h"

namespace {

using loadOutcome = clapPresetOutcome;

constexpr loadOutcome loadedWell = clapPresetWell;

// ---------------------------------------------------------------- files

loadOutcome loadValues(clapPlugin* p, const float values[parameterCount]) {
    if (!clapLoadDecodedValues(p, values)) return {"the audio thread holds the values", 0};
    return loadedWell;
}

// A file location: the file itself, or, with a load key, the file of that
// name in the folder, as the discovery provider reports the presets of a
// folder.
loadOutcome loadFile(clapPlugin* p, const char* location, const char* key) {
    float values[parameterCount];
    if (key && clapIsFolder(location)) {
        char* path = clapFileInFolder(location, key);
        if (!path) return {"not the name of a file in the folder", 0};
        loadOutcome outcome = clapReadPresetFile(path, values);
        std::free(path);
        return outcome.message ? outcome : loadValues(p, values);
    }
    loadOutcome outcome = clapReadPresetFile(location, values);
    return outcome.message ? outcome : loadValues(p, values);
}

// ---------------------------------------------------------------- inside the module

// A factory preset by its load key, its name.
loadOutcome loadFactoryPreset(clapPlugin* p, const char* key) {
    if (!key) return {"no load key", 0};
    for (const FactoryPreset& preset : factoryPresets) {
        if (std::strcmp(key, preset.name) != 0) continue;
        if (!clapLoadDecodedValues(p, preset.values)) return {"the audio thread holds the values", 0};
        return loadedWell;
    }
    return {"no factory preset has this load key", 0};
}

// The host expects the load on its main thread, and then one word from the
// plug-in: loaded, or on_error with the reason; with a load the values
// changed, which the rescan has said already.  What is refused changes
// nothing.
bool presetLoadFromLocation(const clap_plugin_t* plugin, uint32 kind, const char* location, const char* key) {
    clapPlugin* p = clapPluginFrom(plugin);
    loadOutcome outcome = kind == clapPresetLocationPlugin ? loadFactoryPreset(p, key)
                          : kind == clapPresetLocationFile ? loadFile(p, location, key)
                                                           : loadOutcome{"no such location kind", 0};
    const clap_host_preset_load_t* host = p->hostPresetLoad;
    if (outcome.message) {
        if (host && host->on_error) host->on_error(p->host, kind, location, key, outcome.osError, outcome.message);
        return false;
    }
    if (host && host->loaded) host->loaded(p->host, kind, location, key);
    return true;
}

} // namespace

const clap_plugin_preset_load_t clapPresetLoad = {.from_location = presetLoadFromLocation};

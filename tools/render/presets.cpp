/*
 * Turns a preset file into three percent values, or three values into preset bytes, by asking the
 * plug-in itself in a short run that each call opens and closes for itself. Saving takes two
 * further steps: writePreset fills a temporary file, and keepPreset, called once everything else
 * has succeeded, gives it its final name.
 */
#include "render/presets.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/plugin_state.h"
#include "common/preset.h"
#include "common/temp_file.h"

namespace {

// The plug-in at a rate it takes, with the rows of the three parameters.
bool open(PluginRun* run, const std::string& bundle, int rows[3], std::string* error) {
    // No audio passes through these runs, so the rate and block size need not match the input
    // file.
    return pluginRunOpenControls(run, bundle, 48000, 512, rows, error);
}

} // namespace

bool loadPreset(const std::string& bundle, const std::string& path, double values[3], std::string* error) {
    PluginRun run;
    int rows[3];
    if (!open(&run, bundle, rows, error)) return false;
    std::string state;
    bool ok = readPresetFile(path, pluginRunProcessorClass(run), &state, error);
    if (ok && !pluginRunSetState(&run, state)) {
        *error = path + ": the plug-in refuses the state in it (" + std::to_string(state.size()) + " bytes)";
        ok = false;
    }
    // After a failure the loop does not start, so the caller's `values` stay untouched.
    for (int i = 0; ok && i < 3; ++i)
        values[i] = pluginRunValue(run, rows[i]);
    pluginRunClose(&run);
    return ok;
}

bool makePreset(const std::string& bundle, const double values[3], std::string* bytes, std::string* error) {
    PluginRun run;
    int rows[3];
    if (!open(&run, bundle, rows, error)) return false;
    for (int i = 0; i < 3; ++i)
        pluginRunQueue(&run, rows[i], 0, values[i]);
    pluginRunProcess(&run, nullptr, nullptr, 0); // the processor takes the values
    std::string state;
    bool ok = pluginRunGetState(&run, &state);
    if (!ok) *error = "the plug-in gives no state";
    std::string classId = pluginRunProcessorClass(run);
    pluginRunClose(&run);
    if (ok) *bytes = presetBytes(classId, state);
    return ok;
}

bool writePreset(PendingPreset* preset, const std::string& path, const std::string& bytes, std::string* error) {
    preset->path = path;
    int fd = preset->temp.create(path, error);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close stands first so that the descriptor is released even after a failed write; a failing
    // close spoils the result too.
    ok = close(fd) == 0 && ok;
    if (!ok) {
        *error = path + ": " + std::strerror(errno);
        preset->temp.remove();
    }
    return ok;
}

bool keepPreset(PendingPreset* preset, std::string* error) {
    if (preset->temp.keep()) return true;
    *error = preset->path + ": " + std::strerror(errno);
    return false;
}

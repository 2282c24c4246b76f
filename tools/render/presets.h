// gs_render's presets, read and written through the plug-in in `bundle`, as
// a host does: the processor judges the state in a preset (setState) and
// makes the state for a new one (getState); the controller says which
// values a state holds.  Values are percent, in the order "Cutoff low",
// "Cutoff high", "Tone".
#pragma once

#include <string>

#include "common/temp_file.h"

bool loadPreset(const std::string& bundle, const std::string& path, double values[3], std::string* error);

// The bytes of a preset that holds `values`.
bool makePreset(const std::string& bundle, const double values[3], std::string* bytes, std::string* error);

// A preset written beside its destination, which it takes only when kept,
// so that a run that fails after it was written leaves nothing behind.
struct PendingPreset {
    std::string path;
    TempFile temp;
};
bool writePreset(PendingPreset* preset, const std::string& path, const std::string& bytes, std::string* error);
bool keepPreset(PendingPreset* preset, std::string* error);

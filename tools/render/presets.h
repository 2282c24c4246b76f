// gs_render's presets, read and written through the plug-in in `bundle`, as
// a host does: the processor judges the state in a preset (setState) and
// makes the state for a new one (getState); the controller says which
// values a state holds.  Values are percent, in the order "Cutoff low",
// "Cutoff high", "Tone".
#pragma once

#include <string>

bool loadPreset(const std::string& bundle, const std::string& path, double values[3], std::string* error);

// Writes the preset beside `path` first and renames it into place.
bool savePreset(const std::string& bundle, const std::string& path, const double values[3], std::string* error);

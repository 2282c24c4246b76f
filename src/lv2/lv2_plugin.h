// What the LV2 binding and its description generator agree on: the plug-in's
// URI, name and maintainer, and the port layout.  Ports 0 and 1 are the mono
// audio input and output; the controls follow in parameterInfo order, one per
// parameter, and the enable switch comes last, so that the ports of the
// releases before it keep their indices.
#pragma once

#include <cstdint>

#include "engine/params.h"

// Under the vendor's web address (the factory's vendor URL).
inline constexpr const char* lv2PluginUri = "https://www.velmarix.example/plugins/gs_example_fx_cab";
inline constexpr const char* lv2PluginName = "Grindstave cab simulator example";
inline constexpr const char* lv2PluginShortName = "Cabinet simulator";
inline constexpr const char* lv2PluginDescription = "A mono loudspeaker-cabinet simulator";
inline constexpr const char* lv2VendorName = "Velmarix";
inline constexpr const char* lv2VendorUrl = "https://www.velmarix.example";
inline constexpr const char* lv2VendorEmail = "info@velmarix.example";
inline constexpr const char* lv2ModuleFile = "gs_example_fx_cab.so";

enum lv2Port : std::uint32_t {
    lv2PortInput = 0,
    lv2PortOutput = 1,
    lv2PortFirstControl = 2, // then one per parameter
    lv2PortEnabled = lv2PortFirstControl + parameterCount,
    lv2PortCount,
};

// The enable switch: 1 is the cabinet, 0 the input as it is.  Between the
// two the output crossfades over this long, a period of the lowest
// frequency the cabinet passes (its high-pass starts at 50 Hz), so that even
// there the change is a gentle swell and not a step, while a click on the
// switch is still heard at once.
inline constexpr float lv2EnableFadeSeconds = 0.02f;

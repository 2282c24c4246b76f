// What the LV2 binding and its description generator agree on: the plug-in's
// URI and name, and the port layout.  Ports 0 and 1 are the mono audio input
// and output; the controls follow in parameterInfo order, one per parameter.
#pragma once

#include <cstdint>

#include "params/params.h"

// Under the vendor's web address (the factory's vendor URL).
inline constexpr const char* lv2PluginUri = "https://www.velmarix.example/plugins/gs_example_fx_cab";
inline constexpr const char* lv2PluginName = "Grindstave cab simulator example";
inline constexpr const char* lv2VendorName = "Velmarix";
inline constexpr const char* lv2VendorUrl = "https://www.velmarix.example";
inline constexpr const char* lv2ModuleFile = "gs_example_fx_cab.so";

inline constexpr std::uint32_t lv2PortInput = 0;
inline constexpr std::uint32_t lv2PortOutput = 1;
inline constexpr std::uint32_t lv2PortFirstControl = 2;
inline constexpr std::uint32_t lv2PortCount = lv2PortFirstControl + parameterCount;

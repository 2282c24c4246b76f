// What the LV2 binding and its description generator agree on: the plug-in's
// identity (the engine's, under LV2's names) and the port layout.  Ports 0 and 1 are the mono
// audio input and output; the controls follow in parameterRows order, one per
// parameter, and the enable switch comes last, so that the ports of the
// releases before it keep their indices.
#pragma once

#include <cstdint>

#include "engine/identity.h"
#include "engine/params.h"

inline constexpr const char* lv2PluginUri = identityLv2Uri;
inline constexpr const char* lv2PluginName = identityName;
inline constexpr const char* lv2PluginShortName = identityShortName;
inline constexpr const char* lv2PluginDescription = identityDescription;
inline constexpr const char* lv2VendorName = identityVendor;
inline constexpr const char* lv2VendorUrl = identityVendorUrl;
inline constexpr const char* lv2VendorEmail = identityVendorEmail;

enum lv2Port : std::uint32_t {
    lv2PortInput = 0,
    lv2PortOutput = 1,
    lv2PortFirstControl = 2, // then one per parameter
    lv2PortEnabled = lv2PortFirstControl + parameterCount,
    lv2PortCount,
};

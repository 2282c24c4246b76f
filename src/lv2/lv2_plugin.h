// What the LV2 binding and its description generator agree on: the plug-in's
// identity (the engine's, under LV2's names) and the port layouts of its two
// plug-ins, mono and stereo.  Ports 0 and 1 are the mono plug-in's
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

inline constexpr const char* lv2StereoPluginUri = identityLv2StereoUri;
inline constexpr const char* lv2StereoPluginName = identityStereoName;
inline constexpr const char* lv2StereoPluginShortName = identityStereoShortName;
inline constexpr const char* lv2StereoPluginDescription = identityStereoDescription;

enum lv2Port : std::uint32_t {
    lv2PortInput = 0,
    lv2PortOutput = 1,
    lv2PortFirstControl = 2, // then one per parameter
    lv2PortEnabled = lv2PortFirstControl + parameterCount,
    lv2PortCount,
};

// The stereo plug-in's ports: the left and right inputs, the left and right
// outputs, then the controls and the switch in the mono plug-in's order.
enum lv2StereoPort : std::uint32_t {
    lv2StereoPortInputLeft = 0,
    lv2StereoPortInputRight = 1,
    lv2StereoPortOutputLeft = 2,
    lv2StereoPortOutputRight = 3,
    lv2StereoPortFirstControl = 4, // then one per parameter
    lv2StereoPortEnabled = lv2StereoPortFirstControl + parameterCount,
    lv2StereoPortCount,
};

// Either plug-in's layout, for the code that serves both.
struct lv2PortLayout {
    std::uint32_t channels;
    std::uint32_t inputs[2];  // by channel; the mono plug-in's second is unused
    std::uint32_t outputs[2]; // the same
    std::uint32_t firstControl;
    std::uint32_t enabled;
    std::uint32_t count;
};
inline constexpr lv2PortLayout lv2MonoLayout = {
    1, {lv2PortInput, lv2PortCount}, {lv2PortOutput, lv2PortCount}, lv2PortFirstControl, lv2PortEnabled, lv2PortCount};
inline constexpr lv2PortLayout lv2StereoLayout = {2,
                                                  {lv2StereoPortInputLeft, lv2StereoPortInputRight},
                                                  {lv2StereoPortOutputLeft, lv2StereoPortOutputRight},
                                                  lv2StereoPortFirstControl,
                                                  lv2StereoPortEnabled,
                                                  lv2StereoPortCount};

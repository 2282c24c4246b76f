// Who the plug-in is, written once for every format: its name, maker and
// version, and the identifiers each format knows it by.  The bindings make
// their own records from these (the VST 3 factory's class records, the CLAP
// descriptor, the LV2 description).
#pragma once

#include "abi/scalars.h"

inline constexpr const char* identityName = "Grindstave cab simulator example";
// What a host that lists plug-ins by a shorter name shows.
inline constexpr const char* identityShortName = "Cabinet simulator";
inline constexpr const char* identityDescription = "A mono loudspeaker-cabinet simulator";
inline constexpr const char* identityVendor = "Velmarix";
inline constexpr const char* identityVendorUrl = "https://www.velmarix.example";
inline constexpr const char* identityVendorEmail = "info@velmarix.example";
// GS_VERSION is the project's one version, from its CMake project().
inline constexpr const char* identityVersion = GS_VERSION;
// The bundles' and modules' file name, without a format's suffix.
inline constexpr const char* identityModuleName = "gs_example_fx_cab";

// The VST 3 classes, as the four 32-bit words of their identifiers; the
// byte layout of each platform is the VST 3 binding's.
struct identityClassWords {
    uint32 words[4];
};
inline constexpr identityClassWords identityProcessorClass = {{0x5E3A9C17, 0x42B84D06, 0x9F7EB21C, 0x8D4A6F93}};
inline constexpr identityClassWords identityControllerClass = {{0x8B61F2D4, 0x0C7E4A95, 0xA3D86E40, 0xB95C17F2}};

inline constexpr const char* identityClapId = "example.velmarix.gs_example_fx_cab";
// Under the vendor's web address.
inline constexpr const char* identityLv2Uri = "https://www.velmarix.example/plugins/gs_example_fx_cab";

// The stereo plug-in of the formats that take a second one (CLAP, LV2): two
// channels, each through its own cabinet with the one set of settings, the
// same state and presets as the mono plug-in.
inline constexpr const char* identityStereoName = "Grindstave cab simulator example (stereo)";
inline constexpr const char* identityStereoShortName = "Cabinet simulator (stereo)";
inline constexpr const char* identityStereoDescription =
    "A loudspeaker-cabinet simulator for stereo tracks: each channel through its own cabinet, both on the same "
    "settings";
inline constexpr const char* identityClapStereoId = "example.velmarix.gs_example_fx_cab_stereo";
inline constexpr const char* identityLv2StereoUri = "https://www.velmarix.example/plugins/gs_example_fx_cab_stereo";

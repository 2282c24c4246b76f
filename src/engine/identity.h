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
// GS_VERSION is the project's version, from its CMake project(): the CLAP
// descriptors, the LV2 version, the Audio Unit's and the bundles' carry it.
inline constexpr const char* identityVersion = GS_VERSION;
// The version the VST 3 factory's class records carry (and so the VST 3
// bundle's moduleinfo.json): fixed at 1.3.0.1 whatever the project's
// version.
inline constexpr const char* identityVst3Version = "1.3.0.1";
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

// The Audio Unit: an effect ('aufx') under these two codes, four ASCII
// characters each (the first in the high byte).  Hosts refuse a
// manufacturer code without an upper-case letter, and some want the
// subtype's first letter upper-case and the rest lower-case.
inline constexpr char identityAuManufacturer[5] = "Vlmx";
inline constexpr char identityAuSubtype[5] = "Gcab";
// As hosts split it: the maker, ": ", the plug-in.
inline constexpr const char* identityAuName = "Velmarix: Grindstave cab simulator example";
// The one function the module exports, as the bundle's description names it.
inline constexpr const char* identityAuFactoryFunction = "GrindstaveCabFactory";

namespace identity_detail {
// The number of dot-separated part `part` (0 first) of `version`; -1 when
// the part is missing or holds anything but digits.
constexpr long versionPart(const char* version, int part) {
    const char* at = version;
    for (int p = 0; p < part; ++p) {
        while (*at && *at != '.')
            ++at;
        if (!*at) return -1;
        ++at;
    }
    if (*at < '0' || *at > '9') return -1;
    long value = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        value = value * 10 + (*at - '0');
    return *at == 0 || *at == '.' ? value : -1;
}

constexpr bool auVersionFits(const char* version) {
    long major = versionPart(version, 0), minor = versionPart(version, 1), patch = versionPart(version, 2);
    return major >= 0 && major <= 0xFFFF && minor >= 0 && minor <= 0xFF && patch >= 0 && patch <= 0xFF;
}
} // namespace identity_detail

// The version as Audio Units count it, 0xMMMMmmpp: major in 16 bits, minor
// and patch in 8 each (a fourth part of the version has no place there).
inline constexpr uint32 identityAuVersionOf(const char* version) {
    return static_cast<uint32>(identity_detail::versionPart(version, 0) << 16 |
                               identity_detail::versionPart(version, 1) << 8 |
                               identity_detail::versionPart(version, 2));
}
static_assert(identity_detail::auVersionFits(GS_VERSION), "the version's parts do not fit an Audio Unit version");
inline constexpr uint32 identityAuVersion = identityAuVersionOf(GS_VERSION);

namespace identity_detail {
constexpr bool isVendorColonName(const char* s) {
    for (const char* v = identityVendor; *v; ++v, ++s)
        if (*s != *v) return false;
    if (*s++ != ':' || *s++ != ' ') return false;
    for (const char* n = identityName; *n; ++n, ++s)
        if (*s != *n) return false;
    return *s == 0;
}
} // namespace identity_detail
static_assert(identity_detail::isVendorColonName(identityAuName));

// The plug-in's identity as the tests expect every format to report it:
// written here once, apart from the module's sources, so that a module
// that reports another name or version fails.  The version is the
// project's version (GS_VERSION, from its CMake project()), the build's own
// source and not what the module says; the VST 3 factory's classes carry
// their own, fixed version apart from it.
#pragma once

#ifndef GS_VERSION
#error "GS_VERSION comes from the project's version"
#endif

inline constexpr const char* expectedVersion = GS_VERSION;
inline constexpr const char16_t* expectedVersionW = u"" GS_VERSION;
// What the VST 3 factory's class records (and so moduleinfo.json) carry,
// whatever the project's version.
inline constexpr const char* expectedVst3Version = "1.3.0.1";
inline constexpr const char16_t* expectedVst3VersionW = u"1.3.0.1";

inline constexpr const char* expectedName = "Grindstave cab simulator example";
inline constexpr const char16_t* expectedNameW = u"Grindstave cab simulator example";
inline constexpr const char* expectedControllerName = "Grindstave cab simulator example Controller";
inline constexpr const char16_t* expectedControllerNameW = u"Grindstave cab simulator example Controller";
inline constexpr const char* expectedVendor = "Velmarix";
inline constexpr const char* expectedVendorUrl = "https://www.velmarix.example";
inline constexpr const char* expectedSubCategories = "Fx|Filter";

// The module file's name, as the bundle and the module information carry it.
inline constexpr const char* expectedModuleName = "gs_example_fx_cab";

// VST 3 class identifiers, as the module information writes them.
inline constexpr const char* expectedProcessorCid = "5E3A9C1742B84D069F7EB21C8D4A6F93";
inline constexpr const char* expectedControllerCid = "8B61F2D40C7E4A95A3D86E40B95C17F2";

inline constexpr const char* expectedClapId = "example.velmarix.gs_example_fx_cab";
inline constexpr const char* expectedClapPresetProviderId = "example.velmarix.gs_example_fx_cab.factory-presets";

// Under the vendor's web address.
inline constexpr const char* expectedLv2Uri = "https://www.velmarix.example/plugins/gs_example_fx_cab";

// The stereo plug-in of the CLAP module and the LV2 bundle.
inline constexpr const char* expectedStereoName = "Grindstave cab simulator example (stereo)";
inline constexpr const char* expectedClapStereoId = "example.velmarix.gs_example_fx_cab_stereo";
inline constexpr const char* expectedLv2StereoUri = "https://www.velmarix.example/plugins/gs_example_fx_cab_stereo";

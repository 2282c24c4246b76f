// Loads a built gs_example_fx_cab.vst3 bundle the way a VST 3 host does:
// opens the platform's module file inside the bundle (dlopen, or LoadLibrary
// when built for Windows), enters it (ModuleEntry on Linux; the Windows loader
// calls DllMain itself), takes the factory from GetPluginFactory, and on
// unload exits and closes it.  Everything after that goes through the
// factory's and the objects' tables only.
#pragma once

#include <string>

#include "abi/vst3_abi.h"

struct LoadedModule {
    void* handle = nullptr;             // dlopen handle or HMODULE
    IPluginFactory3* factory = nullptr; // set by loadBundle
    bool entered = false;               // ModuleEntry succeeded and awaits its ModuleExit
    std::string path;                   // the module file that was opened
};

// The module file inside `bundleDir` for the platform this host is built
// for: Contents/x86_64-linux/gs_example_fx_cab.so (aarch64-linux on arm64),
// Contents/x86_64-win/gs_example_fx_cab.vst3 or Contents/MacOS/gs_example_fx_cab.
std::string bundleModulePath(const char* bundleDir);

// The bundle folder the black-box tests were pointed at (GS_BUNDLE_DIR in
// the environment), or null when it is not set.
const char* bundleDirFromEnvironment();

// Opens a module file with the platform's loader (dlopen with local
// symbols, or LoadLibraryW); its exported symbols; closes it.  On failure
// the handle is null and `error` (if given) says why.
bool openModuleFile(const std::string& path, void** handle, std::string* error);
void* moduleFileSymbol(void* handle, const char* name);
void closeModuleFile(void* handle);

// Opens the bundle's module without entering it or taking the factory.  On
// failure `module` stays empty and `error` (if given) says why; a module
// file that is not there is named as missing.
bool openBundleModule(const char* bundleDir, LoadedModule* module, std::string* error);

// openBundleModule, then entry and GetPluginFactory.  On failure nothing
// stays loaded and `error` (if given) says why.
bool loadBundle(const char* bundleDir, LoadedModule* module, std::string* error);

// ModuleExit if loadBundle entered, then closes the module; leaves `module`
// empty.  Safe on an empty module.
void unloadBundle(LoadedModule* module);

// An exported symbol of the opened module, or null.
void* moduleSymbol(const LoadedModule& module, const char* name);

// The class identifier of the factory's class whose category is `category`
// ("Audio Module Class", "Component Controller Class"), read through
// getClassInfo as a host reads it.  False if no class has that category.
bool findClassId(IPluginFactory3* factory, const char* category, Uid* cid);

// createInstance of the class with `category`, asking for interface `iid`.
// Returns the factory's result, or kResultFalse if no class has the category.
tresult createByCategory(IPluginFactory3* factory, const char* category, const Uid& iid, void** obj);

// A new processor through its IComponent interface, or null.
IComponent* createProcessor(IPluginFactory3* factory);

// A new edit controller through its IEditController interface, or null.
IEditController* createController(IPluginFactory3* factory);

// Ends a processor as a host does: processing off, deactivated, terminated,
// and both interface references given back.  Either pointer may be null.
void closeProcessor(IComponent* component, IAudioProcessor* audio);

inline constexpr const char* processorCategory = "Audio Module Class";
inline constexpr const char* controllerCategory = "Component Controller Class";

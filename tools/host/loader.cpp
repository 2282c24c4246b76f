/*
 * Opens a plug-in module on Windows, macOS or Linux and creates plug-in objects from its VST 3
 * factory. The module file functions hide the platform's loader, and loadBundle builds on them: it
 * finds the module in the bundle, calls the entry function where the platform has one, and then
 * takes the factory. LoadedModule records how far this got, and unloadBundle goes by that record.
 * Objects made from the factory run the module's code, so they must be released before
 * unloadBundle.
 */
#include "host/loader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

namespace {

#if defined(_WIN32)
constexpr const char* moduleInBundle = "/Contents/x86_64-win/gs_example_fx_cab.vst3";
#elif defined(__APPLE__)
constexpr const char* moduleInBundle = "/Contents/MacOS/gs_example_fx_cab";
constexpr const char* entryName = "bundleEntry";
constexpr const char* exitName = "bundleExit";
#elif defined(__aarch64__)
constexpr const char* moduleInBundle = "/Contents/aarch64-linux/gs_example_fx_cab.so";
constexpr const char* entryName = "ModuleEntry";
constexpr const char* exitName = "ModuleExit";
#else
constexpr const char* moduleInBundle = "/Contents/x86_64-linux/gs_example_fx_cab.so";
constexpr const char* entryName = "ModuleEntry";
constexpr const char* exitName = "ModuleExit";
#endif

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

#if defined(_WIN32)
// An absolute POSIX path (as wine's tests receive them) names drive Z:,
// which wine maps to the root; Windows paths pass through unchanged.
std::wstring windowsPath(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    // A length of -1 makes the count include the terminating null: "Z:\a" gives 5, and the last
    // resize takes the null off again. If the conversion fails, n is 0 and the result is an empty
    // string.
    int n = MultiByteToWideChar(CP_UTF8, 0, p.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, p.c_str(), -1, w.data(), n);
    w.resize(w.size() - 1);
    return w;
}
#endif

} // namespace

std::string bundleModulePath(const char* bundleDir) {
    std::string path = bundleDir;
    // moduleInBundle starts with its own slash, so trailing separators are taken off first; a path
    // of one character is left alone.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path + moduleInBundle;
}

const char* bundleDirFromEnvironment() {
    const char* dir = std::getenv("GS_BUNDLE_DIR");
    return dir && *dir ? dir : nullptr;
}

bool openModuleFile(const std::string& path, void** handle, std::string* error) {
    *handle = nullptr;
#if defined(_WIN32)
    HMODULE h = LoadLibraryW(windowsPath(path).c_str());
    if (!h) {
        setError(error, "LoadLibraryW failed for " + path + " (error " + std::to_string(GetLastError()) + ")");
        return false;
    }
    *handle = reinterpret_cast<void*>(h);
#else
    // RTLD_NOW makes an unresolved function fail here and not at its first call, and RTLD_LOCAL
    // keeps the module's symbols from serving modules loaded later.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror clears its message when asked, so it is called once and the answer kept; the
        // path stands in if there is none.
        const char* why = dlerror();
        setError(error, "dlopen failed: " + std::string(why ? why : path));
        return false;
    }
    *handle = h;
#endif
    return true;
}

void* moduleFileSymbol(void* handle, const char* name) {
    if (!handle) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void closeModuleFile(void* handle) {
    if (!handle) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

bool openBundleModule(const char* bundleDir, LoadedModule* module, std::string* error) {
    *module = LoadedModule{};
    std::string path = bundleModulePath(bundleDir);
#if !defined(_WIN32)
    // A bundle that is not there says so, rather than what dlopen makes of it.
    struct stat st {};
    // Only a missing path is answered here. Any other stat failure, such as a folder without
    // access, goes on to openModuleFile and gets the loader's own message.
    if (stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        setError(error, "no plug-in module at " + path + " (the bundle is not built or not installed there)");
        return false;
    }
#endif
    if (!openModuleFile(path, &module->handle, error)) return false;
    module->path = path;
    return true;
}

void* moduleSymbol(const LoadedModule& module, const char* name) { return moduleFileSymbol(module.handle, name); }

bool loadBundle(const char* bundleDir, LoadedModule* module, std::string* error) {
    if (!openBundleModule(bundleDir, module, error)) return false;
#if !defined(_WIN32)
    auto entry = reinterpret_cast<bool (*)(void*)>(moduleSymbol(*module, entryName));
    // Both functions must be there before the entry is called, so that an entry that succeeds can
    // be paired with an exit later.
    if (!entry || !moduleSymbol(*module, exitName)) {
        setError(error, std::string("module lacks ") + entryName + " or " + exitName);
        unloadBundle(module);
        return false;
    }
    if (!entry(module->handle)) {
        setError(error, std::string(entryName) + " returned false");
        unloadBundle(module);
        return false;
    }
    // From here on unloadBundle calls the exit function. The failures above come before this, so
    // they close the module without it.
    module->entered = true;
#endif
    // GetPluginFactory comes after the entry function, which gives the module its chance to set
    // itself up first.
    auto getFactory = reinterpret_cast<GetFactoryProc>(moduleSymbol(*module, "GetPluginFactory"));
    module->factory = getFactory ? getFactory() : nullptr;
    if (!module->factory) {
        setError(error, getFactory ? "GetPluginFactory returned null" : "module lacks GetPluginFactory");
        unloadBundle(module);
        return false;
    }
    return true;
}

// Does nothing for a module that is not open. The reset at the end clears the handle, so a second
// call returns at once.
void unloadBundle(LoadedModule* module) {
    if (!module->handle) return;
#if !defined(_WIN32)
    // The exit function lives in the module, so it runs before the file is closed, and only if the
    // entry succeeded.
    if (module->entered) {
        auto exit = reinterpret_cast<bool (*)()>(moduleSymbol(*module, exitName));
        if (exit) exit();
    }
#endif
    closeModuleFile(module->handle);
    *module = LoadedModule{};
}

// Finds the first class of the category; later ones of the same category are not looked at. `cid`
// is written only on a match.
bool findClassId(IPluginFactory3* factory, const char* category, Uid* cid) {
    int32 count = factory->lpVtbl->countClasses(factory);
    for (int32 i = 0; i < count; ++i) {
        PClassInfo info{};
        // A class whose information cannot be had is passed over, so it does not hide the ones
        // behind it.
        if (factory->lpVtbl->getClassInfo(factory, i, &info) != kResultOk) continue;
        // The comparison is bounded by the field's size, so it stays inside the array even if the
        // text fills it without a null.
        if (std::strncmp(info.category, category, sizeof info.category) != 0) continue;
        std::memcpy(cid->bytes, info.cid, sizeof cid->bytes);
        return true;
    }
    return false;
}

tresult createByCategory(IPluginFactory3* factory, const char* category, const Uid& iid, void** obj) {
    Uid cid{};
    // A missing class gives kResultFalse; otherwise the factory's own answer is passed on.
    if (!findClassId(factory, category, &cid)) return kResultFalse;
    return factory->lpVtbl->createInstance(factory, cid.bytes, iid.bytes, obj);
}

// The caller owns the reference it gets, and closeProcessor gives it back. Null stands for a
// missing class as well as for a refusal by the factory.
IComponent* createProcessor(IPluginFactory3* factory) {
    void* obj = nullptr;
    if (createByCategory(factory, processorCategory, Steinberg_Vst_IComponent_iid, &obj) != kResultOk) return nullptr;
    return static_cast<IComponent*>(obj);
}

// Processing stops before the component is made inactive, and terminate follows, all while both
// references are still held. Each pointer carries a reference of its own and is released
// separately. With a null `audio` the component is only released.
void closeProcessor(IComponent* component, IAudioProcessor* audio) {
    if (audio) {
        audio->lpVtbl->setProcessing(audio, 0);
        if (component) {
            component->lpVtbl->setActive(component, 0);
            component->lpVtbl->terminate(component);
        }
        audio->lpVtbl->release(audio);
    }
    if (component) component->lpVtbl->release(component);
}

// The controller is found by category alone, without asking a processor which controller class
// belongs to it. The caller owns the reference.
IEditController* createController(IPluginFactory3* factory) {
    void* obj = nullptr;
    if (createByCategory(factory, controllerCategory, Steinberg_Vst_IEditController_iid, &obj) != kResultOk)
        return nullptr;
    return static_cast<IEditController*>(obj);
}

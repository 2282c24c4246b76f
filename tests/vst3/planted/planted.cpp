// A module with one fault that the dependency check must catch, chosen by
// the GS_PLANT_... macro it is built with; it is linked as the Linux modules
// are (gs_elf_module), so that the fault is the only one.
#include <cmath>
#include <cstring>

#include <dlfcn.h>

#if defined(GS_PLANT_LOADER_WITHOUT_LIBDL)
// Bound to its first version as in the VST 3 module, but linked without
// naming libdl.so.2.
#include "abi/glibc_floor.h"
GS_GLIBC_FIRST(int, dladdr, (const void* address, Dl_info* info), (address, info))
#elif defined(GS_PLANT_GLIBC_2_18)
// One release past the floor.
extern "C" int __cxa_thread_atexit_impl(void (*)(void*), void*, void*);
__asm__(".symver __cxa_thread_atexit_impl, __cxa_thread_atexit_impl@GLIBC_2.18");
#endif

// Every plant also calls the C library, as each module does.
extern "C" __attribute__((visibility("default"))) double gs_planted(double x, const char* text) {
#if defined(GS_PLANT_LOADER_WITHOUT_LIBDL)
    Dl_info info;
    return gs_glibc_first_dladdr(reinterpret_cast<const void*>(&gs_planted), &info) + x + std::strlen(text);
#elif defined(GS_PLANT_GLIBC_2_18)
    return __cxa_thread_atexit_impl(nullptr, nullptr, nullptr) + x + std::strlen(text);
#else
    // Not bound: the linker takes the newest version (GLIBC_2.29).
    return std::pow(x, x) + std::strlen(text);
#endif
}

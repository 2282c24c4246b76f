// The oldest C library a Linux module loads with: glibc 2.17, the first
// release for arm64.  The linker binds a call to the default (newest)
// version of a function, so the few functions that gained a version since
// are bound to their first one at the module's link: -Wl,--wrap=NAME
// (gs_elf_module) turns every call to NAME into one to __wrap_NAME, which
// GS_GLIBC_FIRST defines as a call to NAME's first version.  Programs and
// tests that link the same code keep the defaults.
//   exp, log  new versions in 2.29, which only dropped the old error
//             reporting: within one glibc both give the same bits
//   dladdr    moved from libdl.so.2 into libc.so.6 in 2.34 (the module that
//             calls it names libdl.so.2, a stub since)
//   fstat     a function of its own only since 2.33; __fxstat before
//             (glibc_floor_files.cpp)
// The modules' dependency checks fail on any version newer than 2.17.
#pragma once

#if defined(__x86_64__)
#define GS_GLIBC_FLOOR "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define GS_GLIBC_FLOOR "GLIBC_2.17"
#else
#error "the first glibc version of this architecture is not known"
#endif

// GS_GLIBC_FIRST(RESULT, NAME, (PARAMETERS), (ARGUMENTS))
#define GS_GLIBC_FIRST(result, name, params, args)                                                                     \
    extern "C" result gs_glibc_first_##name params;                                                                    \
    __asm__(".symver gs_glibc_first_" #name ", " #name "@" GS_GLIBC_FLOOR);                                            \
    extern "C" result __wrap_##name params { return gs_glibc_first_##name args; }

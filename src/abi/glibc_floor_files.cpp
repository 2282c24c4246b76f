// fstat at its first version, for a module that looks at a file the host
// names.  Until glibc 2.33 fstat was no function of the library: the headers
// made every call one to __fxstat, with the version of the kernel's stat
// layout as its first argument (1 on x86-64, 0 on arm64), and __fxstat is
// still there for the programs built that way.
#include <sys/stat.h>

#include "abi/glibc_floor.h"

#if defined(__x86_64__)
#define GS_STAT_LAYOUT 1
#elif defined(__aarch64__)
#define GS_STAT_LAYOUT 0
#endif

extern "C" int gs_glibc_first___fxstat(int layout, int fd, struct stat* st);
__asm__(".symver gs_glibc_first___fxstat, __fxstat@" GS_GLIBC_FLOOR);
extern "C" int __wrap_fstat(int fd, struct stat* st) { return gs_glibc_first___fxstat(GS_STAT_LAYOUT, fd, st); }

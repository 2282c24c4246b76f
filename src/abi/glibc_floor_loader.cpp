// dladdr at its first version, for the module that finds its own file.
#include <dlfcn.h>

#include "abi/glibc_floor.h"

GS_GLIBC_FIRST(int, dladdr, (const void* address, Dl_info* info), (address, info))

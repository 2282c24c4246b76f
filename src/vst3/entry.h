// Module-wide state that the platform's entry and exit points manage: the
// count of entries and the two directories the first entry finds.
#pragma once

#include "abi/vst3_abi.h"

#if defined(_WIN32)
#define GS_EXPORT // exports come from the .def file
#else
#define GS_EXPORT __attribute__((visibility("default")))
#endif

// Successful entries minus exits; 0 while the module is not entered.
extern int32 refs;
// Directory of the module file, without a trailing separator.
extern char* bindir;
// The bundle's Resources folder: parent of bindir, separator, "Resources".
extern char* datadir;

#if !defined(_WIN32)
// The exit body of ModuleExit / bundleExit: true while still entered.
bool vstExit();

// Allocating formatted print; null when the heap has nothing to give.
char* x_asprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

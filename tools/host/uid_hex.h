// A class identifier in its published text form: 32 hex digits of its four
// words, as factories list them and .vstpreset headers carry them.
#pragma once

#include <string>

#include "abi/vst3_abi.h"

// Undoes the platform's byte layout (COM order of the first two words on
// Windows); upper-case digits.
std::string uidHex(const char8* bytes);
inline std::string uidHex(const Uid& uid) { return uidHex(uid.bytes); }

// Value text: a parameter's plain value as a bare number with two decimals,
// and typed text back to a number.
#pragma once

#include "abi/vst3_abi.h"

// Hosts on Linux and macOS may call the parser by name; on Windows it stays
// inside the module.
#if defined(_WIN32)
#define GS_TCHARTOD_VISIBILITY
#else
#define GS_TCHARTOD_VISIBILITY __attribute__((visibility("default")))
#endif

// Parses an optional leading "-", decimal digits and an optional fraction
// after "."; stops at the first unit that does not fit and stores the number
// (0 when there is none).
extern "C" GS_TCHARTOD_VISIBILITY void TCharToD(const TChar* text, double* value);

// Units a value text may hold, the terminating zero included.
inline constexpr int valueTextUnits = 128;

// Text for a plain value that has no digits in 128 units: NaN, the
// infinities and values whose integer part does not fit.
inline constexpr char16 valueTextUnwritable[] = u"--.--";

// Writes the text of `plain` into `text` (valueTextUnits units): an optional
// "-", the integer digits ("0" below 1), "." and two truncated decimals.
void valueTextFormat(double plain, char16* text);

tresult controllerGetParamStringByValue(IEditController* self, ParamID id, ParamValue valueNormalized, char16* string);
tresult controllerGetParamValueByString(IEditController* self, ParamID id, TChar* string, ParamValue* valueNormalized);

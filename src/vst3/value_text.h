// Value text: a parameter's plain value as a bare number with two decimals,
// and typed text back to a number.
#pragma once

#include "abi/vst3_abi.h"
#include "engine/value_text.h"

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

// valueTextNoDigits in UTF-16.
inline constexpr char16 valueTextUnwritable[] = u"--.--";

// The text of valueTextWrite in UTF-16 (valueTextUnits units).
void valueTextFormat(double plain, char16* text);

tresult controllerGetParamStringByValue(IEditController* self, ParamID id, ParamValue valueNormalized, char16* string);
tresult controllerGetParamValueByString(IEditController* self, ParamID id, TChar* string, ParamValue* valueNormalized);

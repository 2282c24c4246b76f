/*
 * Turns normalized values into UTF-16 text through the plain value, and typed text back the same
 * way. An identifier without a row gives kResultFalse and leaves the output as it was.
 */
#include "vst3/value_text.h"

#include <optional>

#include "engine/params.h"

namespace {

constexpr bool sameText(const char16* wide, const char* ascii) {
    // The loop runs until both texts end, so a shorter one differs at its terminator.
    for (; *wide || *ascii; ++wide, ++ascii)
        if (*wide != static_cast<char16>(*ascii)) return false;
    return true;
}
static_assert(sameText(valueTextUnwritable, valueTextNoDigits));

} // namespace

// Every unit of the text is ASCII, so each becomes one UTF-16 unit.
void valueTextFormat(double plain, char16* text) {
    char ascii[valueTextUnits];
    int length = valueTextWrite(plain, ascii);
    // The inclusive bound copies the terminator too: "5.00" has length 4 and takes five units.
    for (int i = 0; i <= length; ++i)
        text[i] = static_cast<char16>(ascii[i]);
}

extern "C" void TCharToD(const TChar* text, double* value) { *value = valueTextParse(text); }

tresult controllerGetParamStringByValue(IEditController*, ParamID id, ParamValue valueNormalized, char16* string) {
    std::optional<std::size_t> row = parameterDataRowById(id);
    if (!row) return kResultFalse;
    valueTextFormat(parameterMap(*row, valueNormalized), string);
    return kResultOk;
}

tresult controllerGetParamValueByString(IEditController*, ParamID id, TChar* string, ParamValue* valueNormalized) {
    std::optional<std::size_t> row = parameterDataRowById(id);
    if (!row) return kResultFalse;
    double v;
    TCharToD(string, &v);
    *valueNormalized = parameterUnmap(*row, v);
    return kResultOk;
}

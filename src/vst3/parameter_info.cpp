// The parameters as VST 3 hosts see them, made at compile time from the
// engine's rows.
#include "vst3/tables.h"

namespace {

// The rows' texts are ASCII, one UTF-16 unit a character, and fit a
// String128 with its terminating zero.
constexpr bool fitsString128(const char* text) {
    std::size_t n = 0;
    for (; text[n]; ++n)
        if (static_cast<unsigned char>(text[n]) >= 0x80) return false;
    return n < 128;
}

constexpr void putString128(String128& field, const char* text) {
    for (std::size_t i = 0; text[i]; ++i)
        field[i] = static_cast<char16>(text[i]);
}

constexpr ParameterInfo infoOf(const ParameterRow& row) {
    ParameterInfo info{};
    info.id = row.id;
    putString128(info.title, row.name);
    putString128(info.shortTitle, row.shortName);
    putString128(info.units, row.unit);
    info.stepCount = 0;
    info.defaultNormalizedValue = (row.def - row.min) / (row.max - row.min);
    info.unitId = 0;
    info.flags = row.automatable ? kCanAutomate : 0;
    return info;
}

constexpr bool rowsFit() {
    for (const ParameterRow& row : parameterRows) {
        if (!fitsString128(row.name) || !fitsString128(row.shortName) || !fitsString128(row.unit)) return false;
        // Continuous and linear: no steps, and the default's normalized form
        // is the linear one above.
        if (row.flags != 0) return false;
    }
    return true;
}
static_assert(rowsFit());

} // namespace

constexpr ParameterInfo parameterInfo[parameterCount] = {
    infoOf(parameterRows[0]),
    infoOf(parameterRows[1]),
    infoOf(parameterRows[2]),
};

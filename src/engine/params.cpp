#include "engine/params.h"

#include <cmath>

namespace {

constexpr ParameterData dataRowOf(std::size_t i) {
    const ParameterRow& r = parameterRows[i];
    return {i, r.min, r.max, r.def, r.flags, r.factor};
}

} // namespace

constexpr ParameterData parameterInData[parameterCount] = {dataRowOf(0), dataRowOf(1), dataRowOf(2)};

constexpr uint64 parameterInfoToDataIndex[parameterCount] = {0, 1, 2};

double parameterMap(const ParameterData& row, double normalized) {
    if (row.flags & parameterFlagLogarithmic) return std::exp(normalized * row.factor) * row.min;
    return (row.max - row.min) * normalized + row.min;
}

double parameterUnmap(const ParameterData& row, double plain) {
    if (row.flags & parameterFlagLogarithmic) return std::log(plain / row.min) / row.factor;
    return (plain - row.min) / (row.max - row.min);
}

// Halves away from zero, truncated through a signed 32-bit integer.  Beyond
// that integer's range the conversion would be undefined (on x86 it gives
// INT32_MIN, so a huge positive value would clamp to the minimum): such values
// saturate instead and the clamp that follows decides.  NaN passes through.
static double parameterRoundHalfAway(double v) {
    double r = v >= 0.0 ? v + 0.5 : v - 0.5;
    if (r >= 2147483648.0) return 2147483647.0;
    if (r <= -2147483649.0) return -2147483648.0;
    if (r != r) return r;
    return static_cast<double>(static_cast<int32>(r));
}

double parameterAdjust(const ParameterData& row, double plain) {
    double v = plain;
    if (row.flags & (parameterFlagOnOff | parameterFlagOnOffAlt))
        v = v >= 0.5 ? 1.0 : 0.0;
    else if (row.flags & parameterFlagInteger)
        v = parameterRoundHalfAway(v);
    if (v < row.min) return row.min;
    if (v > row.max) return row.max;
    return v;
}

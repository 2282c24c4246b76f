// The three parameters: what the host is shown, what the module maps, and
// the four value operations every object uses on them.
#pragma once

#include <cstddef>
#include <optional>

#include "abi/vst3_abi.h"

inline constexpr std::size_t parameterCount = 3;

// `flags` bits of a data row.
inline constexpr uint32 parameterFlagOnOff = 1;
inline constexpr uint32 parameterFlagOnOffAlt = 2;
inline constexpr uint32 parameterFlagInteger = 4;
inline constexpr uint32 parameterFlagLogarithmic = 8;

struct ParameterData {
    uint64 index;   // row in parameterInfo; also the DSP setter's number
    double min;
    double max;
    double def;
    uint32 flags;
    double factor;  // plain = min * e^(normalized * factor) on a logarithmic row
};

extern const ParameterInfo parameterInfo[parameterCount];
extern const ParameterData parameterInData[parameterCount];
extern const uint64 parameterInfoToDataIndex[parameterCount];

// Row of parameterInfo whose id is `id`; empty for any other identifier.
std::optional<std::size_t> parameterGetIndexById(ParamID id);

// Row of parameterInData for `id`, through parameterInfoToDataIndex.
std::optional<std::size_t> parameterDataRowById(ParamID id);

double parameterMap(const ParameterData& row, double normalized);
double parameterUnmap(const ParameterData& row, double plain);
double parameterAdjust(const ParameterData& row, double plain);

inline double parameterMap(std::size_t row, double normalized) { return parameterMap(parameterInData[row], normalized); }
inline double parameterUnmap(std::size_t row, double plain) { return parameterUnmap(parameterInData[row], plain); }
inline double parameterAdjust(std::size_t row, double plain) { return parameterAdjust(parameterInData[row], plain); }

// The three parameters in the engine's own terms, and the tables and the
// four value operations every binding uses on them.  Each binding makes its
// host's description from `parameterRows`: the VST 3 ParameterInfo records,
// the CLAP parameter info, the LV2 control ports.
#pragma once

#include <cstddef>
#include <optional>

#include "abi/scalars.h"

inline constexpr std::size_t parameterCount = 3;

// `flags` bits of a row.
inline constexpr uint32 parameterFlagOnOff = 1;
inline constexpr uint32 parameterFlagOnOffAlt = 2;
inline constexpr uint32 parameterFlagInteger = 4;
inline constexpr uint32 parameterFlagLogarithmic = 8;

// One parameter as every format shows it, in the order hosts list them.
struct ParameterRow {
    uint32 id;             // the identifier hosts know it by, in every format
    const char* name;      // UTF-8
    const char* shortName; // UTF-8
    const char* unit;      // UTF-8
    double min;            // plain range and default, in `unit`
    double max;
    double def;
    uint32 flags;
    double factor; // plain = min * e^(normalized * factor) on a logarithmic row
    bool automatable;
};

inline constexpr ParameterRow parameterRows[parameterCount] = {
    {0x2F749FE2, "Cutoff low", "Cutoff low", "%", 0.0, 100.0, 50.0, 0, 0.0, true},
    {0x1075B514, "Cutoff high", "Cutoff high", "%", 0.0, 100.0, 50.0, 0, 0.0, true},
    {0x4C2D6AF2, "Tone", "Tone", "%", 0.0, 100.0, 50.0, 0, 0.0, true},
};

// What the module needs to turn a host value into a plain one, a row per
// parameter the host can set.
struct ParameterData {
    uint64 index; // row in parameterRows (the hosts' list); also the DSP setter's number
    double min;
    double max;
    double def;
    uint32 flags;
    double factor;
};

extern const ParameterData parameterInData[parameterCount];
extern const uint64 parameterInfoToDataIndex[parameterCount];

// Row of the hosts' list whose id is `id`; empty for any other identifier.
// Here, so that the audio thread's intake compares the identifiers in
// place, without a call for each event.
inline std::optional<std::size_t> parameterGetIndexById(uint32 id) {
    if (id == parameterRows[0].id) return 0;
    if (id == parameterRows[1].id) return 1;
    if (id == parameterRows[2].id) return 2;
    return std::nullopt;
}

// Row of parameterInData for `id`, through parameterInfoToDataIndex.
inline std::optional<std::size_t> parameterDataRowById(uint32 id) {
    std::optional<std::size_t> info = parameterGetIndexById(id);
    if (!info) return std::nullopt;
    return static_cast<std::size_t>(parameterInfoToDataIndex[*info]);
}

double parameterMap(const ParameterData& row, double normalized);
double parameterUnmap(const ParameterData& row, double plain);
double parameterAdjust(const ParameterData& row, double plain);

inline double parameterMap(std::size_t row, double normalized) {
    return parameterMap(parameterInData[row], normalized);
}
inline double parameterUnmap(std::size_t row, double plain) { return parameterUnmap(parameterInData[row], plain); }
inline double parameterAdjust(std::size_t row, double plain) { return parameterAdjust(parameterInData[row], plain); }

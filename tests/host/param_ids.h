// Identifiers of the three parameters, in row order, as a host sees them in
// both formats.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t idCutoffLow = 0x2F749FE2;
inline constexpr std::uint32_t idCutoffHigh = 0x1075B514;
inline constexpr std::uint32_t idTone = 0x4C2D6AF2;

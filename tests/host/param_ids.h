// Identifiers of the three parameters, in row order, as a host sees them in
// every format.  The tests' one copy of them.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t idCutoffLow = 0x2F749FE2;  // 796172258
inline constexpr std::uint32_t idCutoffHigh = 0x1075B514; // 276149524
inline constexpr std::uint32_t idTone = 0x4C2D6AF2;       // 1278044914
inline constexpr std::uint32_t parameterIds[3] = {idCutoffLow, idCutoffHigh, idTone};

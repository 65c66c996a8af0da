#pragma once
// Station line (module MFUNC).
#include <cstdint>

#include "driver/Array.hpp"

namespace MFUNC {

// NS stations evenly spaced in x from one step past (DART_X1, DART_Y1) to (DART_X2, DART_Y2), y on the
// straight line through both ends: XY_(k, 1) = x, XY_(k, 2) = y, k = 1..NS. The ends must differ in x.
void GETDART(double DART_X1, double DART_Y1, double DART_X2, double DART_Y2, std::int32_t NS, tsu::StationCoords& XY_);

}  // namespace MFUNC

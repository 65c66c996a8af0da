#pragma once
// Station line (module MFUNC).
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

// The line of GETDART: station k at x = DART_X1 + STEP*k, y = SLOPE*(x - DART_X1) + DART_Y1.
// Lets a station be placed on its own (the validator checks every station before any array exists).
struct DartLine {
  DartLine(double DART_X1, double DART_Y1, double DART_X2, double DART_Y2, std::int32_t NS)
      : X1(DART_X1), Y1(DART_Y1), STEP((DART_X2 - DART_X1) / static_cast<double>(NS)),
        SLOPE((DART_Y2 - DART_Y1) / (DART_X2 - DART_X1)) {}
  double x(std::int32_t k) const { return X1 + STEP * static_cast<double>(k); }
  double y(double xk) const { return SLOPE * (xk - X1) + Y1; }
  double X1, Y1, STEP, SLOPE;
};

// NS stations evenly spaced in x from one step past (DART_X1, DART_Y1) to (DART_X2, DART_Y2), y on the
// straight line through both ends: XY_(k, 1) = x, XY_(k, 2) = y, k = 1..NS. The ends must differ in x.
void GETDART(double DART_X1, double DART_Y1, double DART_X2, double DART_Y2, std::int32_t NS, tsu::StationCoords& XY_);

}  // namespace MFUNC

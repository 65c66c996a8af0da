#pragma once
// Model functions and numerical toolbox (module MFUNC): wave speed, initial surfaces, synthetic depth.
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

using tsu::Field2D;

// Wave speed sqrt(9.81 * depth) in water, 0 on land and where the depth is not a number.
void VELOCITYC(std::int32_t NX, std::int32_t NY, const Field2D& BATH_, Field2D& C_);

// Model initial surface: ZMAX everywhere plus a raised lobe west of LX/2 and a lowered lobe east of
// it (one raised-cosine period each along x), shaped across y by a plateau with sine-tapered ends.
// Nodes at (i*LX/NX, j*LY/NY).
void FUNCINIT(double LX, double LY, std::int32_t NX, std::int32_t NY, double ZMAX, double AMP_UP, double AMP_DOWN,
              double WIDTH_UP, double WIDTH_DOWN, double Y_SOUTH, double Y_NORTH, double Y_TAPER, Field2D& Q0_);

// Synthetic depth: a linear slope from H1 to H2 along x with a sine ripple of amplitude 0.15.
void FUNBATH(double LX, double LY, std::int32_t NX, std::int32_t NY, double H1, double H2, Field2D& BATH_);

}  // namespace MFUNC

#pragma once
// Model functions and numerical toolbox (module MFUNC).
#include <cstdint>

#include "driver/Array.hpp"

namespace MFUNC {

using tsu::Field2D;

// Wave speed sqrt(9.81 * depth) in water, 0 on land and where the depth is not a number.
void VELOCITYC(std::int32_t NX, std::int32_t NY, const Field2D& BATH_, Field2D& C_);

// Synthetic depth: a linear slope from H1 to H2 along x with a sine ripple of amplitude 0.15.
void FUNBATH(double LX, double LY, std::int32_t NX, std::int32_t NY, double H1, double H2, Field2D& BATH_);

}  // namespace MFUNC

#pragma once
// Geographic scaling and interpolation (module MFUNC): great-circle distance, non-dimensional
// variables of a grid given by its geographic corners, bilinear interpolation.
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

using tsu::Field2D;

// Great-circle distance DIST (km) between two points given in degrees (haversine formula).
void LATLNGTOXY(double LAT1, double LNG1, double LAT2, double LNG2, double& DIST);

// Length scale, mean depth H0 over a sample of STARTC, their ratio, the half-extents LXN, LYN in
// units of the length scale, and the scaled fields ENDC = STARTC / H0, ENDQ = STARTQ / LSCALE.
void DIMVARXY(std::int32_t NX, std::int32_t NY, double LAT1, double LNG1, double LAT2, double LNG2,
              const Field2D& STARTC, const Field2D& STARTQ, double& LSCALE, double& RATIO, double& H0, double& LXN,
              double& LYN, Field2D& ENDC, Field2D& ENDQ);

// Bilinear interpolation at (X, Y) between the values at the corners (X1, Y1) .. (X2, Y2);
// extrapolates outside the rectangle.
double BILINTERPOL(double X1, double Y1, double X2, double Y2, double F11, double F21, double F12, double F22,
                   double X, double Y);

}  // namespace MFUNC

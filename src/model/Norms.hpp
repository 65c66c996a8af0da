#pragma once
// Discrete norms and scalar products of grid fields, station windows and station series (module
// MFUNC). The grid measures use overlapping three-point Simpson panels advanced by one node, first
// along x in every row, then along y over the row sums; NORM and NORMDIR keep those sums in single
// precision.
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

// Relative L2 difference of B_ against the reference A_: |A_ - B_| / |A_|.
float NORM(std::int32_t NX, std::int32_t NY, double DX, double DY, const tsu::Field2D& A_, const tsu::Field2D& B_);
// L2 difference |A_ - B_|.
float NORMDIR(std::int32_t NX, std::int32_t NY, double DX, double DY, const tsu::Field2D& A_, const tsu::Field2D& B_);
// Integral of QT_ - ZMAX minus integral of Q_ - ZMAX.
double NORMENERGY(std::int32_t NX, std::int32_t NY, double DX, double DY, double ZMAX, const tsu::Field2D& QT_,
                  const tsu::Field2D& Q_);
// Plain sum of squares of every window value of every level and station.
double NORMQUAD(std::int32_t MX, std::int32_t MY, std::int32_t NT, std::int32_t NS, const tsu::StationWindows& A_);
// Sum over stations of the time L2 norms of A_ - FM_ (composite Simpson rule, step 2).
double NORME(std::int32_t NT, std::int32_t NS, double TAU, const tsu::StationSeries& A_, const tsu::StationSeries& FM_);
// Plain sum of A_ * B_ over all nodes, i outer, j inner.
double SCALARAB(std::int32_t NX, std::int32_t NY, const tsu::Field2D& A_, const tsu::Field2D& B_);

}  // namespace MFUNC

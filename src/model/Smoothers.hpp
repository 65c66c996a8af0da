#pragma once
// Mean smoothers of a whole grid field (module MFUNC): a separable filter, x pass then y pass,
// that leaves a border strip of the field untouched.
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

// 5-point mean along x, then along y (a 5 by 5 box mean); the border of 2 nodes keeps its values.
void SMOOTHSREDNIY(std::int32_t NX, std::int32_t NY, tsu::Field2D& ARRIN);

// 11-point weighted filter (weights summing to 1.001) along x, then along y; border of 5 nodes.
void SMOOTHARR(std::int32_t NX, std::int32_t NY, tsu::Field2D& ARRIN);

}  // namespace MFUNC

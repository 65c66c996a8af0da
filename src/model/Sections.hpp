#pragma once
// Grid sections (module MFUNC): one row or one column of a field copied into a profile.
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

// Q1D_(i) = Q_(i, J), i = 0..NX.
void SOLQ_1DX(std::int32_t NX, std::int32_t NY, const tsu::Field2D& Q_, std::int32_t J, tsu::Profile1D& Q1D_);
// Q1D_(j) = Q_(I, j), j = 0..NY.
void SOLQ_1DY(std::int32_t NX, std::int32_t NY, const tsu::Field2D& Q_, std::int32_t I, tsu::Profile1D& Q1D_);

// The x range of the middle-row sections over a domain of length LEN, from the widths of the initial
// approximation's lobes: one formula for the run, the reconstruction and the check before the run.
struct SectionRange {
  double XA, XB;
};
inline SectionRange sectionRange(double len, double widthUp, double widthDown) {
  return {len * 0.5 - 1.5 * widthUp, (len * 0.5 + widthDown) + 0.5 * widthUp};
}

}  // namespace MFUNC

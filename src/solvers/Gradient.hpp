#pragma once
// Gradient of the misfit functional from a conjugate solution (module MFUNC).
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

// Work arrays of GETGRADJ. A caller that takes many gradients on one grid keeps one alive across
// calls; the arrays are resized only when the grid changes. Nothing carries from one call to the next.
struct GradientWork {
  tsu::Field2D CQUAD_{"CQUAD_"};
  tsu::Profile1D TY{"TY"};  // face terms of one row
  void prepare(std::int32_t NX, std::int32_t NY);
};

// JJ_ = the time difference of PSI_ between levels 2 and 1 over TAU, less half a time step times the
// scheme's difference operator on level 1 at interior nodes. Level 0 and NT are not read. Without W
// the call allocates its own work arrays.
void GETGRADJ(double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY, std::int32_t NT,
              const tsu::Field2D& C_, const tsu::AdjointField& PSI_, tsu::Field2D& JJ_, GradientWork& W);
void GETGRADJ(double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY, std::int32_t NT,
              const tsu::Field2D& C_, const tsu::AdjointField& PSI_, tsu::Field2D& JJ_);

}  // namespace MFUNC

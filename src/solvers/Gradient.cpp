/*
 * Computes JJ_ from the conjugate solution PSI_. It first checks every array's bounds and puts the
 * squared speed into the reusable GradientWork. Boundary nodes then get the plain time difference
 * of levels 2 and 1. Interior rows go through the scheme's shared operator, with half a time step
 * of AX + AY subtracted. The overload without a workspace builds a fresh one on each call.
 */
#include "solvers/Gradient.hpp"

#include <cstddef>

#include "solvers/Scheme.hpp"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace MFUNC {

void GradientWork::prepare(std::int32_t NX, std::int32_t NY) {
  // Only upper bounds are compared, because these arrays are always allocated from 0; a new NX or
  // NY reallocates, while the same grid reuses the arrays as they are.
  if (!CQUAD_.allocated() || CQUAD_.ubound(0) != NX || CQUAD_.ubound(1) != NY)
    CQUAD_.allocate(tsu::Bounds{0, NX}, tsu::Bounds{0, NY});
  if (!TY.allocated() || TY.ubound(0) != NX) TY.allocate(tsu::Bounds{0, NX});
}

void GETGRADJ(double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY, std::int32_t /*NT*/,
              const tsu::Field2D& C_, const tsu::AdjointField& PSI_, tsu::Field2D& JJ_, GradientWork& W) {
  namespace scheme = MDAIP::scheme;
  const tsu::Bounds bx{0, NX}, by{0, NY};
  scheme::requireShape("GETGRADJ", C_, {bx, by});
  scheme::requireShape("GETGRADJ", PSI_, {bx, by, {0, 2}});
  scheme::requireShape("GETGRADJ", JJ_, {bx, by});
  // The shape checks pass over empty shapes, so a negative size gets this far and returns with
  // nothing written.
  if (NX < 0 || NY < 0) return;
  const std::ptrdiff_t ld = std::ptrdiff_t(NX) + 1;
  W.prepare(NX, NY);
  double* CQUAD_ = W.CQUAD_.data();
  scheme::squaredSpeed(NX, NY, C_.data(), ld, CQUAD_, ld);
  const scheme::Steps s = scheme::steps(NX, NY, DX, DY, TAU, ld);
  const double* P = PSI_.data() + PSI_.offset(0, 0, 1);
  const double* P2 = PSI_.data() + PSI_.offset(0, 0, 2);
  double* J = JJ_.data();

  // Edges carry only the time difference (the corners get the same value from either pass).
  auto edge = [&](std::ptrdiff_t o) { J[o] = (P2[o] - P[o]) / TAU; };
  for (std::int32_t i = 0; i <= NX; ++i) {
    edge(i);
    edge(ld * NY + i);
  }
  for (std::int32_t j = 0; j <= NY; ++j) {
    edge(ld * j);
    edge(ld * j + NX);
  }
  const double halfTau = 0.5 * TAU;
  scheme::forInteriorRows(s, CQUAD_, P, W.TY.data(), [&](std::ptrdiff_t o, std::int32_t i, auto p, auto L) {
    if constexpr (sizeof(p) == sizeof(double))
      J[o + i] = (P2[o + i] - p) / TAU - halfTau * L;
    else
      scheme::store(J + o + i, (scheme::load(P2 + o + i) - p) / TAU - halfTau * L);
  });
}

void GETGRADJ(double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY, std::int32_t NT,
              const tsu::Field2D& C_, const tsu::AdjointField& PSI_, tsu::Field2D& JJ_) {
  GradientWork W;
  GETGRADJ(DX, DY, TAU, NX, NY, NT, C_, PSI_, JJ_, W);
}

}  // namespace MFUNC

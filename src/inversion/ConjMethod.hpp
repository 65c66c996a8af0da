#pragma once
// The conjugate gradient reconstruction of the initial surface (module MGRADMETHOD).
#include <cstdint>

#include "base/Array.hpp"
#include "base/MDCMN.hpp"
#include "model/Filters.hpp"

namespace MGRADMETHOD {

using tsu::Field2D;
using tsu::Profile1D;
using tsu::StationCoords;
using tsu::StationSeries;
using tsu::StationWindows;

// Fletcher-Reeves conjugate gradients on the iterate Q_ for MAXITER updates, fitting the data kind of the
// last set flag in the order DART_FLAG, DIRICHLET_FLAG, COMMON_FLAG (a flag is set when it equals 1):
// the station records FEXACT_, the final-time field G.F_EXACT_DIRICHLET inside the rectangle X1..X2 by
// Y1..Y2, or both. Every update after the first is smoothed along rows, along the columns inside the exact
// source's x-range (G.LX, G.SRC_WIDTH_UP, G.SRC_WIDTH_DOWN) and by SMOOTHSREDNIY; the first by
// SMOOTHSREDNIY alone. Writes the histories "NormQ_*.dat" (per set flag), "NormE_*.dat", "NormEnergy.dat",
// the middle-row sections "Model_InitSurf_1D_n=3/5/7.dat" after iterations 2, 5 and 7, and two console
// records per update. ETA_, ETAT_DIRICHLET and FREAL_ are work fields. The F_EXACT_DIRICHLET argument is
// not read (G's is). With no flag set the measures of the initial approximation are written and Q_ is
// kept. The iteration stops before an update, at the iterate reached and with the records written so far,
// when D or <JJ0_, JJ0_> is 0 (" Zero denominator: the iteration stops") or when D, the step's numerator,
// ALPHA, BETA or either inner product behind BETA is not finite (" Non-finite step: the iteration stops").
void CONJMETHOD(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, std::int32_t DART_FLAG,
                std::int32_t DIRICHLET_FLAG, std::int32_t COMMON_FLAG, const StationCoords& XY_,
                const StationSeries& FEXACT_, double X1, double Y1, double X2, double Y2,
                const Field2D& F_EXACT_DIRICHLET, double RWIN, std::int32_t MX, std::int32_t MY,
                StationWindows& ETA_, Field2D& ETAT_DIRICHLET, StationSeries& FREAL_, std::int32_t MAXITER,
                const Field2D& Q_EXACT, double APP_WIDTH_UP, double APP_WIDTH_DOWN, Field2D& Q_);

// The smoothing of an iterate after its update (iterations 2 and later): every row by WINDOWSMOOTHX of
// order 40 east of 0.5 * LXC + APP_WIDTH_DOWN, then every column strictly inside the exact source's
// x-range by SMOOTHUPCURVE, then SMOOTHSREDNIY. QH, Q1DX, Q1DXS, Q1DY, Q1DYS and `work` are work arrays
// of the caller (QH a field, the others 0..NX and 0..NY).
struct SmoothingWork {
  Field2D QH{"QH"};
  Profile1D Q1DX{"Q1DX"}, Q1DXS{"Q1DXS"}, Q1DY{"Q1DY"}, Q1DYS{"Q1DYS"};
  MFUNC::FilterWork rows, columns;
  void allocate(std::int32_t NX, std::int32_t NY);
};
void smoothIterate(const MDCMN::Shared& G, double DX, std::int32_t NX, std::int32_t NY, double ZMAX, double LXC,
                   double APP_WIDTH_UP, double APP_WIDTH_DOWN, Field2D& Q_, SmoothingWork& W);

}  // namespace MGRADMETHOD

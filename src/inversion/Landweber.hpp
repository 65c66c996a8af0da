#pragma once
// Landweber iterations of module MGRADMETHOD: fixed-step gradient descent on the station records
// alone (LANDITER) and on the station records and the final-time field together (LANDITERCOMBINED).
// Both run exactly MAXITER updates with the step MU; there is no other stopping rule and no guard
// against divergence. They write their histories in the working directory and one console line per
// iteration. The iterates are not smoothed between updates. The solvers they call read XMIN and YMIN
// from the run's shared data G.
#include <cstdint>

#include "base/Array.hpp"
#include "base/MDCMN.hpp"

namespace MGRADMETHOD {

using tsu::Field2D;
using tsu::StationCoords;
using tsu::StationSeries;
using tsu::StationWindows;

// The station misfit functional of one iterate: for every station the composite Simpson sum, step TAU,
// of (FREAL_ - FEXACT_)^2 over its window, the samples that differ from ZMAX plus one marker sample on
// each side, clamped to the record 0..NT. When the window spans an odd number of intervals its last
// sample is left out of the sum. A station without a sample different from ZMAX adds nothing.
// F_HELP (0:NT, 1:NS) receives the squared differences inside each window.
double FUNCJ(std::int32_t NT, std::int32_t NS, double TAU, double ZMAX, const StationSeries& FREAL_,
             const StationSeries& FEXACT_, StationSeries& F_HELP);

// Landweber iteration on the station records FEXACT_. Iterate k+1 = iterate k - MU * gradient of the
// station misfit at iterate k, starting from Q_ (which holds the last iterate on return). Writes
// "Model_FuncJ.dat" (k, FUNCJ of iterate k-1), "NormQ.dat" (k, relative error of iterate k against
// Q_EXACT) and "NormE.dat" (k, NORME of iterate k). On return FREAL_ and ETAT_DIRICHLET hold the
// direct solution of iterate MAXITER-1 and ETA_ the residual windows of the last conjugate problem.
// UNUSED is not read. MAXITER below 0 is refused (status 1) before any file is touched, and so, when
// MAXITER is above 0, are sizes the solvers cannot take (MDAIP::requireSolverSizes and requireSolverArrays).
void LANDITER(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
              std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationCoords& XY_,
              const StationSeries& FEXACT_, double RWIN, std::int32_t MX, std::int32_t MY, StationWindows& ETA_,
              double X1, double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, StationSeries& FREAL_,
              double MU, std::int32_t MAXITER, std::int32_t UNUSED, const Field2D& Q_EXACT, Field2D& Q_);

// Landweber iteration on both data kinds with the gradient W * JJ1_ + (1 - W) * JJ2_ (station part JJ1_,
// final-time part JJ2_ over the rectangle X1..X2 by Y1..Y2). Each iteration also records the relative
// errors of the one-step variants along JJ1_ alone ("NormQ_DART.dat", double, record 0 = the given Q_)
// and along JJ2_ alone ("NormQ_Dirichlet.dat", single precision), beside that of the new iterate
// ("NormQ_Common.dat", single precision); the variants are not carried on. The misfits E1 (NORME),
// E2REL (NORM of ETAT_DIRICHLET against F_EXACT_DIRICHLET) and EW = W * E1 + (1 - W) * E2REL of iterate
// k go to "NormE_DART.dat", "NormE_Dirichlet.dat" and "NormE_Common.dat". "Model_FuncJ.dat" is created
// and left without records. MAXITER and the solvers' limits are refused as for LANDITER.
void LANDITERCOMBINED(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                      std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationCoords& XY_,
                      const StationSeries& FEXACT_, double X1, double Y1, double X2, double Y2,
                      const Field2D& F_EXACT_DIRICHLET, double RWIN, std::int32_t MX, std::int32_t MY,
                      StationWindows& ETA_, Field2D& ETAT_DIRICHLET, StationSeries& FREAL_, double MU,
                      std::int32_t MAXITER, double W, const Field2D& Q_EXACT, Field2D& Q_);

}  // namespace MGRADMETHOD

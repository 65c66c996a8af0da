#pragma once
// Solver studies of module MDAIP: the numerical error of the direct problem against a Fourier-Bessel
// series, and the singular values of the Bessel-series operator. No run calls them.
#include <cstdint>

#include "base/Array.hpp"
#include "base/MDCMN.hpp"

namespace MDAIP {

using tsu::Field2D;
using tsu::StationCoords;

// Propagates the radial test source with SOLVEDIRPR and compares each station's series with the exact
// series of the disc of radius half the domain diagonal (wave speed 1). Writes "Q_model_NoiseLev.dat",
// "Q_model_NoiseLevR.dat", "A_m.dat" and "Eta_exact_t.dat", one console line per station and the
// summed error; NOISE is the sum of the stations' relative errors. XMIN and YMIN come from G.
// Sizes that would read outside an array stop the run before any file is opened.
void COMPNOISELEVEL(const MDCMN::Shared& G, double LX, double LY, double DX, double DY, double TAU, std::int32_t NX,
                    std::int32_t NY, std::int32_t NT, std::int32_t NS, double RWIN, const Field2D& C_, double ZMAX,
                    double X1, double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, double AMP, double R0,
                    const StationCoords& XY_, std::int32_t MX, std::int32_t MY, std::int32_t NMODES, double& NOISE);

// Singular values of the map from a radial profile at NR + 1 radii to the surface at T = NT * TAU
// through NMODES Bessel modes, written to "Sing_val_DirPr.dat"; prints the largest, the smallest and
// their ratio. SA_ arrives unallocated and leaves unallocated; G.INFO gets the decomposition's status.
// Sizes that would index outside an array stop the call before the file is opened.
void SVDDIRPR_R(MDCMN::Shared& G, double R, std::int32_t NR, std::int32_t NMODES, double TAU, std::int32_t NT,
                tsu::Array<double, 1>& SA_);

}  // namespace MDAIP

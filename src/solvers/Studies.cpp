/*
 * Runs two studies of a radial test source. COMPNOISELEVEL checks every size first, then opens its
 * four output files, builds the source on the grid and along a radius, propagates it with
 * SOLVEDIRPR, expands the radial profile in J0 modes and compares that modal series with the
 * solver's windows at each station. The helpers share one NoiseLevelFiles object, and their order
 * matters: the coefficients need Q_R from the source step, and the comparison needs MU_M, A_M and
 * the ETA_ filled by the solve. SVDDIRPR_R samples the modes at NR + 1 radii, multiplies two
 * matrices built from them and writes the product's singular values.
 */
#include "solvers/Studies.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/FatalError.hpp"
#include "base/Lapack.hpp"
#include "base/Records.hpp"
#include "io/IndexValueFile.hpp"
#include "model/TestSource.hpp"
#include "solvers/DaIP.hpp"

namespace MDAIP {

using tsu::Bounds;

namespace {

// Prefixes the procedure name to the message. Being noreturn, each check that calls it can let the
// code after it assume the bad value never got through.
[[noreturn]] void refuse(const char* proc, const std::string& what) { tsu::refuseSettings(std::string(proc) + ": " + what); }

std::string num(std::int64_t v) { return std::to_string(v); }

// Everything the study indexes must lie inside its arrays; checked before any file is opened. Gives NR.
std::int32_t checkNoiseLevelSizes(const MDCMN::Shared& G, double DX, double DY, std::int32_t NX, std::int32_t NY,
                                  std::int32_t NT, std::int32_t NS, const Field2D& C_, const Field2D& ETAT_DIRICHLET,
                                  const StationCoords& XY_, std::int32_t MX, std::int32_t MY, std::int32_t NMODES) {
  const char* P = "COMPNOISELEVEL";
  requireSolverSizes(P, NX, NY, NT);
  if (NMODES < 0) refuse(P, "NMODES = " + num(NMODES) + "; the number of modes cannot be negative");
  if (NS < 0) refuse(P, "NS = " + num(NS) + "; the number of stations cannot be negative");
  // The sum is formed in 64 bits so it cannot wrap before the check. For example, NX = NY = 40000
  // gives 3.2e9, which is above the 32-bit maximum and is refused.
  const std::int64_t sq = std::int64_t(NX) * NX + std::int64_t(NY) * NY;
  if (sq > std::numeric_limits<std::int32_t>::max())
    refuse(P, "NX*NX + NY*NY = " + num(sq) + " does not fit a 32-bit integer");
  // NR is half the grid diagonal in cells, truncated. For NX = 30 and NY = 40: sq = 2500, sqrt =
  // 50, NR = 25.
  const auto NR = static_cast<std::int32_t>(0.5 * std::sqrt(static_cast<double>(static_cast<std::int32_t>(sq))));
  // Small grids reach zero here: NX = 1, NY = 0 gives int(0.5) = 0. The caller divides R by NR, so
  // NR = 0 must stop the run.
  if (NR < 1) refuse(P, "NR = int(0.5*sqrt(NX*NX + NY*NY)) = " + num(NR) + "; the radius needs NR >= 1");
  requireSolverArrays(P, G, DX, DY, NX, NY, NT, NS, MX, MY, XY_, {&C_, &ETAT_DIRICHLET}, {}, nullptr);
  return NR;
}

// The four files of the study, opened together in this order and closed together.
struct NoiseLevelFiles {
  tsu::rec::Writer grid, radial, series;
  MGRADMETHOD::IndexValueFile coeffs;
  // The files exist as soon as the object does. COMPNOISELEVEL builds it only after
  // checkNoiseLevelSizes, so a refused size leaves no files behind.
  NoiseLevelFiles() {
    grid.openOrStop("Q_model_NoiseLev.dat");
    radial.openOrStop("Q_model_NoiseLevR.dat");
    coeffs.open("A_m.dat");
    series.openOrStop("Eta_exact_t.dat");
  }
  // Closing is an explicit call, made by COMPNOISELEVEL after the comparison has written its last
  // series line.
  void close() {
    grid.close();
    radial.close();
    coeffs.close();
    series.close();
  }
};

// The radial test source in the middle of the domain: on the grid into Q_ and along a radius, NR + 1
// radii DR apart, into Q_R, each written as it is made.
void makeTestSource(const MDCMN::Shared& G, double LX, double LY, double DX, double DY, std::int32_t NX,
                    std::int32_t NY, double ZMAX, double AMP, double R0, std::int32_t NR, double DR, Field2D& Q_,
                    tsu::Array<double, 1>& Q_R, NoiseLevelFiles& files) {
  // Both loops include their ends, so NX + 1 by NY + 1 nodes fill Q_, whose bounds are 0..NX and
  // 0..NY.
  for (std::int32_t i = 0; i <= NX; ++i) {
    const double x = G.XMIN + i * DX;
    for (std::int32_t j = 0; j <= NY; ++j) {
      const double y = G.YMIN + j * DY;
      Q_(i, j) = MFUNC::MODELINITSURF_NOISELEVXY(LX, LY, ZMAX, AMP, R0, x, y);
      files.grid.list({x, y, Q_(i, j)});
    }
    // The empty list after each x column ends a block of NY + 1 lines in the grid file.
    files.grid.list({});
  }
  // Radii run from 0 to NR * DR, which equals R, so the profile reaches the edge of the disc.
  for (std::int32_t l = 0; l <= NR; ++l) {
    const double r = l * DR;
    Q_R(l) = MFUNC::MODELINITSURF_NOISELEVR(ZMAX, AMP, R0, r);
    files.radial.list({r, Q_R(l)});
  }
}

// Fourier-Bessel coefficients A_M of the radial source on the disc of radius R, with the roots MU_M:
// composite Simpson over the radius (for odd NR the last interval is left out).
void fourierBessel(std::int32_t NMODES, std::int32_t NR, double DR, double R, const tsu::Array<double, 1>& Q_R,
                   tsu::Array<double, 1>& MU_M, tsu::Array<double, 1>& A_M, NoiseLevelFiles& files) {
  for (std::int32_t m = 1; m <= NMODES; ++m) {
    // Mode m takes root index m - 1, so mode 1 uses index 0.
    const double mu = MU_M(m) = MFUNC::GETROOTJ0(m - 1);
    double S = 0;
    // Each pass covers two intervals with weights 1, 4, 1 on Q(r) J0(mu r / R) r, the integrand of
    // the polar integral. With NR = 4, l = 1 and 3 cover all four intervals; with NR = 5, the
    // interval from 4 DR to 5 DR gets no pass.
    for (std::int32_t l = 1; l <= NR - 1; l += 2) {
      const double ra = (l - 1) * DR, rb = l * DR, rc = (l + 1) * DR;
      S = S + (((Q_R(l - 1) * j0((mu * ra) / R)) * ra + ((4.0 * Q_R(l)) * j0((mu * rb) / R)) * rb) +
               (Q_R(l + 1) * j0((mu * rc) / R)) * rc);
    }
    // Dividing by R^2 J1(mu)^2 / 2, the weighted norm of J0(mu r / R) on the disc, turns the
    // projection into the coefficient.
    A_M(m) = ((DR * S) / 3.0) / ((((0.5 * R) * R) * j1(mu)) * j1(mu));
    files.coeffs.put(m, A_M(m));
  }
}

// The exact series at every station against the grid solution in the middle of its window ETA_: one
// console line per station, the summed error last; NOISE sums the relative errors. Station 5's two
// series go to "Eta_exact_t.dat".
void compareAtStations(const MDCMN::Shared& G, double LX, double LY, double DX, double DY, double TAU,
                       std::int32_t NT, std::int32_t NS, const StationCoords& XY_, std::int32_t MX, std::int32_t MY,
                       std::int32_t NMODES, double R, const tsu::Array<double, 1>& MU_M,
                       const tsu::Array<double, 1>& A_M, const tsu::StationWindows& ETA_,
                       tsu::Array<double, 1>& ETA_EXACT_M, tsu::Array<double, 1>& J0_K, NoiseLevelFiles& files,
                       double& NOISE) {
  // The centre of each station's window: MX = 8 gives IX0 = 4.
  const std::int32_t IX0 = (MX + 1) / 2, IY0 = (MY + 1) / 2;
  double SUMERR = 0;
  NOISE = 0;
  tsu::rec::Writer& console = tsu::rec::Writer::console();
  for (std::int32_t k = 1; k <= NS; ++k) {
    // Truncation picks the grid node at or below the station. The distance RK is then measured
    // from (0.5 LX, 0.5 LY).
    const auto IX = static_cast<std::int32_t>((XY_(k, 1) - G.XMIN) / DX);
    const auto IY = static_cast<std::int32_t>((XY_(k, 2) - G.YMIN) / DY);
    const double dxc = (G.XMIN + IX * DX) - 0.5 * LX, dyc = (G.YMIN + IY * DY) - 0.5 * LY;
    const double RK = std::sqrt(dxc * dxc + dyc * dyc);
    // J0 of a mode at the station does not change with the level: the same doubles, evaluated once.
    for (std::int32_t m = 1; m <= NMODES; ++m) J0_K(m) = j0((MU_M(m) * RK) / R);
    for (std::int32_t n = 0; n <= NT; ++n) {
      const double t = n * TAU;
      double e = 0;
      for (std::int32_t m = 1; m <= NMODES; ++m) e = e + (J0_K(m) * A_M(m)) * std::cos((MU_M(m) * t) / R);
      ETA_EXACT_M(n) = e;
      // Only station 5 writes to the series file; with NS < 5 that file stays empty.
      if (k == 5) files.series.list({t, e, ETA_(IX0, IY0, n, k)});
    }
    double S1 = 0, S2 = 0;
    const auto err = [&](std::int32_t n) { return ETA_EXACT_M(n) - ETA_(IX0, IY0, n, k); };
    const auto ref = [&](std::int32_t n) { return std::fabs(ETA_EXACT_M(n)); };
    // Simpson's rule in time, with the same pairing as in fourierBessel: for odd NT the last step
    // is left out. S1 collects squared errors and S2 squared exact values, so ERR and REF are L2
    // norms over time.
    for (std::int32_t n = 1; n <= NT - 1; n += 2) {
      const double e0 = err(n - 1), e1 = err(n), e2 = err(n + 1);
      const double a0 = ref(n - 1), a1 = ref(n), a2 = ref(n + 1);
      S1 = ((S1 + e0 * e0) + 4.0 * (e1 * e1)) + e2 * e2;
      S2 = ((S2 + a0 * a0) + 4.0 * (a1 * a1)) + a2 * a2;
    }
    const double ERR = std::sqrt((TAU * S1) / 3.0);
    const double REF = std::sqrt((TAU * S2) / 3.0);
    console.list({k, ERR, REF});
    // With NMODES = 0 the exact series is zero, so REF is 0 and this ratio is not finite.
    NOISE = NOISE + ERR / REF;
    SUMERR = SUMERR + ERR;
  }
  // SUMERR adds absolute errors, while NOISE adds the relative ones.
  console.list({"NoiseLev1 =", SUMERR});
}

}  // namespace

void COMPNOISELEVEL(const MDCMN::Shared& G, double LX, double LY, double DX, double DY, double TAU, std::int32_t NX,
                    std::int32_t NY, std::int32_t NT, std::int32_t NS, double RWIN, const Field2D& C_, double ZMAX,
                    double X1, double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, double AMP, double R0,
                    const StationCoords& XY_, std::int32_t MX, std::int32_t MY, std::int32_t NMODES, double& NOISE) {
  const std::int32_t NR = checkNoiseLevelSizes(G, DX, DY, NX, NY, NT, NS, C_, ETAT_DIRICHLET, XY_, MX, MY, NMODES);
  // R is half the domain diagonal. For LX = 3 and LY = 4, R = 2.5, and with NR = 25 that gives DR
  // = 0.1.
  const double R = 0.5 * std::sqrt(LX * LX + LY * LY);
  const double DR = R / NR;

  Field2D Q_("Q_", Bounds{0, NX}, Bounds{0, NY});
  tsu::Array<double, 1> Q_R("Q_R", Bounds{0, NR});
  tsu::Array<double, 1> A_M("A_M", Bounds{1, NMODES});
  tsu::Array<double, 1> MU_M("MU_M", Bounds{1, NMODES});
  tsu::Array<double, 1> ETA_EXACT_M("ETA_EXACT_M", Bounds{0, NT});
  tsu::Array<double, 1> J0_K("J0_K", Bounds{1, NMODES});
  tsu::StationWindows ETA_("ETA_", Bounds{0, MX}, Bounds{0, MY}, Bounds{0, NT}, Bounds{1, NS});
  tsu::StationSeries FS_("FS_", Bounds{0, NT}, Bounds{1, NS});

  NoiseLevelFiles files;
  makeTestSource(G, LX, LY, DX, DY, NX, NY, ZMAX, AMP, R0, NR, DR, Q_, Q_R, files);
  SOLVEDIRPR(G, DX, DY, TAU, NX, NY, NT, NS, RWIN, C_, ZMAX, Q_, XY_, MX, MY, ETA_, X1, Y1, X2, Y2, ETAT_DIRICHLET,
             FS_);
  // Uses only Q_R from the source step, so it could run before the solve; the comparison after it
  // needs both results.
  fourierBessel(NMODES, NR, DR, R, Q_R, MU_M, A_M, files);
  compareAtStations(G, LX, LY, DX, DY, TAU, NT, NS, XY_, MX, MY, NMODES, R, MU_M, A_M, ETA_, ETA_EXACT_M, J0_K, files,
                    NOISE);
  files.close();
}

void SVDDIRPR_R(MDCMN::Shared& G, double R, std::int32_t NR, std::int32_t NMODES, double TAU, std::int32_t NT,
                tsu::Array<double, 1>& SA_) {
  const char* P = "SVDDIRPR_R";
  if (NR < 1) refuse(P, "NR = " + num(NR) + "; the radius needs NR >= 1");
  if (NMODES < 0) refuse(P, "NMODES = " + num(NMODES) + "; the number of modes cannot be negative");
  // The routine allocates SA_ itself and frees it before returning, so storage handed in is
  // refused rather than replaced.
  if (SA_.allocated()) refuse(P, "SA_ arrives allocated; it must be handed over without storage");
  const double DR = R / NR;
  SA_.allocate(Bounds{0, NR});
  // MATRA maps mode amplitudes to the surface at time T at each radius. MATRB maps a profile to
  // mode weights r J0, with neither Simpson weights nor normalisation. PRODUCT is square, with NR
  // + 1 rows.
  tsu::Array<double, 2> MATRA("MATRA", Bounds{0, NR}, Bounds{1, NMODES});
  tsu::Array<double, 2> MATRB("MATRB", Bounds{1, NMODES}, Bounds{0, NR});
  tsu::Array<double, 2> PRODUCT("PRODUCT", Bounds{0, NR}, Bounds{0, NR});
  tsu::Array<double, 1> MU("MU", Bounds{1, NMODES});

  MGRADMETHOD::IndexValueFile out;
  out.open("Sing_val_DirPr.dat");
  const double T = NT * TAU;
  // mu_m depends on m alone: found once per mode.
  for (std::int32_t m = 1; m <= NMODES; ++m) MU(m) = MFUNC::GETROOTJ0(m - 1);
  for (std::int32_t l = 0; l <= NR; ++l) {
    const double r = l * DR;
    for (std::int32_t m = 1; m <= NMODES; ++m) {
      const double mu = MU(m);
      const double jl = j0((mu * r) / R);
      MATRA(l, m) = jl * std::cos((mu * T) / R);
      MATRB(m, l) = r * jl;
    }
  }
  tsu::lapack::GEMM('N', 'N', 1.0, MATRA, MATRB, 0.0, PRODUCT);
  // Only the values are used: the right vectors are not computed.
  std::vector<double> WORK;
  // The status goes to G.INFO without being checked here. If the matrix has a non-finite entry,
  // the wrapper returns -4 and leaves S as NaN.
  G.INFO = tsu::lapack::GESVD_VALUES(PRODUCT, SA_, WORK);

  for (std::int32_t l = 0; l <= NR; ++l) out.put(l, SA_(l));
  // A full scan, so no ordering of SA_ is assumed. NaN values fail both comparisons and are
  // skipped. A smallest value of zero makes the printed ratio infinite.
  double largest = -HUGE_VAL, smallest = HUGE_VAL;
  for (std::int32_t l = 0; l <= NR; ++l) {
    if (SA_(l) > largest) largest = SA_(l);
    if (SA_(l) < smallest) smallest = SA_(l);
  }
  tsu::rec::Writer::console().list({largest, smallest, largest / smallest});
  out.close();
  SA_.deallocate();
}

}  // namespace MDAIP

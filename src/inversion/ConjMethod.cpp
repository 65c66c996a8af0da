#include "inversion/ConjMethod.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "base/FatalError.hpp"
#include "base/Records.hpp"
#include "io/IndexValueFile.hpp"
#include "io/RecordGNU.hpp"
#include "model/Norms.hpp"
#include "model/Sections.hpp"
#include "model/Smoothers.hpp"
#include "solvers/DaIP.hpp"
#include "solvers/Gradient.hpp"

namespace MGRADMETHOD {

using tsu::AdjointField;
using tsu::Bounds;

namespace {

enum class Kind { None, Station, FinalTime, Combined };

// The kind of the last set flag in the order DART, DIRICHLET, COMMON.
Kind kindInForce(std::int32_t DART_FLAG, std::int32_t DIRICHLET_FLAG, std::int32_t COMMON_FLAG) {
  Kind k = Kind::None;
  if (DART_FLAG == 1) k = Kind::Station;
  if (DIRICHLET_FLAG == 1) k = Kind::FinalTime;
  if (COMMON_FLAG == 1) k = Kind::Combined;
  return k;
}

std::ptrdiff_t nodes(const Field2D& a) { return a.size(); }

bool allFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The console records of an iteration that stops before MAXITER updates: the quotient of a step or of
// BETA cannot be formed, and the iterate reached is kept.
const char* const kZeroDenominator = "Zero denominator: the iteration stops";
const char* const kNonFinite = "Non-finite step: the iteration stops";

}  // namespace

void SmoothingWork::allocate(std::int32_t NX, std::int32_t NY) {
  QH.allocate(Bounds{0, NX}, Bounds{0, NY});
  Q1DX.allocate(Bounds{0, NX});
  Q1DXS.allocate(Bounds{0, NX});
  Q1DY.allocate(Bounds{0, NY});
  Q1DYS.allocate(Bounds{0, NY});
  rows.prepare(NX, 40);
  columns.prepare(NY, -1);
}

void smoothIterate(const MDCMN::Shared& G, double DX, std::int32_t NX, std::int32_t NY, double ZMAX, double LXC,
                   double APP_WIDTH_UP, double APP_WIDTH_DOWN, Field2D& Q_, SmoothingWork& W) {
  std::copy(Q_.data(), Q_.data() + nodes(Q_), W.QH.data());
  for (std::int32_t j = 0; j <= NY; ++j) {
    MFUNC::SOLQ_1DX(NX, NY, W.QH, j, W.Q1DX);
    MFUNC::WINDOWSMOOTHX(G.XMIN, LXC, APP_WIDTH_UP, APP_WIDTH_DOWN, DX, NX, W.Q1DX, 40, ZMAX, W.Q1DXS, W.rows);
    for (std::int32_t i = 0; i <= NX; ++i) Q_(i, j) = W.Q1DXS(i);
  }

  std::copy(Q_.data(), Q_.data() + nodes(Q_), W.QH.data());
  const double west = 0.5 * G.LX - G.SRC_WIDTH_UP;
  const double east = 0.5 * G.LX + G.SRC_WIDTH_DOWN;
  for (std::int32_t i = 0; i <= NX; ++i) {
    const double x = G.XMIN + static_cast<double>(i) * DX;
    if (!(west < x && x < east)) continue;
    MFUNC::SOLQ_1DY(NX, NY, W.QH, i, W.Q1DY);
    MFUNC::SMOOTHUPCURVE(G.XMIN, G.LY, G.SRC_Y_SOUTH, G.SRC_Y_NORTH, G.DY, G.NY, W.Q1DY, ZMAX, W.Q1DYS, W.columns);
    for (std::int32_t j = 0; j <= NY; ++j) Q_(i, j) = W.Q1DYS(j);
  }

  MFUNC::SMOOTHSREDNIY(NX, NY, Q_);
}

void CONJMETHOD(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, std::int32_t DART_FLAG,
                std::int32_t DIRICHLET_FLAG, std::int32_t COMMON_FLAG, const StationCoords& XY_,
                const StationSeries& FEXACT_, double X1, double Y1, double X2, double Y2,
                const Field2D& /*F_EXACT_DIRICHLET*/, double RWIN, std::int32_t MX, std::int32_t MY,
                StationWindows& ETA_, Field2D& ETAT_DIRICHLET, StationSeries& FREAL_, std::int32_t MAXITER,
                const Field2D& Q_EXACT, double APP_WIDTH_UP, double APP_WIDTH_DOWN, Field2D& Q_) {
  if (MAXITER < 1)
    tsu::refuseSettings("MAXITER = " + std::to_string(MAXITER) +
                        " in Input.ini; the conjugate gradient method needs at least 1 iteration");
  tsu::rec::Writer& con = tsu::rec::Writer::console();
  const Kind kind = kindInForce(DART_FLAG, DIRICHLET_FLAG, COMMON_FLAG);
  const Field2D& F_EXACT_DIRICHLET = G.F_EXACT_DIRICHLET;

  // ---- Work arrays, once for the whole call
  const double LXC = DX * static_cast<double>(NX);
  const Bounds bx{0, NX}, by{0, NY};
  AdjointField PSI("PSI", bx, by, Bounds{0, 2});
  Field2D JJ1_("JJ1_", bx, by), JJ2_("JJ2_", bx, by), JJ_("JJ_", bx, by), JJ0_("JJ0_", bx, by);
  Field2D P0_("P0_", bx, by), P_("P_", bx, by);
  Profile1D NORMQ("NORMQ", Bounds{0, MAXITER});
  SmoothingWork SW;
  SW.allocate(NX, NY);
  MDAIP::Workspace WS;
  MFUNC::GradientWork GW;
  const std::ptrdiff_t n = nodes(Q_);

  // ---- History files
  IndexValueFile f212, f213, f214, f215, f216, f217, f218;
  f213.open("NormE_DART.dat");
  f215.open("NormE_Dirichlet.dat");
  f217.open("NormE_Common.dat");
  f218.open("NormEnergy.dat");
  struct NormQFile {
    std::int32_t flag;
    IndexValueFile& file;
    const char* name;
  };
  const NormQFile normQFiles[] = {{DART_FLAG, f212, "NormQ_DART.dat"},
                                  {DIRICHLET_FLAG, f214, "NormQ_Dirichlet.dat"},
                                  {COMMON_FLAG, f216, "NormQ_Common.dat"}};

  // ---- Helpers of the stages

  auto direct = [&](const Field2D& S) {
    MDAIP::SOLVEDIRPR(G, DX, DY, TAU, NX, NY, NT, NS, RWIN, C_, ZMAX, S, XY_, MX, MY, ETA_, X1, Y1, X2, Y2,
                      ETAT_DIRICHLET, FREAL_, WS);
  };
  // Error of iterate m: NormQ of every set flag, then the energy.
  auto measureIterate = [&](std::int32_t m) {
    NORMQ(m) = static_cast<double>(MFUNC::NORM(NX, NY, DX, DY, Q_EXACT, Q_));
    for (const NormQFile& f : normQFiles)
      if (f.flag == 1) f.file.put(m, NORMQ(m));
    f218.put(m, MFUNC::NORMENERGY(NX, NY, DX, DY, ZMAX, Q_EXACT, Q_));
  };
  // Misfits of iterate m, from the direct solution just made, whatever the flags.
  auto measureMisfits = [&](std::int32_t m) {
    const double E1 = MFUNC::NORME(NT, NS, TAU, FREAL_, FEXACT_);
    const double E2 = static_cast<double>(MFUNC::NORMDIR(NX, NY, DX, DY, F_EXACT_DIRICHLET, ETAT_DIRICHLET));
    f213.put(m, E1);
    f215.put(m, E2);
    f217.put(m, E1 + E2);
  };
  // Gradient of the kind in force into JJ_, right after the direct solve of the iterate. A single
  // kind's part goes straight to JJ_; the combined kind adds its two parts.
  Field2D& stationPart = kind == Kind::Combined ? JJ1_ : JJ_;
  Field2D& finalPart = kind == Kind::Combined ? JJ2_ : JJ_;
  auto gradient = [&]() {
    if (kind == Kind::Station || kind == Kind::Combined) {
      MDAIP::SOLVECONJPR(G, DX, DY, TAU, NX, NY, NT, NS, C_, ZMAX, FEXACT_, XY_, MX, MY, ETA_, PSI, WS);
      MFUNC::GETGRADJ(DX, DY, TAU, NX, NY, NT, C_, PSI, stationPart, GW);
    }
    if (kind == Kind::FinalTime || kind == Kind::Combined) {
      MDAIP::SOLVECONJPR4DIRICHLET(G, DX, DY, TAU, NX, NY, NT, C_, ZMAX, X1, Y1, X2, Y2, F_EXACT_DIRICHLET,
                                   ETAT_DIRICHLET, PSI, WS);
      MFUNC::GETGRADJ(DX, DY, TAU, NX, NY, NT, C_, PSI, finalPart, GW);
    }
    if (kind == Kind::Combined) {
      const double* j1 = JJ1_.data();
      const double* j2 = JJ2_.data();
      double* jj = JJ_.data();
      for (std::ptrdiff_t k = 0; k < n; ++k) jj[k] = j1[k] + j2[k];
    }
  };
  // Ends the iteration at the iterate reached, with the console record of the reason.
  auto stop = [&](const char* why) {
    con.list({why});
    return false;
  };
  // Step length along d from the direct solution for d: ALPHA = (0.5 * <JJ_, d>) / D; false when the
  // step cannot be made.
  auto stepLength = [&](const Field2D& d, double& ALPHA) {
    double* e = ETAT_DIRICHLET.data();
    for (std::ptrdiff_t k = 0; k < n; ++k)
      if (e[k] == ZMAX) e[k] = 0.0;
    double D = 0.0;
    if (kind == Kind::Station) D = MFUNC::NORMQUAD(MX, MY, NT, NS, ETA_);
    if (kind == Kind::FinalTime) D = MFUNC::SCALARAB(NX, NY, ETAT_DIRICHLET, ETAT_DIRICHLET);
    if (kind == Kind::Combined)
      D = MFUNC::NORMQUAD(MX, MY, NT, NS, ETA_) + MFUNC::SCALARAB(NX, NY, ETAT_DIRICHLET, ETAT_DIRICHLET);
    if (D == 0.0) return stop(kZeroDenominator);
    const double numerator = 0.5 * MFUNC::SCALARAB(NX, NY, JJ_, d);
    ALPHA = numerator / D;
    if (!allFinite({D, numerator, ALPHA})) return stop(kNonFinite);
    return true;
  };
  // Fletcher-Reeves: BETA = <JJ_, JJ_> / <JJ0_, JJ0_>, then P_ = JJ_ + BETA * P0_ and JJ0_ = JJ_ in one
  // pass; false when BETA cannot be formed.
  auto conjugateDirection = [&]() {
    const double den = MFUNC::SCALARAB(NX, NY, JJ0_, JJ0_);
    if (den == 0.0) return stop(kZeroDenominator);
    const double num = MFUNC::SCALARAB(NX, NY, JJ_, JJ_);
    const double BETA = num / den;
    if (!allFinite({den, num, BETA})) return stop(kNonFinite);
    const double* jj = JJ_.data();
    const double* p0 = P0_.data();
    double* p = P_.data();
    double* jj0 = JJ0_.data();
    for (std::ptrdiff_t m = 0; m < n; ++m) {
      p[m] = jj[m] + BETA * p0[m];
      jj0[m] = jj[m];
    }
    return true;
  };
  auto update = [&](const Field2D& d, double ALPHA) {
    double* q = Q_.data();
    const double* p = d.data();
    for (std::ptrdiff_t k = 0; k < n; ++k) q[k] = q[k] - ALPHA * p[k];
  };
  // The middle row of iterates 2, 5 and 7, each in a section file of its own.
  auto writeSection = [&](std::int32_t k) {
    const char* section = k == 2 ? "Model_InitSurf_1D_n=3.dat"
                          : k == 5 ? "Model_InitSurf_1D_n=5.dat"
                          : k == 7 ? "Model_InitSurf_1D_n=7.dat"
                                   : nullptr;
    if (!section) return;
    const std::int32_t unit = k == 2 ? 10 : k == 5 ? 11 : 12;
    MFUNC::SOLQ_1DX(NX, NY, Q_, NY / 2, SW.Q1DX);
    const MFUNC::SectionRange r = MFUNC::sectionRange(LXC, APP_WIDTH_UP, APP_WIDTH_DOWN);
    MGNU::RECORDGNU2D_Q1D(G, unit, section, 25, LXC, r.XA, r.XB, ZMAX, SW.Q1DX, NX);
  };

  // ---- Stages of a call

  // Measures of the initial approximation; the NormQ files open only now, after its direct solve.
  auto measureInitialApproximation = [&]() {
    direct(Q_);
    for (const NormQFile& f : normQFiles)
      if (f.flag == 1) f.file.open(f.name);
    measureIterate(0);
    measureMisfits(0);
  };
  // First update: along the gradient itself, smoothed by the mean filter alone.
  auto firstUpdate = [&]() {
    double ALPHA = 0.0;
    gradient();
    std::copy(JJ_.data(), JJ_.data() + n, P0_.data());
    std::copy(JJ_.data(), JJ_.data() + n, JJ0_.data());
    direct(P0_);
    if (!stepLength(P0_, ALPHA)) return false;
    con.list({ALPHA});
    update(P0_, ALPHA);
    MFUNC::SMOOTHSREDNIY(NX, NY, Q_);
    measureIterate(1);
    con.list({"Iteration = ", std::int32_t(1)});
    return true;
  };
  // Update k >= 2: the misfits of iterate k-1, its gradient, the conjugate direction, the step along
  // it, the whole smoothing, then the section and the measures of iterate k.
  auto laterUpdate = [&](std::int32_t k) {
    direct(Q_);
    measureMisfits(k - 1);
    gradient();
    if (!conjugateDirection()) return false;
    direct(P_);
    double ALPHA = 0.0;
    if (!stepLength(P_, ALPHA)) return false;
    con.list({ALPHA});
    update(P_, ALPHA);
    smoothIterate(G, DX, NX, NY, ZMAX, LXC, APP_WIDTH_UP, APP_WIDTH_DOWN, Q_, SW);
    writeSection(k);
    measureIterate(k);
    std::copy(P_.data(), P_.data() + n, P0_.data());
    con.list({"Iteration = ", k});
    return true;
  };

  // ---- The road of a call
  measureInitialApproximation();
  if (kind == Kind::None) {
    con.list({"No data kind selected: the initial approximation is kept"});
  } else if (firstUpdate()) {
    for (std::int32_t k = 2; k <= MAXITER; ++k)
      if (!laterUpdate(k)) break;
  }
  for (IndexValueFile* f : {&f218, &f212, &f213, &f214, &f215, &f216, &f217}) f->close();
}

}  // namespace MGRADMETHOD

/*
 * Runs the two Landweber loops and computes the Simpson station misfit they log. Each iteration
 * solves the direct problem for the current Q_, writes the misfits of that iterate, and solves the
 * conjugate problem into PSI. GETGRADJ turns PSI into a gradient, and descend steps Q_ by -MU
 * times it. One solver workspace and one gradient workspace serve every iteration. The arguments
 * are checked before any array or file is made, so a refused run leaves no history files behind.
 * The files are opened together before the loop and closed together after it.
 */
#include "inversion/Landweber.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/FatalError.hpp"
#include "base/Records.hpp"
#include "io/IndexValueFile.hpp"
#include "model/Norms.hpp"
#include "solvers/DaIP.hpp"
#include "solvers/Gradient.hpp"
#include "solvers/Scheme.hpp"

namespace MGRADMETHOD {

namespace {

using tsu::rec::Writer;

// NORMQ has elements 0..MAXITER; with a negative count there is nowhere to put the first error.
void requireCount(const char* proc, std::int32_t MAXITER) {
  // refuseSettings stops the run. MAXITER = 0 is accepted and writes only the error of the given
  // Q_ as record 0.
  if (MAXITER < 0)
    tsu::refuseSettings("MAXITER = " + std::to_string(MAXITER) + ": " + proc +
                        " needs a number of iterations of at least 0");
}

void iterationLine(std::int32_t k) { Writer::console().list({"Iteration = ", k}); }

// History files, opened in the order named and closed together.
template <std::size_t N>
struct Histories {
  IndexValueFile file[N];
  // Each caller indexes file[] with its own enum, so the order of the names must match the order
  // of that enum; a failed open stops the run.
  explicit Histories(const char* const (&names)[N]) {
    for (std::size_t u = 0; u < N; ++u) file[u].open(names[u]);
  }
  IndexValueFile& operator[](std::size_t u) { return file[u]; }
  void close() {
    for (IndexValueFile& f : file) f.close();
  }
};

// QNEW = Q_ - MU * JJ_ at every node, j outer, i inner; QNEW may be Q_ itself.
void descend(std::int32_t NX, std::int32_t NY, const Field2D& Q_, double MU, const Field2D& JJ_, Field2D& QNEW) {
  // Each node reads only its own Q_ value before writing to QNEW, which is why QNEW may be the
  // same field as Q_.
  for (std::int32_t j = 0; j <= NY; ++j)
    for (std::int32_t i = 0; i <= NX; ++i) QNEW(i, j) = Q_(i, j) - MU * JJ_(i, j);
}

}  // namespace

double FUNCJ(std::int32_t NT, std::int32_t NS, double TAU, double ZMAX, const StationSeries& FREAL_,
             const StationSeries& FEXACT_, StationSeries& F_HELP) {
  double funcj = 0.0;
  for (std::int32_t s = 1; s <= NS; ++s) {
    // v.first..v.last are the first and last samples of station s that differ from ZMAX.
    const MDAIP::scheme::Span v = MDAIP::scheme::recordSpan(FEXACT_, s, NT, ZMAX);
    if (v.empty()) continue;  // no signal in this record: it has no window
    // One marker sample on each side, but never outside the record.
    const std::int32_t na = std::max(v.first - 1, 0);
    const std::int32_t nb = std::min(v.last + 1, NT);
    for (std::int32_t n = na; n <= nb; ++n) {
      const double d = FREAL_(n, s) - FEXACT_(n, s);
      F_HELP(n, s) = d * d;
    }
    double S = 0.0;
    // Simpson panels of two intervals are taken from na. For example, with na = 2 and nb = 7 the
    // loop uses m = 3 and 5, covering samples 2..6, so sample 7 is left out. With na == nb the
    // loop does not run and the station adds 0.
    for (std::int32_t m = na + 1; m <= nb - 1; m += 2)
      S = S + ((F_HELP(m - 1, s) + 4.0 * F_HELP(m, s)) + F_HELP(m + 1, s));
    // Simpson weight h/3 with h = TAU.
    funcj = funcj + (TAU * S) / 3.0;
  }
  return funcj;
}

void LANDITER(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
              std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationCoords& XY_,
              const StationSeries& FEXACT_, double RWIN, std::int32_t MX, std::int32_t MY, StationWindows& ETA_,
              double X1, double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, StationSeries& FREAL_,
              double MU, std::int32_t MAXITER, std::int32_t /*UNUSED*/, const Field2D& Q_EXACT, Field2D& Q_) {
  // The check comes before NORMQ is sized, since its upper bound is MAXITER.
  requireCount("LANDITER", MAXITER);
  // Only an iteration calls the solvers.
  if (MAXITER > 0) {
    MDAIP::requireSolverSizes("LANDITER", NX, NY, NT);
    MDAIP::requireSolverArrays("LANDITER", G, DX, DY, NX, NY, NT, NS, MX, MY, XY_, {&C_, &Q_, &ETAT_DIRICHLET},
                               {&FREAL_, &FEXACT_}, &ETA_);
  }
  tsu::Array<double, 1> NORMQ("NORMQ", tsu::Bounds{0, MAXITER});
  tsu::AdjointField PSI("PSI", tsu::Bounds{0, NX}, tsu::Bounds{0, NY}, tsu::Bounds{0, 2});
  Field2D JJ_("JJ_", tsu::Bounds{0, NX}, tsu::Bounds{0, NY});
  StationSeries F_HELP("F_HELP", tsu::Bounds{0, NT}, tsu::Bounds{1, NS});
  MDAIP::Workspace work;  // sized by the first solve, then reused by every iteration
  MFUNC::GradientWork gradWork;

  enum { J_FILE, Q_FILE, E_FILE };
  // The files are opened only after the checks above have passed.
  Histories<3> H({"Model_FuncJ.dat", "NormQ.dat", "NormE.dat"});

  // Record 0 is the error of the starting iterate; NORM's result is widened so that the double
  // overload of put is used.
  NORMQ(0) = static_cast<double>(MFUNC::NORM(NX, NY, DX, DY, Q_EXACT, Q_));
  H[Q_FILE].put(std::int32_t(0), NORMQ(0));

  for (std::int32_t k = 1; k <= MAXITER; ++k) {
    MDAIP::SOLVEDIRPR(G, DX, DY, TAU, NX, NY, NT, NS, RWIN, C_, ZMAX, Q_, XY_, MX, MY, ETA_, X1, Y1, X2, Y2,
                      ETAT_DIRICHLET, FREAL_, work);
    // FREAL_ holds the direct solution of iterate k-1 (Q_ has not been updated yet), hence index
    // k-1. Model_FuncJ.dat stores the same iterate's misfit under index k.
    H[E_FILE].put(k - 1, MFUNC::NORME(NT, NS, TAU, FREAL_, FEXACT_));
    H[J_FILE].put(k, FUNCJ(NT, NS, TAU, ZMAX, FREAL_, FEXACT_, F_HELP));

    // The gradient is taken at the same iterate as the misfits above; Q_ changes only in descend
    // below.
    MDAIP::SOLVECONJPR(G, DX, DY, TAU, NX, NY, NT, NS, C_, ZMAX, FEXACT_, XY_, MX, MY, ETA_, PSI, work);
    MFUNC::GETGRADJ(DX, DY, TAU, NX, NY, NT, C_, PSI, JJ_, gradWork);
    // In place: Q_ becomes iterate k.
    descend(NX, NY, Q_, MU, JJ_, Q_);

    NORMQ(k) = static_cast<double>(MFUNC::NORM(NX, NY, DX, DY, Q_EXACT, Q_));
    H[Q_FILE].put(k, NORMQ(k));
    iterationLine(k);
  }

  H.close();
}

// Q_ is left holding the blended iterate. The two one-step variants are rebuilt from it in every
// iteration.
void LANDITERCOMBINED(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                      std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationCoords& XY_,
                      const StationSeries& FEXACT_, double X1, double Y1, double X2, double Y2,
                      const Field2D& F_EXACT_DIRICHLET, double RWIN, std::int32_t MX, std::int32_t MY,
                      StationWindows& ETA_, Field2D& ETAT_DIRICHLET, StationSeries& FREAL_, double MU,
                      std::int32_t MAXITER, double W, const Field2D& Q_EXACT, Field2D& Q_) {
  requireCount("LANDITERCOMBINED", MAXITER);
  // Only an iteration calls the solvers.
  if (MAXITER > 0) {
    MDAIP::requireSolverSizes("LANDITERCOMBINED", NX, NY, NT);
    MDAIP::requireSolverArrays("LANDITERCOMBINED", G, DX, DY, NX, NY, NT, NS, MX, MY, XY_,
                               {&C_, &Q_, &ETAT_DIRICHLET, &F_EXACT_DIRICHLET}, {&FREAL_, &FEXACT_}, &ETA_);
  }
  tsu::Array<double, 1> NORMQ("NORMQ", tsu::Bounds{0, MAXITER});
  tsu::AdjointField PSI("PSI", tsu::Bounds{0, NX}, tsu::Bounds{0, NY}, tsu::Bounds{0, 2});
  Field2D JJ1_("JJ1_", tsu::Bounds{0, NX}, tsu::Bounds{0, NY});
  Field2D JJ2_("JJ2_", tsu::Bounds{0, NX}, tsu::Bounds{0, NY});
  Field2D JJ_("JJ_", tsu::Bounds{0, NX}, tsu::Bounds{0, NY});
  Field2D Q1_("Q1_", tsu::Bounds{0, NX}, tsu::Bounds{0, NY});
  Field2D Q2_("Q2_", tsu::Bounds{0, NX}, tsu::Bounds{0, NY});
  MDAIP::Workspace work;  // sized by the first solve, then reused by every iteration
  MFUNC::GradientWork gradWork;

  // No functional is recorded here; its file is still made, and left empty.
  enum { J_FILE, Q_DART, Q_DIR, Q_COMMON, E_DART, E_DIR, E_COMMON };
  Histories<7> H({"Model_FuncJ.dat", "NormQ_DART.dat", "NormQ_Dirichlet.dat", "NormQ_Common.dat", "NormE_DART.dat",
                  "NormE_Dirichlet.dat", "NormE_Common.dat"});

  // Only NormQ_DART.dat gets record 0.
  NORMQ(0) = static_cast<double>(MFUNC::NORM(NX, NY, DX, DY, Q_EXACT, Q_));
  H[Q_DART].put(std::int32_t(0), NORMQ(0));

  for (std::int32_t k = 1; k <= MAXITER; ++k) {
    MDAIP::SOLVEDIRPR(G, DX, DY, TAU, NX, NY, NT, NS, RWIN, C_, ZMAX, Q_, XY_, MX, MY, ETA_, X1, Y1, X2, Y2,
                      ETAT_DIRICHLET, FREAL_, work);
    const double E1 = MFUNC::NORME(NT, NS, TAU, FREAL_, FEXACT_);
    // The final-time misfit compares the direct solution's final field with the exact final-time
    // data.
    const double E2REL = static_cast<double>(MFUNC::NORM(NX, NY, DX, DY, ETAT_DIRICHLET, F_EXACT_DIRICHLET));
    // W = 1 gives E1 alone and W = 0 gives E2REL alone. For example, W = 0.5, E1 = 0.2 and E2REL =
    // 0.4 give EW = 0.3.
    const double EW = W * E1 + (1.0 - W) * E2REL;
    H[E_DART].put(k - 1, E1);
    H[E_DIR].put(k - 1, E2REL);
    H[E_COMMON].put(k - 1, EW);

    MDAIP::SOLVECONJPR(G, DX, DY, TAU, NX, NY, NT, NS, C_, ZMAX, FEXACT_, XY_, MX, MY, ETA_, PSI, work);
    MFUNC::GETGRADJ(DX, DY, TAU, NX, NY, NT, C_, PSI, JJ1_, gradWork);
    // PSI is overwritten here, which is why JJ1_ has to be formed from it before this call.
    MDAIP::SOLVECONJPR4DIRICHLET(G, DX, DY, TAU, NX, NY, NT, C_, ZMAX, X1, Y1, X2, Y2, F_EXACT_DIRICHLET,
                                 ETAT_DIRICHLET, PSI, work);
    MFUNC::GETGRADJ(DX, DY, TAU, NX, NY, NT, C_, PSI, JJ2_, gradWork);

    // The two one-step variants start from the same iterate and are not carried on.
    descend(NX, NY, Q_, MU, JJ1_, Q1_);
    // NORMQ keeps only the station-only variant's errors.
    NORMQ(k) = static_cast<double>(MFUNC::NORM(NX, NY, DX, DY, Q_EXACT, Q1_));
    H[Q_DART].put(k, NORMQ(k));

    descend(NX, NY, Q_, MU, JJ2_, Q2_);
    // NORM's result is not widened here, so the single-precision overload of put writes it.
    H[Q_DIR].put(k, MFUNC::NORM(NX, NY, DX, DY, Q_EXACT, Q2_));

    // The blend takes W as given; nothing holds it within 0..1.
    for (std::int32_t j = 0; j <= NY; ++j)
      for (std::int32_t i = 0; i <= NX; ++i) JJ_(i, j) = W * JJ1_(i, j) + (1.0 - W) * JJ2_(i, j);
    // This comes after Q1_ and Q2_ because both of them are built from the old Q_, which this step
    // overwrites.
    descend(NX, NY, Q_, MU, JJ_, Q_);
    H[Q_COMMON].put(k, MFUNC::NORM(NX, NY, DX, DY, Q_EXACT, Q_));
    iterationLine(k);
  }

  H.close();
}

}  // namespace MGRADMETHOD

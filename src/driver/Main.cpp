#include "driver/Main.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "base/FatalError.hpp"
#include "base/Platform.hpp"
#include "base/Records.hpp"
#include "base/Settings.hpp"
#include "base/Units.hpp"
#include "driver/Validate.hpp"
#include "inversion/ConjMethod.hpp"
#include "inversion/GetMatrix.hpp"
#include "io/ReadFile.hpp"
#include "io/RecordGNU.hpp"
#include "model/Func.hpp"
#include "model/Norms.hpp"
#include "model/Sections.hpp"
#include "model/Smoothers.hpp"
#include "model/Stations.hpp"
#include "solvers/DaIP.hpp"

namespace tsu {

namespace {

// The element that beats every other (a NaN beats none), START when none beats it.
template <class A, class Beats>
double extreme(const A& a, double start, Beats beats) {
  double m = start;
  const double* p = a.data();
  for (std::ptrdiff_t k = 0; k < a.size(); ++k)
    if (beats(p[k], m)) m = p[k];
  return m;
}

}  // namespace

double maxOf(const Array<double, 2>& a) { return extreme(a, -DBL_MAX, std::greater<>()); }
double maxOf(const Array<double, 1>& a) { return extreme(a, -DBL_MAX, std::greater<>()); }
double minOf(const Array<double, 2>& a) { return extreme(a, DBL_MAX, std::less<>()); }

namespace {

// ---- The grid-window files and their two status chains ----------------------------------------------

// The grid-window files in run order. Each is written only while the status that guards it is 0, and
// the status of its open goes into `status`: a failed open skips the later files that status guards,
// and the run goes on.
struct WindowFile {
  const char* name;
  std::int32_t unit;
  std::int32_t MDCMN::Shared::*guard;
  std::int32_t MDCMN::Shared::*status;
};
enum : int { INIT_SURF, APPROX, F_DIRICHLET, RECONSTRUCTION, WINDOW_FILES };
using S = MDCMN::Shared;
const WindowFile kWindowFiles[WINDOW_FILES] = {
    {"Model_InitSurf.dat", 2, &S::IERR1, &S::IERR1},
    {"Model_InitSurf_approx.dat", 7, &S::IERR2, &S::IERR2},
    // Guarded by IERR1 but stored into IERR2, on purpose: its failed open skips the reconstruction file,
    // and its successful one lets that file follow a failed Model_InitSurf_approx.dat.
    {"Model_f_Dirichlet.dat", 6, &S::IERR1, &S::IERR2},
    {"Model_InitSurf_reconstruct_ConjM.dat", 8, &S::IERR2, &S::IERR2},
};

// Whether the run comes to the file at all.
bool windowFileDue(const MDCMN::Shared& G, int k) { return k != F_DIRICHLET || settings::takesFinalTimeData(G); }

// The skip is not silent: one line on the error stream names the file, the reason and the later files
// of its chain that its status now skips. Exit status and console stay those of a run that goes on.
void reportSkipped(const MDCMN::Shared& G, int k, const std::string& fault) {
  // The two statuses as the run will find them at each later file.
  std::int32_t ierr1 = G.IERR1, ierr2 = G.IERR2;
  auto ahead = [&](std::int32_t S::*status) -> std::int32_t& { return status == &S::IERR1 ? ierr1 : ierr2; };
  std::vector<std::string> later;
  for (int m = k + 1; m < WINDOW_FILES; ++m) {
    const WindowFile& f = kWindowFiles[m];
    if (!windowFileDue(G, m)) continue;
    if (ahead(f.guard) == 0)
      ahead(f.status) = 0;  // written, unless its own open fails and says so
    else if (f.guard == kWindowFiles[k].status)
      later.push_back(std::string("'") + f.name + "'");  // an earlier failure of the other chain says its own
  }
  std::string line = std::string("warning: cannot open the file '") + kWindowFiles[k].name + "' for writing: " + fault +
                     "; the run goes on without it";
  if (!later.empty())
    line += std::string(" and without the later file") + (later.size() > 1 ? "s" : "") + " of its status chain";
  for (std::size_t i = 0; i < later.size(); ++i) line += (i == 0 ? ", " : " and ") + later[i];
  std::fprintf(stderr, "%s\r\n", line.c_str());
}

// Writes grid-window file K of FIELD while its guard is 0.
void writeWindowFile(MDCMN::Shared& G, int k, const Field2D& field) {
  const WindowFile& f = kWindowFiles[k];
  if (G.*f.guard != 0) return;
  std::int32_t& status = G.*f.status;
  std::string fault;
  MGNU::RECORDGNUFILERESIZEQ(G, f.unit, f.name, static_cast<std::int32_t>(std::strlen(f.name)), status, MGNU::PLOT_WX,
                             MGNU::PLOT_WY, field, G.ZMAX, G.NX, G.NY, &fault);
  if (status != 0) reportSkipped(G, k, fault);
}

// ---- The stages of a run ---------------------------------------------------------------------------

// Settings: Input.ini read, converted to model units and checked against what a run can do. Returns the
// settings as the file gave them, which the later checks quote.
MDCMN::Settings readSettings(MDCMN::Shared& G) {
  MREAD::READINI(G, "Input.ini", 9);
  const MDCMN::Settings asRead = G;
  settings::toModelUnits(G);
  validate::checkpointA(G, asRead);
  return asRead;
}

// Grid: its sizes and box, the shared grid arrays, the depths of Model_Bath.dat and the wave speed.
void buildGrid(MDCMN::Shared& G) {
  G.NX = static_cast<std::int32_t>(units::nodeQuotient(G.LX, G.DX));
  G.NY = static_cast<std::int32_t>(units::nodeQuotient(G.LY, G.DY));

  const Bounds bx{0, G.NX}, by{0, G.NY};
  const std::int32_t ns = G.NS > 0 ? G.NS : 0;
  G.IERR1 = G.BATH.tryAllocate(bx, by);
  G.IERR2 = G.C.tryAllocate(bx, by);
  G.IERR1 = G.Q_EXACT.tryAllocate(bx, by);
  G.Q1D.allocate(bx);
  G.FCOORD.allocate(Bounds{1, ns}, Bounds{1, 2});
  G.IERR2 = G.Q_APPROX.tryAllocate(bx, by);
  G.C1D.allocate(bx);
  // The arrays are used whatever their status; a grid that could not be had ends the run here.
  for (const Field2D* a : {&G.BATH, &G.C, &G.Q_EXACT, &G.Q_APPROX})
    if (!a->allocated()) allocationFault(a->name(), {bx, by});

  G.MX = units::windowSize(units::windowQuotient(G.RWIN, G.DX));
  G.MY = units::windowSize(units::windowQuotient(G.RWIN, G.DY));
  G.XMIN = 0.0;
  G.XMAX = G.LX;
  G.YMIN = 0.0;
  G.YMAX = G.LY;

  std::string fault;
  MREAD::READGNUFILE(1, "Model_Bath.dat", 14, G.IERR1, G.BATH, G.NX, G.NY, &fault);
  if (G.IERR1 != 0) throw FatalError(G.IERR1, "cannot open the bathymetry file 'Model_Bath.dat': " + fault);
  G.ZMIN = minOf(G.BATH);
  G.ZMAX = maxOf(G.BATH);

  MFUNC::VELOCITYC(G.NX, G.NY, G.BATH, G.C);
  MFUNC::SOLQ_1DX(G.NX, G.NY, G.C, 0, G.C1D);
}

// Time levels: the time step from the largest wave speed, NT on the console, and the arrays that hold
// every level.
void buildTimeLevels(MDCMN::Shared& G, const MDCMN::Settings& asRead) {
  G.SCRATCH = maxOf(G.C);
  G.TAU = units::timeStep(G.DX, G.DY, G.SCRATCH);
  const double levels = units::levelQuotient(G.TMAX, G.TAU);
  G.NT = units::fitsInt32(levels) ? static_cast<std::int32_t>(levels) : 0;
  rec::Writer::console().list({G.NT});
  validate::checkpointB(G, asRead, G.SCRATCH);

  const Bounds bx{0, G.NX}, by{0, G.NY};
  const std::int32_t ns = G.NS > 0 ? G.NS : 0;
  G.F_EXACT.allocate(Bounds{0, G.NT}, Bounds{1, ns});
  G.F_EXACTHELP.allocate(Bounds{0, G.NT});
  G.FREAL.allocate(Bounds{0, G.NT}, Bounds{1, ns});
  G.ETA.allocate(Bounds{0, G.MX}, Bounds{0, G.MY}, Bounds{0, G.NT}, Bounds{1, ns});
  G.ETAT_DIRICHLET.allocate(bx, by);
  G.F_EXACT_DIRICHLET.allocate(bx, by);
}

// Model: the exact initial surface and the station line.
void buildModel(MDCMN::Shared& G) {
  MFUNC::FUNCINIT(G.LX, G.LY, G.NX, G.NY, G.ZMAX, G.SRC_AMP_UP, G.SRC_AMP_DOWN, G.SRC_WIDTH_UP, G.SRC_WIDTH_DOWN,
                  G.SRC_Y_SOUTH, G.SRC_Y_NORTH, G.SRC_Y_TAPER, G.Q_EXACT);
  if (G.SMOOTH_FLAG == 1) MFUNC::SMOOTHSREDNIY(G.NX, G.NY, G.Q_EXACT);
  writeWindowFile(G, INIT_SURF, G.Q_EXACT);
  // The direct problem and the reconstruction take the stations in every run, so they are placed
  // whatever the flags; only the station list file goes with them.
  MFUNC::GETDART(G.DART_X1, G.DART_Y1, G.DART_X2, G.DART_Y2, G.NS, G.FCOORD);
  if (settings::takesStationData(G)) MGNU::RECORDGNU2D_DART(3, "Model-DART.dat", 14, G.ZMAX, G.FCOORD, G.NS);
}

// Studies: the singular values of the sensitivity matrices, each table written right after its study.
void runStudies(MDCMN::Shared& G) {
  if (G.DART_FLAG == 1) {
    MGETA::SVDMATRIX(G, G.LX, G.TMAX, G.NX, G.NT, G.C1D, G.NK, G.K_IND, G.NS, G.FCOORD, G.NSV, G.SV_DART);
    MGNU::RECORDGNU2DFILEPACK(11, "Singular_values_Dart.dat", 24, G.SV_DART, G.NSV - 1, G.NK);
  }
  if (settings::takesFinalTimeData(G))
    G.MDIR = static_cast<std::int32_t>(units::rowQuotient(G.X1, G.X2, G.DX));
  // The combined study takes the final-time matrices the final-time study built instead of building them again.
  MGETA::FinalMatrixStore finalMatrices;
  if (G.DIRICHLET_FLAG == 1) {
    MGETA::SVDMATRIX_DIRICHLET(G, G.LX, G.TMAX, G.NX, G.NT, G.C1D, G.NK, G.MDIR, G.K_IND, G.NSV, G.SV_DIR,
                               G.COMMON_FLAG == 1 ? &finalMatrices : nullptr);
    MGNU::RECORDGNU2DFILEPACK(111, "Singular_values_Dirichlet.dat", 29, G.SV_DIR, G.NSV - 1, G.NK);
  }
  if (G.COMMON_FLAG == 1) {
    MGETA::SVDMATRIX_COMMON(G, G.LX, G.TMAX, G.NX, G.NT, G.C1D, G.NK, G.MDIR, G.K_IND, G.NS, G.FCOORD, G.NSV,
                            G.SV_COMMON, &finalMatrices);
    MGNU::RECORDGNU2DFILEPACK(112, "Singular_values_Common.dat", 26, G.SV_COMMON, G.NSV - 1, G.NK);
  }
}

// Station observations: the direct problem for the exact surface, then noise on every station record
// under the station flags.
void observeStations(MDCMN::Shared& G) {
  MDAIP::SOLVEDIRPR(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.RWIN, G.C, G.ZMAX, G.Q_EXACT, G.FCOORD, G.MX, G.MY,
                    G.ETA, G.X1, G.Y1, G.X2, G.Y2, G.ETAT_DIRICHLET, G.F_EXACT);
  if (!settings::takesStationData(G)) return;
  for (std::int32_t k = 1; k <= G.NS; ++k) {
    for (std::int32_t n = 0; n <= G.NT; ++n) G.F_EXACTHELP(n) = G.F_EXACT(n, k);
    // The amplitude comes from the largest recorded value itself, rest level included.
    const double M = maxOf(G.F_EXACTHELP);
    for (std::int32_t n = 0; n <= G.NT; ++n)
      if (G.F_EXACT(n, k) != G.ZMAX) {
        double v = G.F_EXACT(n, k) - G.ZMAX;
        v = v + ((static_cast<double>(G.NOISE_PCT) * M) * std::sin(static_cast<double>(n) * G.TAU)) / 100.0;
        G.F_EXACT(n, k) = v + G.ZMAX;
      }
  }
  rec::Writer::console().list({"f for DART"});
  MGNU::RECORDGNU2DFILEPACK(5, "Model_f_DART.dat", 16, G.F_EXACT, G.NT, G.NS);
}

// The x range of the middle-row sections, of the initial approximation and of the reconstruction alike.
MFUNC::SectionRange sectionRange(const MDCMN::Shared& G) {
  return MFUNC::sectionRange(G.LX, G.APP_WIDTH_UP, G.APP_WIDTH_DOWN);
}

// Initial approximation: the surface the reconstruction starts from, and its middle-row section.
void buildApproximation(MDCMN::Shared& G) {
  MFUNC::FUNCINIT(G.LX, G.LY, G.NX, G.NY, G.ZMAX, G.APP_AMP_UP, G.APP_AMP_DOWN, G.APP_WIDTH_UP, G.APP_WIDTH_DOWN,
                  G.APP_Y_SOUTH, G.APP_Y_NORTH, G.APP_Y_TAPER, G.Q_APPROX);
  writeWindowFile(G, APPROX, G.Q_APPROX);
  MFUNC::SOLQ_1DX(G.NX, G.NY, G.Q_APPROX, G.NY / 2, G.Q1D);
  const MFUNC::SectionRange r = sectionRange(G);
  MGNU::RECORDGNU2D_Q1D(G, 9, "Model_InitSurf_1D_n=0.dat", 25, G.LX, r.XA, r.XB, G.ZMAX, G.Q1D, G.NX);
}

// Final-time observations: the final-time field with noise scaled by its relative difference from the
// initial approximation, under the final-time flags.
void observeFinalTime(MDCMN::Shared& G) {
  G.SCRATCH = static_cast<double>(MFUNC::NORM(G.NX, G.NY, G.DX, G.DY, G.ETAT_DIRICHLET, G.Q_APPROX));
  if (settings::takesFinalTimeData(G)) {
    for (std::int32_t i = 0; i <= G.NX; ++i)
      for (std::int32_t j = 0; j <= G.NY; ++j)
        G.F_EXACT_DIRICHLET(i, j) =
            G.ETAT_DIRICHLET(i, j) +
            ((static_cast<double>(G.NOISE_PCT) * G.SCRATCH) * std::sin(static_cast<double>(j) * G.DY)) / 100.0;
    writeWindowFile(G, F_DIRICHLET, G.F_EXACT_DIRICHLET);
    rec::Writer::console().list({"f for Dirichlet"});
  } else {
    // Without final-time data the reconstruction still measures its final-time misfit against this
    // array: the noiseless final-time field keeps that measure defined.
    std::copy(G.ETAT_DIRICHLET.data(), G.ETAT_DIRICHLET.data() + G.ETAT_DIRICHLET.size(), G.F_EXACT_DIRICHLET.data());
  }
}

// Reconstruction: the conjugate gradient method from the initial approximation, one more smoothing, and
// the reconstructed surface with its middle-row section.
void reconstruct(MDCMN::Shared& G) {
  MGRADMETHOD::CONJMETHOD(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.C, G.ZMAX, G.DART_FLAG, G.DIRICHLET_FLAG,
                          G.COMMON_FLAG, G.FCOORD, G.F_EXACT, G.X1, G.Y1, G.X2, G.Y2, G.F_EXACT_DIRICHLET, G.RWIN,
                          G.MX, G.MY, G.ETA, G.ETAT_DIRICHLET, G.FREAL, G.MAXITER, G.Q_EXACT, G.APP_WIDTH_UP,
                          G.APP_WIDTH_DOWN, G.Q_APPROX);
  MFUNC::SMOOTHSREDNIY(G.NX, G.NY, G.Q_APPROX);
  writeWindowFile(G, RECONSTRUCTION, G.Q_APPROX);
  MFUNC::SOLQ_1DX(G.NX, G.NY, G.Q_APPROX, G.NY / 2, G.Q1D);
  const MFUNC::SectionRange r = sectionRange(G);
  MGNU::RECORDGNU2D_Q1D(G, 666, "Model_InitSurf_1D_end.dat", 25, G.LX, r.XA, r.XB, G.ZMAX, G.Q1D, G.NX);
}

// End: the start and end times and the closing line; the shared arrays are freed (FCOORD, ETA and the
// singular-value tables go with the process).
void finish(MDCMN::Shared& G) {
  rec::Writer& con = rec::Writer::console();
  sys::localTime(G.END_TIME);
  con.record(rec::timeLine(" Start: ", G.START_TIME));
  con.record(rec::timeLine(" End  : ", G.END_TIME));
  con.list({"--------------------------------------"});

  for (Field2D* a : {&G.C, &G.Q_EXACT, &G.BATH}) a->deallocate();
  G.F_EXACT.deallocate();
  G.FREAL.deallocate();
  G.Q_APPROX.deallocate();
  G.C1D.deallocate();
  G.K_IND.deallocate();
  G.F_EXACTHELP.deallocate();
  G.Q1D.deallocate();
  G.ETAT_DIRICHLET.deallocate();
  G.F_EXACT_DIRICHLET.deallocate();
}

}  // namespace

// The road of one run.
void MAIN(MDCMN::Shared& G) {
  sys::localTime(G.START_TIME);
  const MDCMN::Settings asRead = readSettings(G);
  buildGrid(G);
  buildTimeLevels(G, asRead);
  buildModel(G);
  runStudies(G);
  observeStations(G);
  buildApproximation(G);
  observeFinalTime(G);
  reconstruct(G);
  finish(G);
}

namespace {

// The message of a run that stops, after every console line written before it.
int severe(int number, const std::string& message) {
  rec::Writer::console().flush();
  std::fprintf(stderr, "severe (%d): %s\r\n", number, message.c_str());
  return number;
}

}  // namespace

int runProgram() {
  sys::prepareStandardStreams();
  int status = 0;
  try {
    MDCMN::Shared G;
    MAIN(G);
  } catch (const FatalError& e) {
    status = severe(e.number(), e.what());
  } catch (const std::bad_alloc&) {
    status = severe(ERR_ALLOC, "insufficient virtual memory");
  } catch (const std::exception& e) {
    rec::Writer::console().flush();
    std::fprintf(stderr, "severe: %s\r\n", e.what());
    status = 1;
  }
  // A console that could not take the run's lines is a failed write, reported once the run is over.
  rec::Writer& con = rec::Writer::console();
  con.flush();
  if (!con.lost().empty()) {
    const int lost = severe(ERR_WRITE, "write to " + con.name() + " failed: " + con.lost() +
                                           (status == 0 ? "; the run went on to its end and wrote its files, but "
                                                          "its console lines are incomplete"
                                                        : ""));
    if (status == 0) status = lost;
  }
  return status;
}

}  // namespace tsu

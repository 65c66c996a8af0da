#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/FatalError.hpp"
#include "base/MDCMN.hpp"
#include "base/Units.hpp"
#include "base/Records.hpp"
#include "inversion/Landweber.hpp"
#include "model/Norms.hpp"
#include "solvers/DaIP.hpp"
#include "solvers/Gradient.hpp"
#include "support/TestSupport.hpp"

using tsu::Bounds;
using tsu::Field2D;
using tsu::StationSeries;
using namespace tsu::test;

namespace {

// ---- FUNCJ on hand-made records ---------------------------------------------------------------------

struct FuncJCase {
  const char* name;
  std::vector<double> exact;  // FEXACT_(0..NT, 1), Z stands for the marker
  std::vector<double> model;  // FREAL_(0..NT, 1)
  double expected;            // with TAU = 3, so TAU * S / 3 = S
};

constexpr double Z = 0.5;  // the marker

TEST(FuncJ, WindowsOfOneStation) {
  const std::vector<FuncJCase> cases = {
      // one valid sample p = 2: window 1..3, the single triple 1*1 + 4*4 + 1*9 (d = 1, 2, 3)
      {"three-sample window", {Z, Z, 0.7, Z, Z, Z}, {Z, Z + 1, 0.7 + 2, Z + 3, Z + 7, Z}, 1 + 16 + 9},
      // valid 2..3: window 1..4 (nb - na = 3, odd): triple over 1..3 only, sample 4 left out
      {"odd window drops its last sample", {Z, Z, 0.7, 0.8, Z, Z}, {Z, Z + 1, 0.7, 0.8 + 1, Z + 5, Z}, 1 + 0 + 1},
      // valid 2..4: window 1..5 (even span 4): triples (1,2,3) and (3,4,5)
      {"even window", {Z, Z, 0.7, 0.8, 0.9, Z, Z}, {Z, Z + 1, 0.7, 0.8 + 1, 0.9, Z + 2, Z + 9}, (1 + 0 + 1) + (1 + 0 + 4)},
      // the record equals the marker throughout: no window, nothing added
      {"no valid sample", {Z, Z, Z, Z}, {Z + 1, Z + 1, Z + 1, Z + 1}, 0},
      // valid from sample 0: the window starts at 0, not -1; valid at NT = 4: it ends at 4
      {"window clamped to the record", {0.6, 0.7, 0.8, 0.9, 1.0}, {0.6 + 1, 0.7, 0.8 + 1, 0.9, 1.0 + 2}, (1 + 0 + 1) + (1 + 0 + 4)},
      // a marker value inside the span belongs to it; model equal to data gives 0
      {"equal records", {Z, 0.6, Z, 0.7, Z}, {Z, 0.6, Z, 0.7, Z}, 0},
      // a NaN sample counts as valid and poisons the window
      {"NaN sample is valid", {Z, Z, NAN, Z, Z}, {Z, Z, 0, Z, Z}, NAN},
  };
  for (const FuncJCase& c : cases) {
    const int NT = static_cast<int>(c.exact.size()) - 1;
    StationSeries FEXACT("FEXACT_", Bounds{0, NT}, Bounds{1, 1});
    StationSeries FREAL("FREAL_", Bounds{0, NT}, Bounds{1, 1});
    StationSeries F_HELP("F_HELP", Bounds{0, NT}, Bounds{1, 1});
    for (int n = 0; n <= NT; ++n) FEXACT(n, 1) = c.exact[n], FREAL(n, 1) = c.model[n];
    F_HELP.fill(-1.0);
    const double J = MGRADMETHOD::FUNCJ(NT, 1, 3.0, Z, FREAL, FEXACT, F_HELP);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(J)) << c.name;
    else
      EXPECT_NEAR(J, c.expected, 1e-12) << c.name;
  }
}

TEST(FuncJ, StationsAddUpAndOnlyTheWindowIsSquared) {
  // Station 1: one valid sample at 2, d = 1, 1, 1 on 1..3 -> (1 + 4 + 1) * TAU / 3 with TAU = 0.3.
  // Station 2: no valid sample -> 0, and its F_HELP column is not touched.
  const int NT = 5;
  StationSeries FEXACT("FEXACT_", Bounds{0, NT}, Bounds{1, 2});
  StationSeries FREAL("FREAL_", Bounds{0, NT}, Bounds{1, 2});
  StationSeries F_HELP("F_HELP", Bounds{0, NT}, Bounds{1, 2});
  FEXACT.fill(Z);
  FEXACT(2, 1) = 0.75;
  FREAL.fill(Z + 1.0);
  FREAL(2, 1) = 1.75;
  F_HELP.fill(-1.0);
  const double J = MGRADMETHOD::FUNCJ(NT, 2, 0.3, Z, FREAL, FEXACT, F_HELP);
  EXPECT_DOUBLE_EQ(J, (0.3 * 6.0) / 3.0);
  for (int n = 0; n <= NT; ++n) {
    EXPECT_EQ(F_HELP(n, 1), (n >= 1 && n <= 3) ? 1.0 : -1.0) << n;
    EXPECT_EQ(F_HELP(n, 2), -1.0) << n;
  }
}

// ---- A small experiment ---------------------------------------------------------------------------

// Constant depth ZMAX, a raised bump in the middle of a 24 by 24 grid, eight stations around it whose
// records start with the rest level (the wave has not arrived) and a rectangle over the middle. The
// measured data are the direct solution of the exact surface; the first guess is the rest level.
struct Experiment {
  MDCMN::Shared G;  // XMIN = YMIN = 0
  int NX = 24, NY = 24, NT = 50, NS = 8, MX = 2, MY = 2;
  double DX = 0.1, DY = 0.1, TAU = 0, ZMAX = 0.4, RWIN = 0.1;
  double X1 = 0.6, Y1 = 0.6, X2 = 1.8, Y2 = 1.8;
  Field2D C{"C"}, Q_EXACT{"Q_EXACT"}, Q{"Q_"}, F_EXACT_DIRICHLET{"F_EXACT_DIRICHLET"};
  tsu::StationCoords XY{"XY_"};
  StationSeries FEXACT{"FEXACT_"}, FREAL{"FREAL_"};
  tsu::StationWindows ETA{"ETA_"};
  Field2D ETAT{"ETAT_DIRICHLET"};

  Experiment() {
    C.allocate(Bounds{0, NX}, Bounds{0, NY});
    Q_EXACT.allocate(Bounds{0, NX}, Bounds{0, NY});
    Q.allocate(Bounds{0, NX}, Bounds{0, NY});
    C.fill(std::sqrt(9.81 * ZMAX));
    TAU = tsu::units::timeStep(DX, DY, C(0, 0));
    for (int j = 0; j <= NY; ++j)
      for (int i = 0; i <= NX; ++i) {
        const double r = std::hypot(i - 12.0, j - 12.0) / 4.0;
        Q_EXACT(i, j) = ZMAX + (r < 1.0 ? 0.002 * std::pow(std::cos(1.5707963267948966 * r), 2) : 0.0);
      }
    Q.fill(ZMAX);
    const int cells[8][2] = {{4, 4}, {12, 4}, {20, 4}, {4, 12}, {20, 12}, {4, 20}, {12, 20}, {20, 20}};
    XY.allocate(Bounds{1, NS}, Bounds{1, 2});
    for (int k = 1; k <= NS; ++k) XY(k, 1) = (cells[k - 1][0] + 0.5) * DX, XY(k, 2) = (cells[k - 1][1] + 0.5) * DY;
    FEXACT.allocate(Bounds{0, NT}, Bounds{1, NS});
    FREAL.allocate(Bounds{0, NT}, Bounds{1, NS});
    ETA.allocate(Bounds{0, MX}, Bounds{0, MY}, Bounds{0, NT}, Bounds{1, NS});
    ETAT.allocate(Bounds{0, NX}, Bounds{0, NY});
    F_EXACT_DIRICHLET.allocate(Bounds{0, NX}, Bounds{0, NY});
    MDAIP::SOLVEDIRPR(G, DX, DY, TAU, NX, NY, NT, NS, RWIN, C, ZMAX, Q_EXACT, XY, MX, MY, ETA, X1, Y1, X2, Y2,
                      F_EXACT_DIRICHLET, FEXACT);
  }

  void landiter(double MU, int MAXITER) {
    MGRADMETHOD::LANDITER(G, DX, DY, TAU, NX, NY, NT, NS, C, ZMAX, XY, FEXACT, RWIN, MX, MY, ETA, X1, Y1, X2, Y2,
                          ETAT, FREAL, MU, MAXITER, 0, Q_EXACT, Q);
  }
  void combined(double MU, int MAXITER, double W) {
    MGRADMETHOD::LANDITERCOMBINED(G, DX, DY, TAU, NX, NY, NT, NS, C, ZMAX, XY, FEXACT, X1, Y1, X2, Y2,
                                  F_EXACT_DIRICHLET, RWIN, MX, MY, ETA, ETAT, FREAL, MU, MAXITER, W, Q_EXACT, Q);
  }
};

// The values of an IndexValueFile, checking that its indices run from `first` on.
std::vector<double> values(const std::string& file, int first) {
  std::vector<double> v;
  for (const std::string& line : crlfLines(readFile(file))) {
    EXPECT_EQ(std::atoi(line.substr(0, 12).c_str()), first + static_cast<int>(v.size())) << file;
    v.push_back(std::strtod(line.substr(12).c_str(), nullptr));
  }
  return v;
}

// The records one ListOutput statement of (index, value) writes, as the history files hold them.
template <class V>
std::string record(int k, V v) {
  return tsu::rec::listRecords({std::int32_t(k), v})[0];
}

std::vector<std::string> lines(const std::string& file) { return crlfLines(readFile(file)); }

struct Captured {
  Captured() { testing::internal::CaptureStdout(); }
  std::string text() { return testing::internal::GetCapturedStdout(); }
};

std::string iterationLines(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += tsu::rec::listRecords({"Iteration = ", std::int32_t(k)})[0] + "\r\n";
  return s;
}

// Each test runs in a scratch folder of its own, on a fresh experiment.
class InExperiment : public ::testing::Test {
 protected:
  TempDir dir;
  InDir in{dir.path()};
  Experiment e;
};
using LandIter = InExperiment;
using LandIterCombined = InExperiment;
using Landweber = InExperiment;

TEST_F(LandIter, ErrorAndMisfitsFallAndTheRecordsPairUp) {
  // The records hold the marker until the wave arrives and a signal up to the last level, so the
  // windows of FUNCJ start inside the records and are clamped at their end.
  for (int k = 1; k <= e.NS; ++k) {
    ASSERT_EQ(e.FEXACT(1, k), e.ZMAX) << k;
    ASSERT_NE(e.FEXACT(e.NT, k), e.ZMAX) << k;
  }
  Captured out;
  e.landiter(2.0, 4);
  EXPECT_EQ(out.text(), iterationLines(4));
  EXPECT_EQ(iterationLines(1), " Iteration =            1\r\n");

  const std::vector<double> q = values("NormQ.dat", 0), E = values("NormE.dat", 0), J = values("Model_FuncJ.dat", 1);
  ASSERT_EQ(q.size(), 5u);
  ASSERT_EQ(E.size(), 4u);
  ASSERT_EQ(J.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_LT(q[k], q[k - 1]) << "relative error, iteration " << k;
    if (k < 4) {
      EXPECT_LT(E[k], E[k - 1]) << "NormE, iterate " << k;
      EXPECT_LT(J[k], J[k - 1]) << "FuncJ, iterate " << k;
    }
  }
  for (const char* f : {"NormQ.dat", "NormE.dat", "Model_FuncJ.dat"})
    for (const std::string& l : lines(f)) EXPECT_EQ(l.size(), 36u) << f;

  // On return FREAL_ holds the direct solution of iterate 3, which gave NormE record 3 and FuncJ record 4;
  // Q_ is iterate 4, which gave NormQ record 4.
  StationSeries F_HELP("F_HELP", Bounds{0, e.NT}, Bounds{1, e.NS});
  EXPECT_EQ(lines("NormE.dat")[3], record(3, MFUNC::NORME(e.NT, e.NS, e.TAU, e.FREAL, e.FEXACT)));
  EXPECT_EQ(lines("Model_FuncJ.dat")[3],
            record(4, MGRADMETHOD::FUNCJ(e.NT, e.NS, e.TAU, e.ZMAX, e.FREAL, e.FEXACT, F_HELP)));
  EXPECT_EQ(lines("NormQ.dat")[4],
            record(4, static_cast<double>(MFUNC::NORM(e.NX, e.NY, e.DX, e.DY, e.Q_EXACT, e.Q))));
}

TEST_F(LandIter, ZeroIterationsWriteTheFirstErrorOnly) {
  e.ETA.fill(7.0), e.ETAT.fill(7.0), e.FREAL.fill(7.0);
  Captured out;
  e.landiter(2.0, 0);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(readFile("NormQ.dat"),
            record(0, static_cast<double>(MFUNC::NORM(e.NX, e.NY, e.DX, e.DY, e.Q_EXACT, e.Q))) + "\r\n");
  EXPECT_EQ(readFile("NormE.dat"), "");
  EXPECT_EQ(readFile("Model_FuncJ.dat"), "");
  for (const Field2D* f : {&e.Q, &e.ETAT})
    for (int j = 0; j <= e.NY; ++j)
      for (int i = 0; i <= e.NX; ++i) ASSERT_EQ((*f)(i, j), f == &e.Q ? e.ZMAX : 7.0) << f->name();
  for (std::ptrdiff_t k = 0; k < e.ETA.size(); ++k) ASSERT_EQ(e.ETA.data()[k], 7.0);
  for (std::ptrdiff_t k = 0; k < e.FREAL.size(); ++k) ASSERT_EQ(e.FREAL.data()[k], 7.0);
}

// Every record of a file after the first carries the first one's value.
void expectRepeats(const std::string& file, std::size_t count) {
  const std::vector<std::string> l = lines(file);
  ASSERT_EQ(l.size(), count) << file;
  for (std::size_t k = 1; k < l.size(); ++k) EXPECT_EQ(l[k].substr(12), l[0].substr(12)) << file << " record " << k;
}

TEST_F(LandIter, ZeroStepRepeatsTheFirstValues) {
  Captured out;
  e.landiter(0.0, 3);
  out.text();
  expectRepeats("NormQ.dat", 4);
  expectRepeats("NormE.dat", 3);
  expectRepeats("Model_FuncJ.dat", 3);
  for (int j = 0; j <= e.NY; ++j)
    for (int i = 0; i <= e.NX; ++i) ASSERT_EQ(e.Q(i, j), e.ZMAX);
}

// The gradient of one data kind at the experiment's first guess, solved step by step.
Field2D gradientAtStart(Experiment& e, bool station) {
  Field2D ETAT("ETAT", Bounds{0, e.NX}, Bounds{0, e.NY}), JJ("JJ", Bounds{0, e.NX}, Bounds{0, e.NY});
  StationSeries FS("FS", Bounds{0, e.NT}, Bounds{1, e.NS});
  tsu::StationWindows ETA("ETA", Bounds{0, e.MX}, Bounds{0, e.MY}, Bounds{0, e.NT}, Bounds{1, e.NS});
  tsu::AdjointField PSI("PSI", Bounds{0, e.NX}, Bounds{0, e.NY}, Bounds{0, 2});
  MDAIP::SOLVEDIRPR(e.G, e.DX, e.DY, e.TAU, e.NX, e.NY, e.NT, e.NS, e.RWIN, e.C, e.ZMAX, e.Q, e.XY, e.MX, e.MY, ETA,
                    e.X1, e.Y1, e.X2, e.Y2, ETAT, FS);
  if (station)
    MDAIP::SOLVECONJPR(e.G, e.DX, e.DY, e.TAU, e.NX, e.NY, e.NT, e.NS, e.C, e.ZMAX, e.FEXACT, e.XY, e.MX, e.MY, ETA,
                       PSI);
  else
    MDAIP::SOLVECONJPR4DIRICHLET(e.G, e.DX, e.DY, e.TAU, e.NX, e.NY, e.NT, e.C, e.ZMAX, e.X1, e.Y1, e.X2, e.Y2,
                                 e.F_EXACT_DIRICHLET, ETAT, PSI);
  MFUNC::GETGRADJ(e.DX, e.DY, e.TAU, e.NX, e.NY, e.NT, e.C, PSI, JJ);
  return JJ;
}

TEST_F(Landweber, OneUpdateMovesAgainstTheGradient) {
  const double MU = 2.0, W = 0.3;
  Experiment b;
  const Field2D JJ1 = gradientAtStart(e, true), JJ2 = gradientAtStart(e, false);
  Captured out;
  e.landiter(MU, 1);
  b.combined(MU, 1, W);
  out.text();
  for (int j = 0; j <= e.NY; ++j)
    for (int i = 0; i <= e.NX; ++i) {
      ASSERT_EQ(e.Q(i, j), e.ZMAX - MU * JJ1(i, j)) << i << "," << j;
      ASSERT_EQ(b.Q(i, j), b.ZMAX - MU * (W * JJ1(i, j) + (1.0 - W) * JJ2(i, j))) << i << "," << j;
    }
}

TEST_F(Landweber, CallsOutsideTheLimitsAreRefusedBeforeAnyFile) {
  const struct {
    const char* what;
    std::function<void(Experiment&)> change;
    int MAXITER;
    const char* inErr;
  } cases[] = {
      {"a negative count", [](Experiment&) {}, -1, "MAXITER = -1"},
      // The solvers' limits, named by the arguments of the call and not by a setting of Input.ini.
      {"one time step", [](Experiment& x) { x.NT = 1; }, 2, "NT = 1"},
      {"a station window outside the grid", [](Experiment& x) { x.XY(1, 1) = 0.05; }, 2, "window of station 1"},
  };
  for (const auto& c : cases)
    for (const std::string proc : {"LANDITER", "LANDITERCOMBINED"}) {
      SCOPED_TRACE(proc + ", " + c.what);
      TempDir scratch;
      InDir here(scratch.path());
      Experiment x;
      c.change(x);
      try {
        proc == "LANDITER" ? x.landiter(1.0, c.MAXITER) : x.combined(1.0, c.MAXITER, 0.5);
        ADD_FAILURE() << "no refusal";
      } catch (const tsu::FatalError& err) {
        const std::string m = err.what();
        EXPECT_EQ(err.number(), 1);
        EXPECT_NE(m.find(c.inErr), std::string::npos) << m;
        EXPECT_NE(m.find(proc), std::string::npos) << m;
        if (proc == "LANDITER") {
          EXPECT_EQ(m.find("LANDITERCOMBINED"), std::string::npos) << m;
        }
        EXPECT_EQ(m.find("Input.ini"), std::string::npos) << m;
      }
      EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    }
}

// ---- LANDITERCOMBINED ---------------------------------------------------------------------------------

const char* const kCombinedFiles[] = {"NormQ_DART.dat", "NormQ_Dirichlet.dat", "NormQ_Common.dat",
                                      "NormE_DART.dat", "NormE_Dirichlet.dat", "NormE_Common.dat"};

TEST_F(LandIterCombined, ZeroIterationsWriteTheFirstStationErrorOnly) {
  Captured out;
  e.combined(2.0, 0, 0.5);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(readFile("NormQ_DART.dat"),
            record(0, static_cast<double>(MFUNC::NORM(e.NX, e.NY, e.DX, e.DY, e.Q_EXACT, e.Q))) + "\r\n");
  for (const char* f : kCombinedFiles)
    if (std::string(f) != "NormQ_DART.dat") {
      EXPECT_EQ(readFile(f), "") << f;
    }
  EXPECT_EQ(readFile("Model_FuncJ.dat"), "");
}

TEST_F(LandIterCombined, RecordsLayoutAndPairing) {
  Captured out;
  e.combined(2.0, 3, 0.5);
  EXPECT_EQ(out.text(), iterationLines(3));
  EXPECT_EQ(readFile("Model_FuncJ.dat"), "");
  const std::vector<double> q = values("NormQ_Common.dat", 1);
  ASSERT_EQ(values("NormQ_DART.dat", 0).size(), 4u);
  ASSERT_EQ(values("NormQ_Dirichlet.dat", 1).size(), 3u);
  ASSERT_EQ(q.size(), 3u);
  for (const char* f : {"NormE_DART.dat", "NormE_Dirichlet.dat", "NormE_Common.dat"}) ASSERT_EQ(values(f, 0).size(), 3u);
  EXPECT_LT(q[2], q[0]);
  EXPECT_LT(q[0], values("NormQ_DART.dat", 0)[0]);
  for (const char* f : kCombinedFiles) {
    const std::size_t width = std::string(f) == "NormQ_Dirichlet.dat" || std::string(f) == "NormQ_Common.dat" ? 27 : 36;
    for (const std::string& l : lines(f)) EXPECT_EQ(l.size(), width) << f;
  }
  // FREAL_ and ETAT_DIRICHLET belong to iterate 2, Q_ is iterate 3.
  const double E1 = MFUNC::NORME(e.NT, e.NS, e.TAU, e.FREAL, e.FEXACT);
  const double E2REL = MFUNC::NORM(e.NX, e.NY, e.DX, e.DY, e.ETAT, e.F_EXACT_DIRICHLET);
  EXPECT_EQ(lines("NormE_DART.dat")[2], record(2, E1));
  EXPECT_EQ(lines("NormE_Dirichlet.dat")[2], record(2, E2REL));
  EXPECT_EQ(lines("NormE_Common.dat")[2], record(2, 0.5 * E1 + (1.0 - 0.5) * E2REL));
  EXPECT_EQ(lines("NormQ_Common.dat")[2], record(3, MFUNC::NORM(e.NX, e.NY, e.DX, e.DY, e.Q_EXACT, e.Q)));
}

TEST_F(LandIterCombined, WeightOneOrZeroFollowsOneVariant) {
  for (double W : {1.0, 0.0}) {
    Experiment x;  // the files of the first weight are written anew
    Captured out;
    x.combined(2.0, 3, W);
    out.text();
    const std::vector<std::string> common = lines("NormQ_Common.dat"), eCommon = lines("NormE_Common.dat");
    ASSERT_EQ(common.size(), 3u);
    if (W == 1.0) {
      // the same single-precision error, once widened to double
      const std::vector<double> dart = values("NormQ_DART.dat", 0);
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(common[k - 1], record(k, static_cast<float>(dart[k]))) << k;
      EXPECT_EQ(eCommon, lines("NormE_DART.dat"));
    } else {
      EXPECT_EQ(common, lines("NormQ_Dirichlet.dat"));
      EXPECT_EQ(eCommon, lines("NormE_Dirichlet.dat"));
    }
  }
}

TEST_F(LandIterCombined, ZeroStepRepeatsTheFirstValues) {
  Captured out;
  e.combined(0.0, 2, 0.5);
  out.text();
  const std::string q0 = lines("NormQ_DART.dat")[0].substr(12);
  expectRepeats("NormQ_DART.dat", 3);
  const float q0f = static_cast<float>(std::strtod(q0.c_str(), nullptr));
  for (const char* f : {"NormQ_Dirichlet.dat", "NormQ_Common.dat"}) {
    const std::vector<std::string> l = lines(f);
    ASSERT_EQ(l.size(), 2u);
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(l[k - 1], record(k, q0f)) << f;
  }
  for (const char* f : {"NormE_DART.dat", "NormE_Dirichlet.dat", "NormE_Common.dat"}) expectRepeats(f, 2);
  for (int j = 0; j <= e.NY; ++j)
    for (int i = 0; i <= e.NX; ++i) ASSERT_EQ(e.Q(i, j), e.ZMAX);
}

}  // namespace

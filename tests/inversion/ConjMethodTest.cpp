#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "base/MDCMN.hpp"
#include "base/Units.hpp"
#include "base/Records.hpp"
#include "inversion/ConjMethod.hpp"
#include "io/IndexValueFile.hpp"
#include "model/Norms.hpp"
#include "model/Smoothers.hpp"
#include "solvers/DaIP.hpp"
#include "solvers/Gradient.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;
using tsu::Bounds;
using tsu::Field2D;

namespace {

// A small experiment in model units: 41 by 42 nodes 0.06 apart over a constant depth of 0.3, three
// stations, a final-time rectangle over the middle, an exact source of a raised lobe west of x = 1.2 and a
// lowered one east of it, and a weaker, wider initial approximation. The data are the exact solution's.
struct Experiment {
  MDCMN::Shared G;
  Field2D Q0{"Q_APPROX"};

  Experiment() {
    G.NX = 40;
    G.NY = 41;
    G.DX = G.DY = 0.06;
    G.LX = 2.4;
    G.LY = 2.46;
    G.ZMAX = 0.3;
    G.SRC_WIDTH_UP = G.SRC_WIDTH_DOWN = 0.3;
    G.SRC_Y_SOUTH = G.SRC_Y_NORTH = 0.4;
    G.APP_WIDTH_UP = G.APP_WIDTH_DOWN = 0.36;
    G.NS = 3;
    G.MX = G.MY = 2;
    G.X1 = G.Y1 = 0.6;
    G.X2 = G.Y2 = 1.8;
    const Bounds bx{0, G.NX}, by{0, G.NY};
    G.C.allocate(bx, by);
    G.C.fill(std::sqrt(9.81 * 0.3));
    G.TAU = tsu::units::timeStep(G.DX, G.DY, G.C(0, 0));
    G.NT = 30;
    G.FCOORD.allocate(Bounds{1, 3}, Bounds{1, 2});
    const double xy[3][2] = {{0.5, 0.5}, {1.2, 0.45}, {1.9, 0.5}};
    for (int k = 1; k <= 3; ++k) G.FCOORD(k, 1) = xy[k - 1][0], G.FCOORD(k, 2) = xy[k - 1][1];
    G.Q_EXACT.allocate(bx, by);
    Q0.allocate(bx, by);
    lobes(G.Q_EXACT, 0.95, 1.45, 0.0002, 0.45);
    lobes(Q0, 0.9, 1.5, 0.0001, 0.5);

    G.F_EXACT.allocate(Bounds{0, G.NT}, Bounds{1, 3});
    G.FREAL.allocate(Bounds{0, G.NT}, Bounds{1, 3});
    G.ETA.allocate(Bounds{0, G.MX}, Bounds{0, G.MY}, Bounds{0, G.NT}, Bounds{1, 3});
    G.ETAT_DIRICHLET.allocate(bx, by);
    G.F_EXACT_DIRICHLET.allocate(bx, by);
    MDAIP::SOLVEDIRPR(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.RWIN, G.C, G.ZMAX, G.Q_EXACT, G.FCOORD, G.MX,
                      G.MY, G.ETA, G.X1, G.Y1, G.X2, G.Y2, G.ETAT_DIRICHLET, G.F_EXACT);
    G.F_EXACT_DIRICHLET = G.ETAT_DIRICHLET;
  }

  // Rest level plus a raised lobe around xUp and a lowered one around xDown, both around y = LY/2.
  void lobes(Field2D& Q, double xUp, double xDown, double amp, double r) const {
    for (int j = 0; j <= G.NY; ++j)
      for (int i = 0; i <= G.NX; ++i) {
        const double x = i * G.DX, y = j * G.DY;
        auto bump = [&](double xc) {
          const double d = std::sqrt((x - xc) * (x - xc) + 0.25 * (y - 1.23) * (y - 1.23)) / r;
          return d < 1 ? std::cos(1.5707963267948966 * d) * std::cos(1.5707963267948966 * d) : 0.0;
        };
        Q(i, j) = G.ZMAX + amp * (bump(xUp) - bump(xDown));
      }
  }

  struct Result {
    Field2D Q{"Q_"};
    std::vector<std::string> console;
    TempDir dir;
    std::vector<std::string> lines(const std::string& name) const { return crlfLines(readFile(dir.file(name))); }
    bool has(const std::string& name) const { return fileExists(dir.file(name)); }
  };

  // Runs CONJMETHOD from the initial approximation in a fresh folder.
  void run(int dart, int dirichlet, int common, int maxiter, Result& r) {
    r.Q = Q0;
    InDir in(r.dir.path());
    testing::internal::CaptureStdout();
    MGRADMETHOD::CONJMETHOD(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.C, G.ZMAX, dart, dirichlet, common,
                            G.FCOORD, G.F_EXACT, G.X1, G.Y1, G.X2, G.Y2, G.F_EXACT_DIRICHLET, G.RWIN, G.MX, G.MY,
                            G.ETA, G.ETAT_DIRICHLET, G.FREAL, maxiter, G.Q_EXACT, G.APP_WIDTH_UP,
                            G.APP_WIDTH_DOWN, r.Q);
    r.console = crlfLines(testing::internal::GetCapturedStdout());
  }
};

Experiment& experiment() {
  static Experiment e;
  return e;
}

const char* const kNormQ[] = {"NormQ_DART.dat", "NormQ_Dirichlet.dat", "NormQ_Common.dat"};
const char* const kNormE[] = {"NormE_DART.dat", "NormE_Dirichlet.dat", "NormE_Common.dat"};
const char* const kSections[] = {"Model_InitSurf_1D_n=3.dat", "Model_InitSurf_1D_n=5.dat",
                                 "Model_InitSurf_1D_n=7.dat"};

// The indices of a history file, checking the record layout on the way.
std::vector<int> indices(const std::vector<std::string>& lines) {
  std::vector<int> idx;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.size(), 36u) << l;
    idx.push_back(std::stoi(l.substr(0, 12)));
  }
  return idx;
}

std::vector<int> upTo(int last, int first = 0) {
  std::vector<int> v;
  for (int m = first; m <= last; ++m) v.push_back(m);
  return v;
}

void expectSameField(const Field2D& a, const Field2D& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::ptrdiff_t k = 0; k < a.size(); ++k) ASSERT_EQ(a.data()[k], b.data()[k]) << "node " << k;
}

}  // namespace

TEST(ConjMethod, HistoriesSectionsAndConsoleByIterationCount) {
  Experiment& e = experiment();
  const struct {
    int maxiter;
    std::vector<bool> sections;
  } cases[] = {{1, {false, false, false}}, {2, {true, false, false}}, {6, {true, true, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("MAXITER = " + std::to_string(c.maxiter));
    Experiment::Result r;
    e.run(0, 0, 1, c.maxiter, r);
    EXPECT_FALSE(r.has("NormQ_DART.dat"));
    EXPECT_FALSE(r.has("NormQ_Dirichlet.dat"));
    EXPECT_EQ(indices(r.lines("NormQ_Common.dat")), upTo(c.maxiter));
    EXPECT_EQ(indices(r.lines("NormEnergy.dat")), upTo(c.maxiter));
    for (const char* f : kNormE) EXPECT_EQ(indices(r.lines(f)), upTo(c.maxiter - 1)) << f;
    for (int s = 0; s < 3; ++s) EXPECT_EQ(r.has(kSections[s]), c.sections[s]) << kSections[s];

    ASSERT_EQ(r.console.size(), 2u * c.maxiter);
    for (int k = 1; k <= c.maxiter; ++k) {
      const std::string& alpha = r.console[2 * (k - 1)];
      EXPECT_EQ(alpha.size(), 24u);
      EXPECT_GT(std::stod(alpha), 0.0) << alpha;
      EXPECT_EQ(r.console[2 * k - 1], " Iteration = " + tsu::rec::listInt(k));
    }
  }
}

TEST(ConjMethod, FirstUpdateIsSmoothedByTheMeanFilterAlone) {
  // MAXITER = 1 with the final-time kind, step by step: gradient at Q0, direct solve for it, the ZMAX nodes
  // of the final-time field set to 0, ALPHA = (0.5 * <JJ, P0>) / D, Q0 - ALPHA * P0, then SMOOTHSREDNIY.
  Experiment& e = experiment();
  MDCMN::Shared& G = e.G;
  Field2D eta("ETAT", Bounds{0, G.NX}, Bounds{0, G.NY}), JJ("JJ", Bounds{0, G.NX}, Bounds{0, G.NY});
  tsu::AdjointField PSI("PSI", Bounds{0, G.NX}, Bounds{0, G.NY}, Bounds{0, 2});
  tsu::StationWindows eta4 = G.ETA;
  tsu::StationSeries fs = G.FREAL;
  MDAIP::SOLVEDIRPR(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.RWIN, G.C, G.ZMAX, e.Q0, G.FCOORD, G.MX, G.MY,
                    eta4, G.X1, G.Y1, G.X2, G.Y2, eta, fs);
  MDAIP::SOLVECONJPR4DIRICHLET(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.C, G.ZMAX, G.X1, G.Y1, G.X2, G.Y2,
                               G.F_EXACT_DIRICHLET, eta, PSI);
  MFUNC::GETGRADJ(G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.C, PSI, JJ);
  MDAIP::SOLVEDIRPR(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.RWIN, G.C, G.ZMAX, JJ, G.FCOORD, G.MX, G.MY,
                    eta4, G.X1, G.Y1, G.X2, G.Y2, eta, fs);
  for (std::ptrdiff_t k = 0; k < eta.size(); ++k)
    if (eta.data()[k] == G.ZMAX) eta.data()[k] = 0.0;
  const double alpha = (0.5 * MFUNC::SCALARAB(G.NX, G.NY, JJ, JJ)) / MFUNC::SCALARAB(G.NX, G.NY, eta, eta);
  Field2D Q = e.Q0;
  for (std::ptrdiff_t k = 0; k < Q.size(); ++k) Q.data()[k] = Q.data()[k] - alpha * JJ.data()[k];
  MFUNC::SMOOTHSREDNIY(G.NX, G.NY, Q);

  Experiment::Result r;
  e.run(0, 1, 0, 1, r);
  ASSERT_EQ(r.console.size(), 2u);
  EXPECT_EQ(r.console[0], tsu::rec::listDouble(alpha));
  expectSameField(r.Q, Q);
  // The step lowers the final-time misfit: record 1 of a longer run measures this same iterate.
  Experiment::Result r2;
  e.run(0, 1, 0, 2, r2);
  const auto misfit = r2.lines("NormE_Dirichlet.dat");
  ASSERT_EQ(misfit.size(), 2u);
  EXPECT_LT(std::stod(misfit[1].substr(12)), 0.7 * std::stod(misfit[0].substr(12)));
}

TEST(ConjMethod, KindInForceIsTheLastSetFlag) {
  Experiment& e = experiment();
  Experiment::Result common, dartCommon, dirichlet, dartDirichlet, twoDirichlet;
  e.run(0, 0, 1, 3, common);
  e.run(1, 0, 1, 3, dartCommon);
  e.run(0, 1, 0, 3, dirichlet);
  e.run(1, 1, 0, 3, dartDirichlet);
  e.run(2, 1, 2, 3, twoDirichlet);  // a flag of 2 is not set

  expectSameField(dartCommon.Q, common.Q);
  EXPECT_EQ(dartCommon.console, common.console);
  EXPECT_EQ(readFile(dartCommon.dir.file("NormQ_DART.dat")), readFile(common.dir.file("NormQ_Common.dat")));
  EXPECT_EQ(readFile(dartCommon.dir.file("NormQ_Common.dat")), readFile(common.dir.file("NormQ_Common.dat")));

  for (Experiment::Result* r : {&dartDirichlet, &twoDirichlet}) {
    expectSameField(r->Q, dirichlet.Q);
    EXPECT_EQ(r->console, dirichlet.console);
    EXPECT_EQ(readFile(r->dir.file("NormQ_Dirichlet.dat")), readFile(dirichlet.dir.file("NormQ_Dirichlet.dat")));
  }
  EXPECT_TRUE(dartDirichlet.has("NormQ_DART.dat"));
  EXPECT_FALSE(twoDirichlet.has("NormQ_DART.dat"));
  EXPECT_FALSE(twoDirichlet.has("NormQ_Common.dat"));
  EXPECT_FALSE(dirichlet.has("NormQ_DART.dat"));
  // The misfit histories do not depend on the flags, only on the iterates.
  for (const char* f : kNormE) EXPECT_EQ(dirichlet.lines(f).size(), 3u) << f;
  // Different kinds, different iterations.
  EXPECT_NE(common.console[0], dirichlet.console[0]);
}

TEST(ConjMethod, NoFlagKeepsTheInitialApproximation) {
  Experiment& e = experiment();
  Experiment::Result r;
  e.run(0, 2, 0, 4, r);
  expectSameField(r.Q, e.Q0);
  EXPECT_EQ(r.console, std::vector<std::string>{" No data kind selected: the initial approximation is kept"});
  for (const char* f : kNormQ) EXPECT_FALSE(r.has(f)) << f;
  for (const char* f : kNormE) EXPECT_EQ(indices(r.lines(f)), upTo(0)) << f;
  EXPECT_EQ(indices(r.lines("NormEnergy.dat")), upTo(0));
  for (const char* f : kSections) EXPECT_FALSE(r.has(f)) << f;
}

TEST(ConjMethod, AStepThatCannotBeFormedStopsAtTheIterateReached) {
  const struct {
    const char* what;
    double raise;  // added to the final-time data at every node
    std::string record;
    std::string misfit;  // record 0 of "NormE_Dirichlet.dat"
  } cases[] = {
      // Final-time data equal to the initial approximation's own response: the gradient vanishes, so does
      // the response to the direction, and D = 0 before the first step.
      {"zero denominator", 0.0, " Zero denominator: the iteration stops",
       tsu::rec::listInt(0) + tsu::rec::listDouble(0.0)},
      // The same data raised by 1e200: the gradient and the response to it are so large that D overflows
      // before the first step (the single-precision misfit already has).
      {"non-finite step", 1e200, " Non-finite step: the iteration stops",
       tsu::rec::listInt(0) + tsu::rec::listDouble(static_cast<double>(INFINITY))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Experiment e;
    MDAIP::SOLVEDIRPR(e.G, e.G.DX, e.G.DY, e.G.TAU, e.G.NX, e.G.NY, e.G.NT, e.G.NS, e.G.RWIN, e.G.C, e.G.ZMAX, e.Q0,
                      e.G.FCOORD, e.G.MX, e.G.MY, e.G.ETA, e.G.X1, e.G.Y1, e.G.X2, e.G.Y2, e.G.F_EXACT_DIRICHLET,
                      e.G.FREAL);
    for (std::ptrdiff_t k = 0; k < e.G.F_EXACT_DIRICHLET.size(); ++k) e.G.F_EXACT_DIRICHLET.data()[k] += c.raise;
    Experiment::Result r;
    e.run(0, 1, 0, 3, r);
    EXPECT_EQ(r.console, std::vector<std::string>{c.record});
    expectSameField(r.Q, e.Q0);
    EXPECT_EQ(indices(r.lines("NormQ_Dirichlet.dat")), upTo(0));
    EXPECT_EQ(indices(r.lines("NormEnergy.dat")), upTo(0));
    EXPECT_EQ(r.lines("NormE_Dirichlet.dat"), std::vector<std::string>{c.misfit});
  }
}

TEST(ConjMethod, SectionsTakeTheMiddleRowOfTheSmoothedIterate) {
  // MAXITER = 2 returns iterate 2, whose row NY/2 = 20 (NY = 41) is the section "n=3": nodes I1..I2 of
  // the range 0.5*LXC - 1.5*APP_WIDTH_UP .. 0.5*LXC + APP_WIDTH_DOWN + 0.5*APP_WIDTH_UP, spaced DX.
  Experiment& e = experiment();
  Experiment::Result r;
  e.run(1, 0, 0, 2, r);
  const auto lines = r.lines("Model_InitSurf_1D_n=3.dat");
  const double H = (e.G.DX * e.G.NX) / e.G.NX;
  const int I1 = static_cast<int>((0.5 * (e.G.DX * e.G.NX) - 1.5 * 0.36) / H);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), tsu::rec::listRecords({10.0 * (I1 * H), 10000.0 * (r.Q(I1, 20) - e.G.ZMAX)})[0]);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int i = I1 + static_cast<int>(k);
    EXPECT_EQ(lines[k], tsu::rec::listRecords({10.0 * (i * H), 10000.0 * (r.Q(i, 20) - e.G.ZMAX)})[0]) << i;
  }
  EXPECT_EQ(lines.size(), 21u);  // nodes 10..30: 0.66 / 0.06 falls just below 11, 1.74 / 0.06 + 1 is 30
}

TEST(ConjMethod, SmoothingTreatsOnlyColumnsStrictlyInsideTheSourceRange) {
  // DX = 0.125, LX = 5: the source range 2.0 < x < 3.0 has nodes 16 and 24 on its bounds; only 17..23
  // get the envelope. The row filter acts east of 0.5 * LXC + APP_WIDTH_DOWN = 4.0 (nodes 33 on).
  MDCMN::Shared G;
  G.NX = 40;
  G.NY = 30;
  G.DX = 0.125;
  G.DY = 0.1;
  G.LX = 5.0;
  G.LY = 3.0;
  G.SRC_WIDTH_UP = G.SRC_WIDTH_DOWN = 0.5;
  G.SRC_Y_SOUTH = G.SRC_Y_NORTH = 0.6;  // column threshold 2.1: end node 22
  const double ZMAX = 0.3;
  Field2D Q("Q_", Bounds{0, 40}, Bounds{0, 30});
  for (int j = 0; j <= 30; ++j)
    for (int i = 0; i <= 40; ++i) Q(i, j) = ZMAX + 0.001 * std::sin(0.9 * j + 0.37 * i) * (1.0 + 0.02 * i);

  auto expected = [&](int firstColumn, int lastColumn) {
    Field2D R = Q;
    tsu::Profile1D row("row", Bounds{0, 40}), rowS("rowS", Bounds{0, 40});
    for (int j = 0; j <= 30; ++j) {
      for (int i = 0; i <= 40; ++i) row(i) = Q(i, j);
      MFUNC::WINDOWSMOOTHX(0.0, 5.0, 0.5, 1.5, 0.125, 40, row, 40, ZMAX, rowS);
      for (int i = 0; i <= 40; ++i) R(i, j) = rowS(i);
    }
    tsu::Profile1D col("col", Bounds{0, 30}), colS("colS", Bounds{0, 30});
    for (int i = firstColumn; i <= lastColumn; ++i) {
      for (int j = 0; j <= 30; ++j) col(j) = R(i, j);
      MFUNC::SMOOTHUPCURVE(0.0, 3.0, 0.6, 0.6, 0.1, 30, col, ZMAX, colS);
      for (int j = 0; j <= 30; ++j) R(i, j) = colS(j);
    }
    MFUNC::SMOOTHSREDNIY(40, 30, R);
    return R;
  };

  MGRADMETHOD::SmoothingWork W;
  W.allocate(40, 30);
  Field2D S = Q;
  MGRADMETHOD::smoothIterate(G, 0.125, 40, 30, ZMAX, 40 * 0.125, 0.5, 1.5, S, W);
  expectSameField(S, expected(17, 23));
  const Field2D wider = expected(16, 24);
  bool differs = false;
  for (std::ptrdiff_t k = 0; k < S.size(); ++k) differs |= S.data()[k] != wider.data()[k];
  EXPECT_TRUE(differs);
}

TEST(IndexValueFile, RecordLayout) {
  // Index in 12 columns, value in 24 (a float in 15); a NORM value widened from single precision keeps the
  // digits of the widened number.
  TempDir dir;
  {
    InDir in(dir.path());
    MGRADMETHOD::IndexValueFile f, g;
    f.open("h.dat");
    f.put(3, 0.5);
    f.put(12, static_cast<double>(0.1f));
    f.close();
    g.close();  // never opened: nothing happens
    EXPECT_FALSE(g.isOpen());
    MGRADMETHOD::IndexValueFile s;
    s.open("s.dat");
    s.put(0, 0.25f);
    s.close();
  }
  EXPECT_EQ(readFile(dir.file("h.dat")),
            "           3  0.500000000000000     \r\n"
            "          12  0.100000001490116     \r\n");
  EXPECT_EQ(readFile(dir.file("s.dat")), "           0  0.2500000    \r\n");
}

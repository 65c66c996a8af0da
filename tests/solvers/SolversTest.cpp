#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "base/FatalError.hpp"
#include "solvers/DaIP.hpp"
#include "solvers/Gradient.hpp"
#include "solvers/LiteralSolvers.hpp"
#include "solvers/SolverFixture.hpp"

using fixture::Problem;
using fixture::sameBits;
using tsu::Bounds;

namespace {

void direct(Problem& p, const tsu::Field2D& Q, MDAIP::Workspace& W) {
  MDAIP::SOLVEDIRPR(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.NS, 0.0, p.C, p.ZMAX, Q, p.XY, p.MX, p.MY, p.ETA, p.X1,
                    p.Y1, p.X2, p.Y2, p.ETAT, p.FS, W);
}
void direct(Problem& p, const tsu::Field2D& Q) {
  MDAIP::Workspace W;
  direct(p, Q, W);
}

template <class A>
double maxAbs(const A& a) {
  double m = 0;
  for (std::ptrdiff_t k = 0; k < a.size(); ++k) m = std::max(m, std::fabs(a.data()[k]));
  return m;
}

tsu::AdjointField adjointField(const Problem& p, double fill = 0.0) {
  tsu::AdjointField a("PSI_", Bounds{0, p.NX}, Bounds{0, p.NY}, Bounds{0, 2});
  a.fill(fill);
  return a;
}

// Observations that differ from the model's: the records of a scaled surface, with no-data marks at
// the start of record 1, inside record 2 and over the whole of record 3 (when there are 3 stations).
struct Observed {
  tsu::StationSeries F{"F_EXACT"};
  tsu::Field2D D{"F_EXACT_DIRICHLET"};
};
Observed observe(const Problem& base) {
  Problem p = base;
  for (int j = 0; j <= p.NY; ++j)
    for (int i = 0; i <= p.NX; ++i) p.Q(i, j) = p.ZMAX + 0.7 * (base.Q(i, j) - p.ZMAX) + 0.0003 * std::sin(i + 2.0 * j);
  if (p.NT >= 2) direct(p, p.Q);
  Observed o;
  o.F = p.FS;
  o.D = p.ETAT;
  if (p.NT < 2) {
    o.F.fill(p.ZMAX + 0.002);
    o.D.fill(p.ZMAX + 0.001);
  }
  if (p.NS >= 1)
    for (int n = 0; n <= std::min(3, p.NT); ++n) o.F(n, 1) = p.ZMAX;
  if (p.NS >= 2 && p.NT >= 4) o.F(p.NT / 2, 2) = p.ZMAX, o.F(p.NT, 2) = p.ZMAX;
  if (p.NS >= 3)
    for (int n = 0; n <= p.NT; ++n) o.F(n, 3) = p.ZMAX;
  return o;
}

}  // namespace

// The fast solvers against the literal forms, bit for bit, on grids with and without interior nodes,
// with overlapping windows, a window on the grid edge and a rectangle that reaches past the grid.
TEST(Solvers, MatchLiteralFormBitForBit) {
  struct Case {
    int NX, NY, NT;
    bool stations;
  } cases[] = {{24, 20, 30, true}, {24, 20, 2, true}, {24, 20, 3, true}, {17, 23, 12, true},
               {7, 9, 5, false},   {1, 6, 4, false},  {6, 1, 4, false},  {2, 2, 3, false}};
  MDAIP::Workspace shared;  // one workspace across grids of different sizes
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "NX " << c.NX << " NY " << c.NY << " NT " << c.NT);
    Problem p = fixture::makeProblem(c.NX, c.NY, c.NT);
    if (c.stations) fixture::placeStations(p, {{2, 4}, {4, 6}, {12, 10}});
    Problem l = p;
    direct(p, p.Q, shared);
    literal::SOLVEDIRPR(0, 0, l.DX, l.DY, l.TAU, l.NX, l.NY, l.NT, l.NS, l.C, l.ZMAX, l.Q, l.XY, l.MX, l.MY, l.ETA,
                        l.X1, l.Y1, l.X2, l.Y2, l.ETAT, l.FS);
    EXPECT_TRUE(sameBits(p.ETA, l.ETA));
    EXPECT_TRUE(sameBits(p.ETAT, l.ETAT));
    EXPECT_TRUE(sameBits(p.FS, l.FS));

    const Observed o = observe(p);
    const tsu::StationSeries before = o.F;
    tsu::AdjointField psi = adjointField(p, 7.0), psiL = adjointField(p, 7.0);
    MDAIP::SOLVECONJPR(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.NS, p.C, p.ZMAX, o.F, p.XY, p.MX, p.MY, p.ETA, psi,
                       shared);
    literal::SOLVECONJPR(0, 0, l.DX, l.DY, l.TAU, l.NX, l.NY, l.NT, l.NS, l.C, l.ZMAX, o.F, l.XY, l.MX, l.MY, l.ETA,
                         psiL);
    EXPECT_TRUE(sameBits(psi, psiL));
    if (c.stations) {
      EXPECT_GT(maxAbs(psi), 0.0);
    }
    EXPECT_TRUE(sameBits(p.ETA, l.ETA));  // the residual records
    EXPECT_TRUE(sameBits(o.F, before));

    tsu::Field2D g("JJ_", Bounds{0, p.NX}, Bounds{0, p.NY}), gL = g;
    MFUNC::GETGRADJ(p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.C, psi, g);
    literal::GETGRADJ(l.DX, l.DY, l.TAU, l.NX, l.NY, l.C, psiL, gL);
    EXPECT_TRUE(sameBits(g, gL));

    const tsu::Field2D model = p.ETAT;
    psi.fill(0.0);
    psiL.fill(0.0);
    MDAIP::SOLVECONJPR4DIRICHLET(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.C, p.ZMAX, p.X1, p.Y1, p.X2, p.Y2, o.D,
                                 p.ETAT, psi, shared);
    literal::SOLVECONJPR4DIRICHLET(0, 0, l.DX, l.DY, l.TAU, l.NX, l.NY, l.NT, l.C, l.X1, l.Y1, l.X2, l.Y2, o.D, l.ETAT,
                                   psiL);
    EXPECT_TRUE(sameBits(psi, psiL));
    if (c.NX > 3) {
      EXPECT_GT(maxAbs(psi), 0.0);  // the rectangle starts at i = 3
    }
    EXPECT_TRUE(sameBits(p.ETAT, model));
    MFUNC::GETGRADJ(p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.C, psi, g);
    literal::GETGRADJ(l.DX, l.DY, l.TAU, l.NX, l.NY, l.C, psiL, gL);
    EXPECT_TRUE(sameBits(g, gL));
  }
}

// The conjugate problems with a single level pair (NT = 1: no backward step) and with a few steps
// against the literal forms; the level the text leaves unwritten for NT = 1 comes back as 0. The third
// window reaches past two grid edges: its nodes outside take no part.
TEST(Solvers, ConjugateProblemsWithFewLevels) {
  for (int NT : {1, 2, 5}) {
    Problem p = fixture::makeProblem(16, 14, NT);
    fixture::placeStations(p, {{3, 3}, {4, 4}, {1, 13}});
    for (int k = 1; k <= 3; ++k)
      for (int n = 0; n <= NT; ++n)
        for (int q = 0; q <= p.MY; ++q)
          for (int pp = 0; pp <= p.MX; ++pp) p.ETA(pp, q, n, k) = p.ZMAX + 0.01 * (pp - 2 * q + 3 * n + k);
    tsu::StationSeries F("F", Bounds{0, NT}, Bounds{1, 3});
    F.fill(p.ZMAX + 0.004);
    Problem l = p;
    tsu::AdjointField psi = adjointField(p, 5.0), psiL = adjointField(p, 5.0);
    MDAIP::SOLVECONJPR(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, NT, p.NS, p.C, p.ZMAX, F, p.XY, p.MX, p.MY, p.ETA, psi);
    literal::SOLVECONJPR(0, 0, l.DX, l.DY, l.TAU, l.NX, l.NY, NT, l.NS, l.C, l.ZMAX, F, l.XY, l.MX, l.MY, l.ETA, psiL);
    EXPECT_TRUE(sameBits(psi, psiL)) << NT;
    if (NT == 1) {
      // Overlapping windows: at (4, 4) both residuals at level NT add, station 1 first.
      const double tau2 = p.TAU * p.TAU;
      const double r1 = (p.ZMAX + 0.01 * (3 - 2 * 3 + 3 + 1)) - (p.ZMAX + 0.004);  // window node (3, 3) of station 1
      const double r2 = (p.ZMAX + 0.01 * (2 - 2 * 2 + 3 + 2)) - (p.ZMAX + 0.004);  // window node (2, 2) of station 2
      EXPECT_EQ(psi(4, 4, 1), (0.0 + tau2 * r1) + tau2 * r2);
      EXPECT_EQ(psi(4, 4, 0), 0.0);
      EXPECT_EQ(psi(4, 4, 2), 0.0);
      EXPECT_EQ(psi(12, 12, 1), 0.0);  // in no window
    }

    Problem d = fixture::makeProblem(16, 14, NT);
    tsu::Field2D obs = d.Q;
    for (int j = 0; j <= d.NY; ++j)
      for (int i = 0; i <= d.NX; ++i) obs(i, j) += 0.001 * (i - j);
    tsu::AdjointField dp = adjointField(d, 5.0), dl = adjointField(d, 0.0);
    MDAIP::SOLVECONJPR4DIRICHLET(d.G, d.DX, d.DY, d.TAU, d.NX, d.NY, NT, d.C, d.ZMAX, d.X1, d.Y1, d.X2, d.Y2, obs, d.Q,
                                 dp);
    literal::SOLVECONJPR4DIRICHLET(0, 0, d.DX, d.DY, d.TAU, d.NX, d.NY, NT, d.C, d.X1, d.Y1, d.X2, d.Y2, obs, d.Q, dl);
    EXPECT_TRUE(sameBits(dp, dl)) << NT;
    if (NT == 1) {
      EXPECT_EQ(dp(5, 2, 1), 0.0 - (2.0 * d.TAU) * (d.Q(5, 2) - obs(5, 2)));
    }
  }
}

// One step worked by hand on a 3 by 3 grid in exact binary fractions: DX = 1, DY = 2, TAU = 0.5,
// speed 1, a raised centre and two raised edge nodes. The corners take the column formula (the row
// formula would give (0,0) = 2, (2,0) = 0, (0,2) = 2).
TEST(Solvers, DirectProblemStepByHand) {
  Problem p = fixture::makeProblem(2, 2, 2);
  p.DX = 1;
  p.DY = 2;
  p.TAU = 0.5;
  p.ZMAX = -1;
  p.C.fill(1.0);
  p.Q.fill(0.0);
  p.Q(1, 1) = 1;
  p.Q(1, 0) = 2;
  p.Q(0, 1) = 8;
  p.MX = p.MY = 2;
  fixture::placeStations(p, {{1, 1}});
  p.X1 = 0, p.Y1 = 0, p.X2 = 2, p.Y2 = 4;
  direct(p, p.Q);
  const double level2[3][3] = {{1, 1.9375, 1}, {4.875, 3.53125, 0.875}, {0, 0.4375, 0}};  // [j][i]
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 2; ++i) {
      EXPECT_EQ(p.ETAT(i, j), level2[j][i]) << i << "," << j;
      EXPECT_EQ(p.ETA(i, j, 2, 1), level2[j][i]);
      EXPECT_EQ(p.ETA(i, j, 0, 1), p.Q(i, j));
      EXPECT_EQ(p.ETA(i, j, 1, 1), i == 1 && j == 1 ? 1.75 : p.Q(i, j));  // edges of level 1 keep Q
    }
  EXPECT_EQ(p.FS(0, 1), 1.0);
  EXPECT_EQ(p.FS(1, 1), 1.75);  // Q + (0.5 * TAU2) * (AX + AY) = 1 + 0.125 * (6 + 0)
  EXPECT_EQ(p.FS(2, 1), 3.53125);
}

// A surface of one value everywhere stays that value bit for bit, whatever the speeds.
TEST(Solvers, ConstantSurfaceStaysConstant) {
  Problem p = fixture::makeProblem(20, 18, 25);
  fixture::placeStations(p, {{2, 2}, {3, 3}, {10, 9}});
  const double v = p.ZMAX + 0.1234567;
  p.Q.fill(v);
  direct(p, p.Q);
  for (std::ptrdiff_t m = 0; m < p.ETA.size(); ++m) ASSERT_EQ(p.ETA.data()[m], v);
  for (std::ptrdiff_t m = 0; m < p.FS.size(); ++m) ASSERT_EQ(p.FS.data()[m], v);
  for (int j = 0; j <= p.NY; ++j)
    for (int i = 0; i <= p.NX; ++i) {
      const bool inside = i >= 3 && j <= static_cast<int>(0.6 * p.NY);
      ASSERT_EQ(p.ETAT(i, j), inside ? v : p.ZMAX) << i << "," << j;
    }
}

// Each level reaches one node further: at level NT the rest level holds exactly beyond index
// distance NT from the disturbed node, and the front itself has moved.
TEST(Solvers, DisturbanceTravelsOneNodePerStep) {
  Problem p = fixture::makeProblem(40, 36, 9, false);
  p.Q.fill(p.ZMAX);
  const int i0 = 20, j0 = 17;
  p.Q(i0, j0) = p.ZMAX + 0.5;
  p.X1 = p.Y1 = -1;
  p.X2 = p.Y2 = 100;
  direct(p, p.Q);
  int disturbed = 0;
  for (int j = 0; j <= p.NY; ++j)
    for (int i = 0; i <= p.NX; ++i) {
      const int dist = std::abs(i - i0) + std::abs(j - j0);
      if (dist > p.NT) {
        ASSERT_EQ(p.ETAT(i, j), p.ZMAX) << i << "," << j;
      }
      if (dist == p.NT && p.ETAT(i, j) != p.ZMAX) ++disturbed;
    }
  EXPECT_GT(disturbed, 0);
  EXPECT_NE(p.ETAT(i0 + p.NT, j0), p.ZMAX);
}

// Refusals instead of reading a level that was never made or a node outside the grid.
TEST(Solvers, DirectProblemRefusesTooFewLevelsAndOutsideWindows) {
  Problem p = fixture::makeProblem(12, 12, 1);
  try {
    direct(p, p.Q);
    FAIL() << "NT = 1 accepted";
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), tsu::ERR_SETTINGS);
    EXPECT_NE(std::string(e.what()).find("NT = 1"), std::string::npos);
  }
  Problem w = fixture::makeProblem(12, 12, 4);
  fixture::placeStations(w, {{6, 6}, {1, 6}});  // the second window starts at i = -1
  try {
    direct(w, w.Q);
    FAIL() << "window outside the grid accepted";
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), tsu::ERR_SETTINGS);
    EXPECT_NE(std::string(e.what()).find("station 2"), std::string::npos);
  }
}

// A disturbance in the middle of a uniform basin leaves through the radiation edges: after the wave
// has crossed the basin twice, almost nothing of it is left (closed edges would keep it all).
TEST(Solvers, WaveLeavesThroughRadiationEdges) {
  auto energyAt = [](int NT) {
    Problem p = fixture::makeProblem(60, 60, NT, false);
    p.DY = p.DX;
    p.C.fill(std::sqrt(9.81 * 0.4));
    p.TAU = tsu::units::timeStep(p.DX, p.DY, p.C(0, 0));
    for (int j = 0; j <= 60; ++j)
      for (int i = 0; i <= 60; ++i) p.Q(i, j) = p.ZMAX + 0.01 * std::exp(-((i - 30) * (i - 30) + (j - 30) * (j - 30)) / 8.0);
    p.X1 = p.Y1 = -1;
    p.X2 = p.Y2 = 100;
    direct(p, p.Q);
    double e = 0;
    for (int j = 0; j <= 60; ++j)
      for (int i = 0; i <= 60; ++i) e += (p.ETAT(i, j) - p.ZMAX) * (p.ETAT(i, j) - p.ZMAX);
    return e;
  };
  const double early = energyAt(20);   // the front a sixth of the way to the edges
  const double late = energyAt(240);   // two crossings of the basin
  EXPECT_LT(late, 1e-3 * early);
}

namespace {

// A smooth basin on the unit square with N intervals each way, a final time of `T`, three stations
// and the middle quarter as the rectangle; fields are Gaussian bumps.
struct Refined {
  Problem p;
  explicit Refined(int N, double T) {
    p = fixture::makeProblem(N, N, 2, false);
    const double h = 1.0 / N;
    p.DX = p.DY = h;
    for (int j = 0; j <= N; ++j)
      for (int i = 0; i <= N; ++i) p.C(i, j) = 1.0 + 0.3 * std::sin(2.0 * i * h + j * h);
    p.TAU = tsu::units::timeStep(p.DX, p.DY, 1.3);
    p.NT = static_cast<int>(T / p.TAU);
    p.ZMAX = 0;
    p.X1 = p.Y1 = 0.25;
    p.X2 = p.Y2 = 0.75;
    p.MX = p.MY = 2 * static_cast<int>(0.05 / h) + 2;
    p.NS = 3;
    p.XY.allocate(Bounds{1, 3}, Bounds{1, 2});
    const double at[3][2] = {{0.2, 0.3}, {0.8, 0.5}, {0.6, 0.8}};
    for (int k = 1; k <= 3; ++k) p.XY(k, 1) = at[k - 1][0], p.XY(k, 2) = at[k - 1][1];
    p.shapeOutputs();
  }
  tsu::Field2D bump(double x0, double y0, double s, double a) const {
    tsu::Field2D q("q", Bounds{0, p.NX}, Bounds{0, p.NY});
    for (int j = 0; j <= p.NY; ++j)
      for (int i = 0; i <= p.NX; ++i) {
        const double x = i * p.DX - x0, y = j * p.DY - y0;
        q(i, j) = a * std::exp(-(x * x + y * y) / (s * s));
      }
    return q;
  }
  // Misfits as plain sums: squared residuals of every window node, or of the rectangle's nodes.
  double stationMisfit(const tsu::Field2D& q, const tsu::StationSeries& obs) {
    direct(p, q);
    double s = 0;
    for (int k = 1; k <= p.NS; ++k)
      for (int n = 0; n <= p.NT; ++n)
        for (int b = 0; b <= p.MY; ++b)
          for (int a = 0; a <= p.MX; ++a) s += (p.ETA(a, b, n, k) - obs(n, k)) * (p.ETA(a, b, n, k) - obs(n, k));
    return s;
  }
  double finalMisfit(const tsu::Field2D& q, const tsu::Field2D& obs) {
    direct(p, q);
    double s = 0;
    for (int j = 0; j <= p.NY; ++j)
      for (int i = 0; i <= p.NX; ++i) s += (p.ETAT(i, j) - obs(i, j)) * (p.ETAT(i, j) - obs(i, j));
    return s;
  }
  tsu::Field2D gradient(const tsu::AdjointField& psi) const {
    tsu::Field2D g("JJ_", Bounds{0, p.NX}, Bounds{0, p.NY});
    MFUNC::GETGRADJ(p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.C, psi, g);
    return g;
  }
};

tsu::Field2D plus(const tsu::Field2D& a, double s, const tsu::Field2D& b) {
  tsu::Field2D r = a;
  for (std::ptrdiff_t m = 0; m < r.size(); ++m) r.data()[m] = a.data()[m] + s * b.data()[m];
  return r;
}
double dot(const tsu::Field2D& a, const tsu::Field2D& b) {
  double s = 0;
  for (std::ptrdiff_t m = 0; m < a.size(); ++m) s += a.data()[m] * b.data()[m];
  return s;
}

// The gradient that `conjugate` and GETGRADJ make of the misfit J at surface q: with descentCheck,
// a small step against it lowers J and one along it raises J; returned is the mismatch between the
// directional derivative of J along dq (a central difference, exact for the quadratic misfit) times
// `scale` and <gradient, dq>.
template <class Misfit, class Conjugate>
double gradientMismatch(Refined& r, Misfit&& misfit, Conjugate&& conjugate, double scale, bool descentCheck) {
  const tsu::Field2D q = r.bump(0.45, 0.55, 0.12, 0.6), dq = r.bump(0.55, 0.45, 0.1, 1.0);
  const double J = misfit(q);
  tsu::AdjointField psi = adjointField(r.p);
  conjugate(psi);
  const tsu::Field2D g = r.gradient(psi);
  if (descentCheck) {
    const double step = 0.01 * std::sqrt(J / dot(g, g));
    EXPECT_LT(misfit(plus(q, -step, g)), J);
    EXPECT_GT(misfit(plus(q, step, g)), J);
  }
  const double eps = 1e-4;
  const double dJ = (misfit(plus(q, eps, dq)) - misfit(plus(q, -eps, dq))) / (2 * eps);
  return std::fabs(dJ * scale / dot(g, dq) - 1.0);
}

// Station data: the windows are sums over time levels, so the misfit carries a factor 1/TAU against
// the time integral the gradient belongs to.
double stationMismatch(int N, bool descentCheck) {
  Refined r(N, 0.6);
  Problem& p = r.p;
  direct(p, r.bump(0.5, 0.5, 0.1, 1.0));
  tsu::StationSeries obs = p.FS;
  for (std::ptrdiff_t m = 0; m < obs.size(); ++m) obs.data()[m] += 0.01;
  return gradientMismatch(
      r, [&](const tsu::Field2D& q) { return r.stationMisfit(q, obs); },
      [&](tsu::AdjointField& psi) {
        MDAIP::SOLVECONJPR(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.NS, p.C, p.ZMAX, obs, p.XY, p.MX, p.MY, p.ETA,
                           psi);
      },
      p.TAU, descentCheck);
}

double finalMismatch(int N, bool descentCheck) {
  Refined r(N, 1.5);
  Problem& p = r.p;
  direct(p, r.bump(0.5, 0.5, 0.1, 1.0));
  const tsu::Field2D obs = p.ETAT;
  return gradientMismatch(
      r, [&](const tsu::Field2D& q) { return r.finalMisfit(q, obs); },
      [&](tsu::AdjointField& psi) {
        MDAIP::SOLVECONJPR4DIRICHLET(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.C, p.ZMAX, p.X1, p.Y1, p.X2, p.Y2, obs,
                                     p.ETAT, psi);
      },
      1.0, descentCheck);
}

}  // namespace

// A small step against the gradient lowers the misfit, and the gradient agrees with the misfit's
// directional derivative up to the discretisation: for station data the mismatch shrinks as the grid
// is refined; for the final-time data the conjugate scheme is the discrete adjoint up to the edges.
TEST(Solvers, GradientsOfTheConjugateProblems) {
  const double s20 = stationMismatch(20, true), s40 = stationMismatch(40, false), s80 = stationMismatch(80, false);
  EXPECT_LT(s40, s20);
  EXPECT_LT(s80, s40);
  EXPECT_LT(s80, 2e-3);
  EXPECT_GT(s80, 1e-9);  // a discretisation mismatch, not rounding
  EXPECT_LT(finalMismatch(20, true), 1e-5);
  EXPECT_LT(finalMismatch(40, false), 1e-5);
}

// A rectangle that covers no node: the final-time field is the no-data marker everywhere and the
// final-time conjugate problem has nothing to start from. One of a single node starts from that node.
TEST(Solvers, EmptyAndSingleNodeRectangles) {
  Problem p = fixture::makeProblem(14, 12, 6);
  p.X1 = p.x(9.5);
  p.X2 = p.x(4.5);  // IMAX < IMIN
  direct(p, p.Q);
  for (std::ptrdiff_t m = 0; m < p.ETAT.size(); ++m) ASSERT_EQ(p.ETAT.data()[m], p.ZMAX);
  tsu::Field2D obs = p.Q;
  tsu::AdjointField psi = adjointField(p, 3.0);
  MDAIP::SOLVECONJPR4DIRICHLET(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.C, p.ZMAX, p.X1, p.Y1, p.X2, p.Y2, obs, p.Q,
                               psi);
  for (std::ptrdiff_t m = 0; m < psi.size(); ++m) ASSERT_EQ(psi.data()[m], 0.0);

  p.X1 = p.X2 = p.x(7.5);
  p.Y1 = p.Y2 = p.y(5.5);
  obs(7, 5) += 0.25;
  p.NT = 1;
  MDAIP::SOLVECONJPR4DIRICHLET(p.G, p.DX, p.DY, p.TAU, p.NX, p.NY, p.NT, p.C, p.ZMAX, p.X1, p.Y1, p.X2, p.Y2, obs, p.Q,
                               psi);
  for (int j = 0; j <= p.NY; ++j)
    for (int i = 0; i <= p.NX; ++i) {
      ASSERT_EQ(psi(i, j, 1), i == 7 && j == 5 ? 0.0 - (2.0 * p.TAU) * (p.Q(7, 5) - obs(7, 5)) : 0.0);
    }
}

// The sensitivity matrices against a hand-worked case and against the wave scheme run node by node,
// and the singular-value studies against an independent one-sided Jacobi decomposition.
#include "inversion/GetMatrix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/FatalError.hpp"

namespace {

using MGETA::Matrix;
using tsu::Bounds;
using tsu::IntArray1;
using tsu::Profile1D;
using tsu::SingularValueTable;
using tsu::StationCoords;
using Rows = std::vector<std::vector<double>>;

// The scheme u^(n+1) = B1_ z^n written out node by node, started from u^0 = e(k) and
// u^1 = start * (the first step with u^(-1) = 0). Returns u^0..u^levels.
Rows simulate(double LX, double TMAX, int NX, int NT, const Profile1D& c, int K, int k, double start, int levels) {
  const double tau = TMAX / NT, h = LX / NX;
  std::vector<double> R(NX + 1), B(NX + 1);
  for (int i = 0; i <= NX; ++i) {
    R[i] = std::pow(c(i) * tau / h, 2);
    B[i] = std::pow(tau * K * c(i), 2);
  }
  const double a0 = tau * c(0) * c(0) / h, aN = tau * c(NX) * c(NX) / h;
  auto step = [&](const std::vector<double>& um, const std::vector<double>& u) {
    std::vector<double> up(NX + 1);
    up[0] = u[0] + a0 * (u[1] - u[0]);
    up[NX] = u[NX] - aN * (u[NX] - u[NX - 1]);
    for (int i = 1; i < NX; ++i) {
      const double b = 0.25 * (B[i + 1] + B[i - 1]);
      up[i] = -um[i] + (0.5 * (R[i] + R[i - 1]) + b) * u[i - 1] + (2 - 0.5 * (R[i + 1] + 2 * R[i] + R[i - 1])) * u[i] +
              (0.5 * (R[i] + R[i + 1]) - b) * u[i + 1];
    }
    return up;
  };
  Rows u(levels + 1);
  u[0].assign(NX + 1, 0.0);
  u[0][k] = 1.0;
  u[1] = step(std::vector<double>(NX + 1, 0.0), u[0]);
  for (double& v : u[1]) v *= start;
  for (int n = 2; n <= levels; ++n) u[n] = step(u[n - 2], u[n - 1]);
  return u;
}

Profile1D speeds(int NX) {
  Profile1D c("C1D", Bounds{0, NX});
  for (int i = 0; i <= NX; ++i) c(i) = 0.5 + 0.05 * i + 0.02 * std::sin(1.0 * i);
  return c;
}

StationCoords stations(const std::vector<double>& x) {
  StationCoords f("FCOORD", Bounds{1, static_cast<int>(x.size())}, Bounds{1, 2});
  for (std::size_t s = 0; s < x.size(); ++s) {
    f(static_cast<int>(s) + 1, 1) = x[s];
    f(static_cast<int>(s) + 1, 2) = 7.0;
  }
  return f;
}

IntArray1 kValues(const std::vector<int>& k) {
  IntArray1 a("K_IND", Bounds{1, static_cast<int>(k.size())});
  for (std::size_t j = 0; j < k.size(); ++j) a(static_cast<int>(j) + 1) = k[j];
  return a;
}

double rowScale(const Matrix& a, int r) {
  double m = 0;
  for (int k = a.lbound(1); k <= a.ubound(1); ++k) m = std::max(m, std::fabs(a(r, k)));
  return m;
}

// ---- Station-data matrix --------------------------------------------------------------------------

TEST(GetaDiff, HandWorkedCase) {
  // h = 1, tau = 1, c = 0.5: R_K = 0.25, a0 = aN = 0.25, K = 0.
  // B2_ = [[0.75, 0.25, 0], [0.25, 1.5, 0.25], [0, 0.25, 0.75]].
  MDCMN::Shared G;
  Profile1D c("C1D", Bounds{0, 2});
  c.fill(0.5);
  const StationCoords f = stations({1.0, 0.999, 2.0});  // nodes 1, 0 (truncated), 2
  Matrix A;
  MGETA::GETA_DIFF(G, 2.0, 3.0, 2, 3, c, 0, 3, f, A);
  ASSERT_EQ(A.lbound(0), 0);
  ASSERT_EQ(A.ubound(0), 11);
  ASSERT_EQ(A.ubound(1), 2);
  const Rows expected = {
      {0, 1, 0}, {0.25, 1.5, 0.25}, {0.5625, 1.375, 0.5625},  // station 1: row 1 of B2_*B2_ minus e(1)
      // u^3(1) = B2_ row 1 times u^2 minus u^1(1); u^2 of column k is column k of the level-2 rows.
      {0.25 * 0.625 + 1.5 * 0.5625 + 0.25 * 0.0625 - 0.25, 0.25 * 0.5625 + 1.5 * 1.375 + 0.25 * 0.5625 - 1.5,
       0.25 * 0.0625 + 1.5 * 0.5625 + 0.25 * 0.625 - 0.25},
      {1, 0, 0}, {0.75, 0.25, 0}, {0.625, 0.5625, 0.0625},    // station 2 on node 0: no unit row subtracted
      {0.75 * 0.625 + 0.25 * 0.5625, 0.75 * 0.5625 + 0.25 * 1.375, 0.75 * 0.0625 + 0.25 * 0.5625},
      {0, 0, 1}, {0, 0.25, 0.75}, {0.0625, 0.5625, 0.625},    // station 3 on node NX
      {0.25 * 0.5625 + 0.75 * 0.0625, 0.25 * 1.375 + 0.75 * 0.5625, 0.25 * 0.5625 + 0.75 * 0.625},
  };
  for (int r = 0; r < 12; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(A(r, k), expected[r][k]) << "row " << r << " column " << k;
  // Levels 0 to 2 are exact in binary.
  for (int r : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    for (int k = 0; k < 3; ++k) EXPECT_EQ(A(r, k), expected[r][k]) << "row " << r << " column " << k;
}

TEST(GetaDiff, AgreesWithTheSchemeRunNodeByNode) {
  const int NX = 7;
  const double LX = 1.4;  // h = 0.2
  const Profile1D c = speeds(NX);
  // Stations on node 0, an interior node, node NX, and twice the same node.
  const StationCoords f = stations({0.0, 0.61, 1.4, 0.61});
  const int nodes[] = {0, 3, 7, 3};
  MDCMN::Shared G;
  for (int NT : {3, 4, 5, 6, 9, 10})
    for (int K : {0, 2}) {
      SCOPED_TRACE("NT = " + std::to_string(NT) + ", K = " + std::to_string(K));
      const double TMAX = 0.1 * NT;
      Matrix A;
      MGETA::GETA_DIFF(G, LX, TMAX, NX, NT, c, K, 4, f, A);
      ASSERT_EQ(A.ubound(0), 4 * (NT + 1) - 1);
      // The last level the advance reaches: NT when odd, NT-1 when even.
      const int filled = NT % 2 == 1 ? NT : NT - 1;
      for (int k = 0; k <= NX; ++k) {
        const Rows u = simulate(LX, TMAX, NX, NT, c, K, k, 1.0, NT);
        for (int s = 1; s <= 4; ++s)
          for (int n = 0; n <= NT; ++n) {
            const int r = (s - 1) * (NT + 1) + n;
            if (n > filled)
              EXPECT_EQ(A(r, k), 0.0) << "station " << s << " level " << n;
            else
              EXPECT_NEAR(A(r, k), u[n][nodes[s - 1]], 1e-13 * std::max(1.0, rowScale(A, r)))
                  << "station " << s << " level " << n << " column " << k;
          }
      }
      // Two stations on one node give the same block. The library computes the two rows in different
      // blocks of one product, whose kernels may round differently on some processors.
      for (int n = 0; n <= NT; ++n)
        for (int k = 0; k <= NX; ++k)
          EXPECT_NEAR(A(1 * (NT + 1) + n, k), A(3 * (NT + 1) + n, k),
                      1e-13 * std::max(1.0, rowScale(A, 1 * (NT + 1) + n)));
    }
}

TEST(GetaDiff, NeighbourTermsAreSymmetricOnlyForKZero) {
  // Level-1 rows are rows of B2_: B2_(i, i+1) and B2_(i+1, i) are both 0.5*(R_K(i) + R_K(i+1)) when K = 0,
  // and differ by b(i) + b(i+1) otherwise.
  const int NX = 6;
  const Profile1D c = speeds(NX);
  const StationCoords f = stations({0.3, 0.5});  // h = 0.2: nodes 1 and 2
  MDCMN::Shared G;
  for (int K : {0, 3}) {
    Matrix A;
    MGETA::GETA_DIFF(G, 1.2, 0.5, NX, 5, c, K, 2, f, A);
    const double up = A(1, 2), down = A(6 + 1, 1);
    if (K == 0)
      EXPECT_EQ(up, down);
    else
      EXPECT_GT(down - up, 0.0);
  }
}

TEST(GetaDiff, StationNodeIsTruncated) {
  // h = 0.25 exactly: x = 0.75 takes node 3, the double just below it node 2.
  const Profile1D c = speeds(8);
  const StationCoords f = stations({0.75, std::nextafter(0.75, 0.0)});
  MDCMN::Shared G;
  Matrix A;
  MGETA::GETA_DIFF(G, 2.0, 0.3, 8, 3, c, 1, 2, f, A);
  for (int k = 0; k <= 8; ++k) {
    EXPECT_EQ(A(0, k), k == 3 ? 1.0 : 0.0);
    EXPECT_EQ(A(4, k), k == 2 ? 1.0 : 0.0);
  }
  // XMIN shifts the nodes.
  G.XMIN = -0.25;
  MGETA::GETA_DIFF(G, 2.0, 0.3, 8, 3, c, 1, 2, f, A);
  EXPECT_EQ(A(0, 4), 1.0);
}

TEST(GetaDiff, BrokenLimitsStopWithAMessage) {
  const Profile1D c = speeds(4);
  MDCMN::Shared G;
  Matrix A;
  struct Case {
    int NT;
    double x;
  };
  for (const Case& k : {Case{2, 0.5}, Case{5, -0.2}, Case{5, 0.8 + 0.2}, Case{5, std::nan("")}}) {
    try {
      MGETA::GETA_DIFF(G, 0.8, 0.5, 4, k.NT, c, 0, 1, stations({k.x}), A);
      ADD_FAILURE() << "no error for NT = " << k.NT << ", x = " << k.x;
    } catch (const tsu::FatalError& e) {
      EXPECT_EQ(e.number(), tsu::ERR_SETTINGS);
      EXPECT_NE(std::string(e.what()).find(k.NT < 3 ? "NT >= 3" : "station 1"), std::string::npos) << e.what();
    }
  }
  // The node is truncated toward zero: just under LX + h is node NX, a little below 0 is node 0.
  MGETA::GETA_DIFF(G, 0.8, 0.5, 4, 5, c, 0, 1, stations({std::nextafter(1.0, 0.0)}), A);
  EXPECT_EQ(A(0, 4), 1.0);
  MGETA::GETA_DIFF(G, 0.8, 0.5, 4, 5, c, 0, 1, stations({-0.01}), A);
  EXPECT_EQ(A(0, 0), 1.0);
}

// ---- Final-time matrix ----------------------------------------------------------------------------

TEST(GetaDiffDirichlet, ObservedLevelAndHalvedStart) {
  const int NX = 6;
  const double LX = 1.2;
  const Profile1D c = speeds(NX);
  struct Case {
    int NT, L;
  };
  for (const Case& t : {Case{1, 3}, Case{2, 3}, Case{3, 3}, Case{4, 3}, Case{5, 5}, Case{6, 5}, Case{7, 7}, Case{10, 9}})
    for (int MDIR : {0, 3, NX}) {
      SCOPED_TRACE("NT = " + std::to_string(t.NT) + ", MDIR = " + std::to_string(MDIR));
      const double TMAX = 0.1 * t.NT;
      Matrix A;
      MGETA::GETA_DIFF_DIRICHLET(LX, TMAX, NX, t.NT, c, MDIR, 2, A);
      ASSERT_EQ(A.ubound(0), MDIR);
      ASSERT_EQ(A.ubound(1), NX);
      for (int k = 0; k <= NX; ++k) {
        const Rows u = simulate(LX, TMAX, NX, t.NT, c, 2, k, 0.5, t.L);
        for (int i = 0; i <= MDIR; ++i) EXPECT_NEAR(A(i, k), u[t.L][i], 1e-13 * std::max(1.0, rowScale(A, i)));
      }
    }
}

TEST(GetaDiffDirichlet, NegativeMdirGivesNoRowsAndTooLargeIsRefused) {
  const Profile1D c = speeds(4);
  Matrix A;
  MGETA::GETA_DIFF_DIRICHLET(0.8, 0.5, 4, 5, c, -1, 0, A);
  EXPECT_EQ(A.size(), 0);
  EXPECT_THROW(MGETA::GETA_DIFF_DIRICHLET(0.8, 0.5, 4, 5, c, 5, 0, A), tsu::FatalError);
}

// ---- Singular-value studies -----------------------------------------------------------------------

// Singular values by one-sided Jacobi rotations on the columns (an independent method), descending.
std::vector<double> jacobiSingularValues(const Matrix& a) {
  const int m = static_cast<int>(a.ubound(0) - a.lbound(0) + 1), n = static_cast<int>(a.ubound(1) - a.lbound(1) + 1);
  std::vector<std::vector<double>> col(n, std::vector<double>(m));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) col[j][i] = a(a.lbound(0) + i, a.lbound(1) + j);
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        double alpha = 0, beta = 0, gamma = 0;
        for (int i = 0; i < m; ++i) {
          alpha += col[p][i] * col[p][i];
          beta += col[q][i] * col[q][i];
          gamma += col[p][i] * col[q][i];
        }
        if (alpha == 0 || beta == 0 || std::fabs(gamma) <= 1e-17 * std::sqrt(alpha * beta)) continue;
        off = std::max(off, std::fabs(gamma) / std::sqrt(alpha * beta));
        const double zeta = (beta - alpha) / (2 * gamma);
        const double t = (zeta >= 0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const double cs = 1 / std::sqrt(1 + t * t), sn = cs * t;
        for (int i = 0; i < m; ++i) {
          const double x = col[p][i], y = col[q][i];
          col[p][i] = cs * x - sn * y;
          col[q][i] = sn * x + cs * y;
        }
      }
    if (off < 1e-15) break;
  }
  std::vector<double> sv(n);
  for (int j = 0; j < n; ++j) {
    double s = 0;
    for (double v : col[j]) s += v * v;
    sv[j] = std::sqrt(s);
  }
  std::sort(sv.begin(), sv.end(), [](double x, double y) { return x > y; });
  sv.resize(std::min(m, n));
  return sv;
}

void expectDescendingAndEqual(const SingularValueTable& S, int j, const std::vector<double>& ref) {
  ASSERT_EQ(S.ubound(0) + 1, static_cast<int>(ref.size()));
  for (int i = 0; i <= S.ubound(0); ++i) {
    if (i > 0) {
      EXPECT_GE(S(i - 1, j), S(i, j));
    }
    EXPECT_NEAR(S(i, j), ref[static_cast<std::size_t>(i)], 1e-12 * ref[0]) << "value " << i << " of column " << j;
  }
}

struct StudyCase {
  const char* name;
  int NX, NT, NS, MDIR;
  int nsvDart, nsvDir, nsvCommon;
};

TEST(SingularValueStudies, SizesAndAgreementWithJacobi) {
  const StudyCase cases[] = {
      // (NT+1)*NS below NX+1: the station study keeps (NT+1)*NS values.
      {"few rows", 12, 3, 2, 4, 8, 5, 13},
      // Enough rows: NX+1 values; MDIR = NX gives a square final-time matrix.
      {"many rows", 8, 5, 3, 8, 9, 9, 9},
      // MDIR = 0: one final-time row over the station rows.
      {"one final-time row", 10, 4, 1, 0, 5, 1, 6},
  };
  for (const StudyCase& t : cases) {
    SCOPED_TRACE(t.name);
    const double LX = 0.2 * t.NX, TMAX = 0.1 * t.NT;
    const Profile1D c = speeds(t.NX);
    std::vector<double> xs;
    for (int s = 1; s <= t.NS; ++s) xs.push_back(LX * s / (t.NS + 1));
    const StationCoords f = stations(xs);
    const IntArray1 K = kValues({0, 2, 0});
    MDCMN::Shared G;
    G.INFO = -7;
    std::int32_t NSV = 0;
    SingularValueTable SD("SV_DART"), SR("SV_DIR"), SC("SV_COMMON");

    MGETA::SVDMATRIX(G, LX, TMAX, t.NX, t.NT, c, 3, K, t.NS, f, NSV, SD);
    EXPECT_EQ(NSV, t.nsvDart);
    EXPECT_EQ(G.INFO, 0);
    MGETA::SVDMATRIX_DIRICHLET(G, LX, TMAX, t.NX, t.NT, c, 3, t.MDIR, K, NSV, SR);
    EXPECT_EQ(NSV, t.nsvDir);
    MGETA::SVDMATRIX_COMMON(G, LX, TMAX, t.NX, t.NT, c, 3, t.MDIR, K, t.NS, f, NSV, SC);
    EXPECT_EQ(NSV, t.nsvCommon);
    for (const SingularValueTable* S : {&SD, &SR, &SC}) {
      EXPECT_EQ(S->lbound(0), 0);
      EXPECT_EQ(S->lbound(1), 1);
      EXPECT_EQ(S->ubound(1), 3);
    }

    for (int j = 1; j <= 2; ++j) {
      Matrix dart, dir;
      MGETA::GETA_DIFF(G, LX, TMAX, t.NX, t.NT, c, K(j), t.NS, f, dart);
      MGETA::GETA_DIFF_DIRICHLET(LX, TMAX, t.NX, t.NT, c, t.MDIR, K(j), dir);
      Matrix both("both", Bounds{0, dir.ubound(0) + dart.ubound(0) + 1}, Bounds{0, t.NX});
      for (int k = 0; k <= t.NX; ++k) {
        for (int i = 0; i <= dir.ubound(0); ++i) both(i, k) = dir(i, k);
        for (int i = 0; i <= dart.ubound(0); ++i) both(t.MDIR + 1 + i, k) = dart(i, k);
      }
      expectDescendingAndEqual(SD, j, jacobiSingularValues(dart));
      expectDescendingAndEqual(SR, j, jacobiSingularValues(dir));
      expectDescendingAndEqual(SC, j, jacobiSingularValues(both));
    }
    // Equal K values give equal columns.
    for (const SingularValueTable* S : {&SD, &SR, &SC})
      for (int i = 0; i <= S->ubound(0); ++i) EXPECT_EQ((*S)(i, 1), (*S)(i, 3));
  }
}

TEST(SingularValueStudies, CombinedStudyAfterTheFinalTimeStudyGivesTheSameTable) {
  // The final-time study hands its matrices on through a store; the combined table must not depend on
  // that, and matrices of other arguments must not be taken.
  const int NX = 10, NT = 7, NS = 2, MDIR = 6;
  const double LX = 2.0, TMAX = 0.7;
  const Profile1D c = speeds(NX);
  Profile1D slower = speeds(NX);
  slower(4) *= 0.5;
  const StationCoords f = stations({1.1, 1.5});
  const IntArray1 K = kValues({0, 2, 0}), otherK = kValues({1, 2, 3});
  auto combined = [&](const Profile1D& speed, int mdir, const IntArray1& k, MGETA::FinalMatrixStore* store) {
    MDCMN::Shared G;
    std::int32_t NSV = 0;
    SingularValueTable S("SV_COMMON");
    MGETA::SVDMATRIX_COMMON(G, LX, TMAX, NX, NT, speed, 3, mdir, k, NS, f, NSV, S, store);
    return std::vector<double>(S.data(), S.data() + S.size());
  };
  struct Case {
    const char* name;
    const Profile1D& speed;
    int mdir;
    const IntArray1& k;
  };
  const Case cases[] = {{"same arguments", c, MDIR, K},
                        {"other speeds", slower, MDIR, K},
                        {"fewer rows", c, MDIR - 1, K},
                        {"other K values", c, MDIR, otherK}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    const std::vector<double> cold = combined(t.speed, t.mdir, t.k, nullptr);
    MDCMN::Shared G;
    std::int32_t NSV = 0;
    SingularValueTable SR("SV_DIR");
    MGETA::FinalMatrixStore store;
    MGETA::SVDMATRIX_DIRICHLET(G, LX, TMAX, NX, NT, c, 3, MDIR, K, NSV, SR, &store);
    EXPECT_EQ(combined(t.speed, t.mdir, t.k, &store), cold);
  }
}

TEST(SingularValueStudies, EvenNtLeavesTheStationMatrixRankDeficient) {
  // NT = 4, NS = 1: five rows but the level-4 row is zero, so at most four non-zero values.
  const Profile1D c = speeds(9);
  const IntArray1 K = kValues({1});
  MDCMN::Shared G;
  std::int32_t NSV = 0;
  SingularValueTable S("SV_DART");
  MGETA::SVDMATRIX(G, 1.8, 0.4, 9, 4, c, 1, K, 1, stations({0.9}), NSV, S);
  ASSERT_EQ(NSV, 5);
  EXPECT_GT(S(3, 1), 0.0);
  EXPECT_EQ(S(4, 1), 0.0);
}

TEST(SingularValueStudies, AnOverflowingMatrixGivesANaNColumn) {
  // K = 1000 makes the scheme unstable: its matrix overflows within 300 levels. Its column is NaN and
  // INFO says so; the stable K value before it keeps its values.
  const Profile1D c = speeds(10);
  const IntArray1 K = kValues({0, 1000});
  MDCMN::Shared G;
  std::int32_t NSV = 0;
  SingularValueTable S("SV_DART");
  MGETA::SVDMATRIX(G, 2.0, 30.0, 10, 300, c, 2, K, 1, stations({1.0}), NSV, S);
  EXPECT_EQ(G.INFO, -4);
  for (int i = 0; i < NSV; ++i) {
    EXPECT_TRUE(std::isfinite(S(i, 1)));
    EXPECT_TRUE(std::isnan(S(i, 2)));
  }
}

TEST(SingularValueStudies, NoKValuesGiveATableWithoutColumns) {
  const Profile1D c = speeds(5);
  const IntArray1 K("K_IND", Bounds{1, 0});
  MDCMN::Shared G;
  std::int32_t NSV = 0;
  SingularValueTable S("SV");
  for (int NK : {0, -2}) {
    MGETA::SVDMATRIX(G, 1.0, 0.5, 5, 5, c, NK, K, 1, stations({0.5}), NSV, S);
    EXPECT_EQ(NSV, 6);
    EXPECT_TRUE(S.allocated());
    EXPECT_EQ(S.ubound(0), 5);
    EXPECT_EQ(S.size(), 0);
    MGETA::SVDMATRIX_DIRICHLET(G, 1.0, 0.5, 5, 5, c, NK, 2, K, NSV, S);
    EXPECT_EQ(NSV, 3);
    MGETA::SVDMATRIX_COMMON(G, 1.0, 0.5, 5, 5, c, NK, 2, K, 1, stations({0.5}), NSV, S);
    EXPECT_EQ(NSV, 6);
    EXPECT_EQ(S.size(), 0);
  }
}

TEST(SingularValueStudies, AnAllocatedTableIsReplaced) {
  const Profile1D c = speeds(5);
  const IntArray1 K = kValues({1, 2});
  MDCMN::Shared G;
  std::int32_t NSV = 0;
  SingularValueTable S("SV", Bounds{0, 40}, Bounds{1, 1});
  MGETA::SVDMATRIX_DIRICHLET(G, 1.0, 0.5, 5, 5, c, 2, 5, K, NSV, S);
  EXPECT_EQ(NSV, 6);
  EXPECT_EQ(S.ubound(0), 5);
  EXPECT_EQ(S.ubound(1), 2);
}

TEST(SingularValueStudies, StudyBytesGrowWithTheMatrices) {
  using MGETA::Study;
  // NX = 400, NT = 1500, NS = 8: the station rows alone are 12008 by 802 doubles.
  const double dart = MGETA::studyBytes(Study::DART, 400, 1500, 8, 0);
  EXPECT_GT(dart, 12008.0 * 802 * 8 + 12008.0 * 401 * 8);
  EXPECT_LT(dart, 1.5e8);
  EXPECT_GT(MGETA::studyBytes(Study::COMMON, 400, 1500, 8, 200), dart);
  EXPECT_LT(MGETA::studyBytes(Study::DIRICHLET, 400, 1500, 8, 200), dart);
  // Three final-time matrices of 201 by 401 kept for the combined study count in both studies.
  for (Study s : {Study::DIRICHLET, Study::COMMON})
    EXPECT_EQ(MGETA::studyBytes(s, 400, 1500, 8, 200, 3) - MGETA::studyBytes(s, 400, 1500, 8, 200),
              3.0 * 201 * 401 * 8);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "model/Filters.hpp"

using namespace MFUNC;
using tsu::Bounds;

namespace {

Profile1D profile(const std::vector<double>& v) {
  Profile1D p("F_", Bounds{0, static_cast<int>(v.size()) - 1});
  for (std::size_t k = 0; k < v.size(); ++k) p(static_cast<int>(k)) = v[k];
  return p;
}

Profile1D blank(int N) { return Profile1D("F_SMOOTH", Bounds{0, N}); }

void expectSame(const Profile1D& a, const Profile1D& b, int from, int to) {
  for (int k = from; k <= to; ++k) EXPECT_EQ(a(k), b(k)) << "node " << k;
}

}  // namespace

TEST(BlackmanWindow, Order40EndsMiddleAndSum) {
  Profile1D G("G_", Bounds{0, 40});
  BLACKMANWINDOW(40, G);
  EXPECT_NEAR(G(0), 0.0, 1e-16);
  EXPECT_NEAR(G(40), 0.0, 1e-16);
  EXPECT_NEAR(G(20), 1.0, 1e-15);
  double sum = 0;
  for (int n = 0; n <= 40; ++n) sum += G(n);
  EXPECT_NEAR(sum, 16.8, 1e-13);  // not normalised: 0.42 * order
  for (int n = 0; n <= 40; ++n) EXPECT_NEAR(G(n), G(40 - n), 1e-15) << n;
}

TEST(WindowSmoothX, RestLevelProfileComesBackUnchanged) {
  const double ZMAX = 0.5;
  Profile1D F = profile(std::vector<double>(31, ZMAX)), S = blank(30);
  WINDOWSMOOTHX(0.0, 3.0, 9.0, 0.2, 0.1, 30, F, 40, ZMAX, S);
  expectSame(S, F, 0, 30);
}

TEST(WindowSmoothX, NodesUpToTheCrossingKeepTheirValuesAndTheFirstFilteredIsScaled) {
  // H = 0.125, threshold 0.5 * 2.0 + 0.3 = 1.3: first crossed at node 11 (x = 1.375), so k0 = 12.
  const int N = 40;
  const double ZMAX = 0.4, H = 0.125;
  std::vector<double> v(N + 1);
  for (int k = 0; k <= N; ++k) v[k] = ZMAX + 0.01 * std::sin(0.3 * k) + 0.002 * k;
  Profile1D F = profile(v), S = blank(N);
  WINDOWSMOOTHX(0.0, 2.0, 0.0, 0.3, H, N, F, 40, ZMAX, S);
  expectSame(S, F, 0, 11);
  EXPECT_NEAR(S(12), ZMAX + 16.8 * H * (F(12) - ZMAX), 1e-15);
  EXPECT_NE(S(13), F(13));
}

TEST(WindowSmoothX, IsCausalWithConstantExtension) {
  // The order-2 window is (0, 1, 0) up to rounding: each filtered node takes H times the shifted value one
  // node west, and the start node sees its own value through the extension.
  const int N = 8;
  const double ZMAX = 1.0, H = 0.5;
  Profile1D F = profile({1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8}), S = blank(N);
  WINDOWSMOOTHX(0.0, 4.0, 0.0, -0.9, H, N, F, 2, ZMAX, S);  // threshold 1.1: k0 = 4
  expectSame(S, F, 0, 3);
  EXPECT_NEAR(S(4), ZMAX + H * (F(4) - ZMAX), 1e-15);
  for (int k = 5; k <= N; ++k) EXPECT_NEAR(S(k), ZMAX + H * (F(k - 1) - ZMAX), 1e-15) << k;
}

TEST(WindowSmoothX, NoStartNodeInsideTheProfileLeavesItUnchanged) {
  const int N = 10;
  Profile1D F = profile({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5}), S = blank(N);
  // H = 0.125. Threshold 1.0 + 0.2: only node 10 (1.25) lies beyond it, so k0 would be 11; threshold 2: no
  // node at all. Threshold 1.0 + 0.1: node 9 (1.125) is the first beyond it, k0 = 10, the last node alone.
  for (double wr : {0.2, 1.0}) {
    WINDOWSMOOTHX(0.0, 2.0, 0.0, wr, 0.125, N, F, 40, 0.0, S);
    expectSame(S, F, 0, N);
  }
  WINDOWSMOOTHX(0.0, 2.0, 0.0, 0.1, 0.125, N, F, 40, 0.0, S);
  expectSame(S, F, 0, 9);
  EXPECT_NEAR(S(10), 0.125 * 16.8 * F(10), 1e-13);
}

TEST(SmoothUpCurve, Cases) {
  // H = 1, XMIN = 0, threshold 0.5 * L + WR; the end node i2 is the node just past it.
  struct Case {
    const char* what;
    std::vector<double> f;
    double threshold;
    std::vector<double> expected;  // empty: unchanged
  };
  const std::vector<Case> cases = {
      {"maxima far below the highest candidate: the straight line from i1 to i2",
       {0, 2, 1, 1.5, 1, 1.2, 1, 6, 7},
       6.5,  // i2 = 7
       {0, 2, 2.6666666666666665, 3.333333333333333, 4, 4.666666666666667, 5.333333333333333, 6, 7}},
      {"maxima within the tolerance of the highest are kept",
       {0, 5, 1, 5.0001, 1, 5, 1, 0, 1},
       7.0,  // i2 = 8
       {0, 5, 5.00005, 5.0001, 5.00005, 5, 3.6666666666666665, 2.333333333333333, 1}},
      {"first local maximum at or beyond i2: i1 = 0 and nothing lies between", {0, 1, 2, 3, 4, 5, 4, 3}, 2.0, {}},
      {"no local maximum strictly between i1 and i2", {0, 3, 2, 1, 0, 0, 0}, 5.0, {}},
      {"no strict local maximum at all", {0, 1, 1, 1, 2, 3}, 3.0, {}},
      {"the end node would lie beyond the profile", {0, 2, 1, 3, 1, 4, 0}, 6.0, {}},
      {"no node at or before the threshold", {0, 2, 1, 3, 1, 4, 0}, -1.0, {}},
  };
  for (const Case& c : cases) {
    const int N = static_cast<int>(c.f.size()) - 1;
    Profile1D F = profile(c.f), S = blank(N);
    SMOOTHUPCURVE(0.0, 2.0, 0.0, c.threshold - 1.0, 1.0, N, F, 99.0, S);
    const std::vector<double>& e = c.expected.empty() ? c.f : c.expected;
    for (int k = 0; k <= N; ++k) EXPECT_NEAR(S(k), e[k], 1e-12) << c.what << ", node " << k;
    if (c.expected.empty()) expectSame(S, F, 0, N);
  }
}

TEST(SmoothUpCurve, StraightLineUsesTheNodePositionsFromXmin) {
  // x(k) = XMIN + k * H with XMIN = 1 and H = 0.5: the line runs from (x(1), 4) to (x(6), 9).
  const int N = 7;
  Profile1D F = profile({0, 4, 1, 2, 1, 3, 9, 0}), S = blank(N);
  SMOOTHUPCURVE(1.0, 4.0, 0.0, 1.9, 0.5, N, F, 0.0, S);  // threshold 3.9: last node at or before it is 5
  const double expected[] = {0, 4, 5, 6, 7, 8, 9, 0};
  for (int k = 0; k <= N; ++k) EXPECT_NEAR(S(k), expected[k], 1e-14) << k;
  EXPECT_EQ(S(6), F(6));
}

TEST(WindowSmooth2D, RestLevelFieldStaysAtRestLevel) {
  const double ZMAX = 0.3;
  Field2D F("F_", Bounds{0, 12}, Bounds{0, 9}), S("F_SMOOTH", Bounds{0, 12}, Bounds{0, 9});
  F.fill(ZMAX);
  WINDOWSMOOTH2D(0.1, 0.2, 12, 9, F, 70, ZMAX, S);
  for (int j = 0; j <= 9; ++j)
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(S(i, j), ZMAX);
}

TEST(WindowSmooth2D, BothPassesUseTheWindowOfOrderM) {
  // A unit spike at (2, 3) spreads to DX * DY * G(a) * G(b) at (2 + a, 3 + b): the same order-M window in
  // x as in y (an order-10 window in x would give G10(5) = 1 at a = 5 instead of G20(5)).
  const int NX = 30, NY = 30, M = 20;
  const double DX = 0.5, DY = 0.25;
  Field2D F("F_", Bounds{0, NX}, Bounds{0, NY}), S("F_SMOOTH", Bounds{0, NX}, Bounds{0, NY});
  F(2, 3) = 1.0;
  WINDOWSMOOTH2D(DX, DY, NX, NY, F, M, 0.0, S);
  Profile1D G("G_", Bounds{0, M});
  BLACKMANWINDOW(M, G);
  for (int a = 0; a <= M; ++a)
    for (int b = 0; b <= M; ++b) EXPECT_NEAR(S(2 + a, 3 + b), DX * DY * G(a) * G(b), 1e-15) << a << "," << b;
  EXPECT_EQ(S(1, 3), 0.0);
  EXPECT_EQ(S(2, 2), 0.0);
}

TEST(HilbertSmooth, OnePanelIsAlwaysSkipped) {
  Profile1D F = profile({1.0, 2.0, 3.0}), S = blank(2);
  S.fill(7.0);
  HILBERTSMOOTH(0.0, 1.0, 2, F, S);
  for (int k = 0; k <= 2; ++k) EXPECT_EQ(S(k), 0.0);
}

TEST(HilbertSmooth, SimpsonPanelsAwayFromThePoint) {
  // N = 4 on [0, 4], f = 1: at x = 0 only the panel 2..4 counts,
  // (1/3) * (1/pi) * (1/(-2) + 4/(-3) + 1/(-4)) = -25 / (36 pi).
  Profile1D F = profile({1, 1, 1, 1, 1}), S = blank(4);
  HILBERTSMOOTH(0.0, 4.0, 4, F, S);
  EXPECT_NEAR(S(0), -25.0 / (36.0 * 3.141592653589793), 1e-15);
  EXPECT_NEAR(S(4), 25.0 / (36.0 * 3.141592653589793), 1e-15);
  EXPECT_EQ(FUNG(0.5), 1.0 / (3.141592653589793 * 0.5));
}

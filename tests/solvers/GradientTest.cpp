#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "solvers/Gradient.hpp"

using tsu::Bounds;
using tsu::Field2D;

namespace {

struct Case {
  int NX, NY;
  Field2D C{"C"}, J{"JJ_"};
  tsu::AdjointField P{"PSI_"};
  Case(int nx, int ny) : NX(nx), NY(ny) {
    C.allocate(Bounds{0, NX}, Bounds{0, NY});
    J.allocate(Bounds{0, NX}, Bounds{0, NY});
    P.allocate(Bounds{0, NX}, Bounds{0, NY}, Bounds{0, 2});
    for (int j = 0; j <= NY; ++j)
      for (int i = 0; i <= NX; ++i) {
        C(i, j) = 1.0 + 0.25 * i + 0.5 * j;
        P(i, j, 0) = std::nan("");  // never read
        P(i, j, 1) = 0.5 * i - 0.25 * j * j;
        P(i, j, 2) = P(i, j, 1) + 0.125 * (i + j);
      }
  }
  void run(double DX, double DY, double TAU) { MFUNC::GETGRADJ(DX, DY, TAU, NX, NY, 0, C, P, J); }
};

}  // namespace

TEST(Gradient, EdgesCarryTheTimeDifferenceOnly) {
  for (auto [nx, ny] : {std::pair{1, 3}, std::pair{4, 1}, std::pair{5, 4}}) {
    Case c(nx, ny);
    c.run(0.5, 0.25, 0.5);
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i)
        if (i == 0 || i == nx || j == 0 || j == ny) {
          EXPECT_EQ(c.J(i, j), (c.P(i, j, 2) - c.P(i, j, 1)) / 0.5) << i << "," << j;
        }
  }
}

// An interior node by hand: DX = 0.5, DY = 0.25, TAU = 0.5 at (1, 1) with the speeds and levels
// above. CQ: (0,1) 2.25, (1,1) 3.0625, (2,1) 4, (1,0) 1.5625, (1,2) 5.0625; P: (0,1) -0.25,
// (1,1) 0.25, (2,1) 0.75, (1,0) 0.5, (1,2) -0.5.
// AX = (0.5*(7.0625*0.5))/0.25 - (0.5*(5.3125*0.5))/0.25 = 7.0625 - 5.3125 = 1.75;
// AY = (0.5*(8.125*-0.75))/0.0625 - (0.5*(4.625*-0.25))/0.0625 = -48.75 + 9.25 = -39.5;
// J = 0.25 / 0.5 - 0.25 * (1.75 - 39.5) = 0.5 + 9.4375 = 9.9375.
TEST(Gradient, InteriorNodeByHand) {
  Case c(3, 3);
  c.run(0.5, 0.25, 0.5);
  EXPECT_EQ(c.J(1, 1), 9.9375);
  EXPECT_FALSE(std::isnan(c.J(2, 2)));  // level 0 (NaN) is not read
}

TEST(Gradient, ConstantSolutionGivesZero) {
  Case c(12, 9);
  for (int l = 1; l <= 2; ++l)
    for (int j = 0; j <= 9; ++j)
      for (int i = 0; i <= 12; ++i) c.P(i, j, l) = 0.3;
  c.run(0.1, 0.2, 0.05);
  for (int j = 0; j <= 9; ++j)
    for (int i = 0; i <= 12; ++i) ASSERT_EQ(c.J(i, j), 0.0);
}

// One workspace kept across calls on grids of different sizes gives what a fresh one gives.
TEST(Gradient, KeptWorkspaceMatchesFreshOne) {
  MFUNC::GradientWork W;
  for (auto [nx, ny] : {std::pair{12, 9}, std::pair{5, 4}, std::pair{12, 9}, std::pair{9, 12}}) {
    Case fresh(nx, ny), kept(nx, ny);
    fresh.run(0.5, 0.25, 0.5);
    MFUNC::GETGRADJ(0.5, 0.25, 0.5, nx, ny, 0, kept.C, kept.P, kept.J, W);
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) ASSERT_EQ(kept.J(i, j), fresh.J(i, j)) << nx << "x" << ny << " " << i << "," << j;
  }
}

TEST(Gradient, ZerosKeepTheSignTheirFormulaGives) {
  // On dry land (C = 0) every face term is a signed zero. Node (1, 1) is the first of a vector batch:
  // its west face term is -0, and (P2 - P1)/TAU = -0 there, so the formula gives
  // -0 - (TAU/2) * ((-0 - -0) + (-0 - +0)) = -0, and a west term rounded to +0 would give +0.
  Case c(12, 2);
  c.C.fill(0.0);
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 12; ++i) {
      const double v = i == 1 ? 0.0 : 1.0 - i;  // falling along x through +0 at i = 1
      c.P(i, j, 1) = j == 1 ? v : v - 1.0;      // row 1 a ridge in y
      c.P(i, j, 2) = c.P(i, j, 1);
    }
  c.P(1, 1, 2) = -0.0;
  c.run(0.5, 0.5, 0.25);
  EXPECT_TRUE(std::signbit(c.J(1, 1))) << c.J(1, 1);
}

#include <gtest/gtest.h>

#include <cmath>

#include "model/Func.hpp"

using tsu::Bounds;
using tsu::Field2D;

TEST(VelocityC, SpeedFromDepth) {
  const struct {
    double depth, speed;
  } cases[] = {{-0.5, 0.0}, {0.0, 0.0}, {1.0, std::sqrt(9.81)}, {0.25, std::sqrt(9.81 * 0.25)}, {std::nan(""), 0.0}};
  Field2D b("BATH", Bounds{0, 4}, Bounds{0, 0}), c("C", Bounds{0, 4}, Bounds{0, 0});
  for (int i = 0; i <= 4; ++i) b(i, 0) = cases[i].depth;
  MFUNC::VELOCITYC(4, 0, b, c);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(c(i, 0), cases[i].speed) << cases[i].depth;
}

namespace {
// LX = LY = 10 on 40 steps of 0.25: lobes over x in [3, 5] and [5, 7], y range [3, 7] with tapers
// [3, 4] and [6, 7] (Y_SOUTH = Y_NORTH = 2, Y_TAPER = 1). Peak at x = 4 (i = 16), trough at x = 6 (i = 24).
Field2D surface(double ySouth, double yNorth, double yTaper) {
  Field2D q("Q0", Bounds{0, 40}, Bounds{0, 40});
  MFUNC::FUNCINIT(10.0, 10.0, 40, 40, 0.5, 0.0002, 0.0001, 2.0, 2.0, ySouth, yNorth, yTaper, q);
  return q;
}
}  // namespace

TEST(FuncInit, LobesAndRestLevel) {
  const Field2D q = surface(2.0, 2.0, 1.0);
  for (int j = 0; j <= 40; ++j) {
    EXPECT_EQ(q(20, j), 0.5) << j;  // x = LX/2 lies in both lobes and gets 0 from each
    for (int i = 0; i <= 40; ++i) {
      if (i < 12 || i > 28 || j < 12 || j > 28) {
        EXPECT_EQ(q(i, j), 0.5) << i << "," << j;
      }
    }
  }
  EXPECT_EQ(q(16, 20), 0.5 + 0.0002);  // plateau: the raised cosine is AMP_UP at its crest
  EXPECT_EQ(q(24, 20), 0.5 + (0.0 - 0.0001));
  EXPECT_EQ(q(12, 20), 0.5);  // the lobe ends at x = 3 (cos(-pi) + 1 = 0)
}

TEST(FuncInit, TaperWeights) {
  const Field2D q = surface(2.0, 2.0, 1.0);
  // Rising end y = 3 .. 4 (j = 12 .. 16), falling end y = 6 .. 7 (j = 24 .. 28), along the crest i = 16.
  EXPECT_EQ(q(16, 12), 0.5);               // y = ya: sin(-pi/2) = -1, weight 0
  EXPECT_EQ(q(16, 14), 0.5 + 0.0001);      // y = 3.5: sin(0) = 0, weight 0.5
  EXPECT_EQ(q(16, 16), 0.5 + 0.0002);      // y = yb: weight 1 from the taper formula
  EXPECT_EQ(q(16, 24), 0.5 + 0.0002);      // y = yc
  EXPECT_EQ(q(16, 26), 0.5 + 0.0001);      // y = 6.5
  EXPECT_EQ(q(16, 28), 0.5);               // y = yd
  EXPECT_NEAR(q(16, 13), 0.5 + 0.0002 * 0.5 * (std::sin(-M_PI / 4) + 1), 1e-18);
}

TEST(FuncInit, EmptyPlateauAddsBothTapers) {
  // Y_SOUTH + Y_NORTH < 2 * Y_TAPER: ya = 4, yb = 5.5, yc = 4.5, yd = 6; y = 5 passes both taper tests,
  // each with weight 0.5 * (sin(pi/6) + 1) = 0.75.
  const Field2D q = surface(1.0, 1.0, 1.5);
  EXPECT_NEAR(q(16, 20), 0.5 + 0.0002 * 1.5, 1e-16);
}

TEST(FunBath, SlopeAndRipple) {
  Field2D b("BATH", Bounds{0, 8}, Bounds{0, 2});
  MFUNC::FUNBATH(10.0, 99.0, 8, 2, 0.4, 0.4, b);
  for (int j = 0; j <= 2; ++j) {
    EXPECT_EQ(b(0, j), 0.4);
    EXPECT_NEAR(b(2, j), 0.55, 1e-15);  // x = LX/4: the ripple's crest
    EXPECT_NEAR(b(6, j), 0.25, 1e-15);  // x = 3 LX/4: its trough
  }
  MFUNC::FUNBATH(10.0, 10.0, 8, 2, 0.3, 0.5, b);
  EXPECT_EQ(b(0, 1), 0.3);
  EXPECT_NEAR(b(8, 1), 0.5, 1e-15);
  EXPECT_NEAR(b(4, 1), 0.4, 1e-15);
}

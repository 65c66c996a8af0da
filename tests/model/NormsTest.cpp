#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

#include <cmath>

#include "model/Norms.hpp"

using tsu::Bounds;
using tsu::Field2D;

namespace {

Field2D field(int nx, int ny, double v) { return tsu::test::filledField(nx, ny, v); }

}  // namespace

// The worked examples on NX = NY = 4, DX = DY = 1: row weights 1, 5, 6, 5, 1 sum to 18, so a row of
// ones gives 18/3 = 6, and the total over rows 6 * 18 / 3 = 36.
TEST(Norms, WorkedExamples) {
  EXPECT_EQ(MFUNC::NORMDIR(4, 4, 1.0, 1.0, field(4, 4, 1.0), field(4, 4, 0.0)), 6.0f);
  EXPECT_EQ(MFUNC::NORM(4, 4, 1.0, 1.0, field(4, 4, 2.0), field(4, 4, 1.0)), 0.5f);
  EXPECT_EQ(MFUNC::NORMENERGY(4, 4, 1.0, 1.0, 0.5, field(4, 4, 1.5), field(4, 4, 0.5)), 36.0);
  // Three panels (N = 3): weights 1, 5, 5, 1 give 12/3 = 4 per row; two (N = 2): 1, 4, 1 give 6/3 = 2.
  EXPECT_EQ(MFUNC::NORMDIR(3, 2, 1.0, 1.0, field(3, 2, 1.0), field(3, 2, 0.0)), static_cast<float>(std::sqrt(4.0 * 2.0)));
}

TEST(Norms, EmptySums) {
  EXPECT_EQ(MFUNC::NORMDIR(1, 4, 1.0, 1.0, field(1, 4, 1.0), field(1, 4, 0.0)), 0.0f);
  EXPECT_EQ(MFUNC::NORMENERGY(4, 1, 1.0, 1.0, 0.0, field(4, 1, 1.0), field(4, 1, 0.0)), 0.0);
  EXPECT_TRUE(std::isnan(MFUNC::NORM(4, 1, 1.0, 1.0, field(4, 1, 2.0), field(4, 1, 1.0))));  // 0 / 0
  EXPECT_TRUE(std::isinf(MFUNC::NORM(4, 4, 1.0, 1.0, field(4, 4, 0.0), field(4, 4, 1.0))));
}

// The row sums and totals are single-precision values: the result is the float that the
// single-precision stores make, step by step.
TEST(Norms, SinglePrecisionStores) {
  Field2D a = field(4, 4, 0.0), b = field(4, 4, 0.0);
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i) a(i, j) = 0.1 * (i + 1) + 0.01 * j;
  float fj[5];
  for (int j = 0; j <= 4; ++j) {
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i) {
      const double d0 = std::fabs(a(i - 1, j)), d1 = std::fabs(a(i, j)), d2 = std::fabs(a(i + 1, j));
      s = static_cast<float>(((static_cast<double>(s) + d0 * d0) + 4.0 * (d1 * d1)) + d2 * d2);
    }
    fj[j] = static_cast<float>((0.3 * static_cast<double>(s)) / 3.0);
  }
  float tot = 0.0f;
  for (int j = 1; j <= 3; ++j) {
    const float head = tot + fj[j - 1];
    tot = static_cast<float>((static_cast<double>(head) + 4.0 * static_cast<double>(fj[j])) + static_cast<double>(fj[j + 1]));
  }
  tot = static_cast<float>((0.7 * static_cast<double>(tot)) / 3.0);
  const float expected = static_cast<float>(std::sqrt(static_cast<double>(tot)));
  EXPECT_EQ(MFUNC::NORMDIR(4, 4, 0.3, 0.7, a, b), expected);
  EXPECT_EQ(MFUNC::NORM(4, 4, 0.3, 0.7, a, b), 1.0f);
}

TEST(Norms, StationMisfit) {
  const struct {
    int NT;
    double expected;
  } cases[] = {{2, std::sqrt(6.0)}, {3, std::sqrt(6.0)}, {1, 0.0}, {4, std::sqrt(12.0)}};
  for (const auto& c : cases) {
    tsu::StationSeries a("A_", Bounds{0, c.NT}, Bounds{1, 1}), fm("FM_", Bounds{0, c.NT}, Bounds{1, 1});
    a.fill(1.0);
    fm.fill(0.0);
    EXPECT_DOUBLE_EQ(MFUNC::NORME(c.NT, 1, 3.0, a, fm), c.expected) << c.NT;
  }
  // Two stations: their norms add, not their squares.
  tsu::StationSeries a("A_", Bounds{0, 2}, Bounds{1, 2}), fm("FM_", Bounds{0, 2}, Bounds{1, 2});
  a.fill(1.0);
  fm.fill(0.0);
  EXPECT_EQ(MFUNC::NORME(2, 2, 3.0, a, fm), std::sqrt(6.0) + std::sqrt(6.0));
}

TEST(Norms, PlainSums) {
  tsu::StationWindows w("A_", Bounds{0, 2}, Bounds{0, 3}, Bounds{0, 4}, Bounds{1, 2});
  w.fill(1.0);
  EXPECT_EQ(MFUNC::NORMQUAD(2, 3, 4, 2, w), 3.0 * 4 * 5 * 2);
  w(1, 2, 3, 2) = 3.0;
  EXPECT_EQ(MFUNC::NORMQUAD(2, 3, 4, 2, w), 3.0 * 4 * 5 * 2 + 8.0);
  Field2D a = field(3, 2, 0.0), b = field(3, 2, 0.0);
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 3; ++i) a(i, j) = i + 10 * j, b(i, j) = 1.0 / (1 + i + j);
  double s = 0;
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 2; ++j) s = s + a(i, j) * b(i, j);
  EXPECT_EQ(MFUNC::SCALARAB(3, 2, a, b), s);
  EXPECT_EQ(MFUNC::SCALARAB(3, 2, a, a), 0 + 1 + 4 + 9 + 100 + 121 + 144 + 169 + 400 + 441 + 484 + 529);
}

// SCALARAB adds its products column by column (i outer, j inner) on a field of many columns, with
// terms of widely different sizes, so that any other order of the additions moves bits.
TEST(Norms, ScalarProductKeepsItsOrder) {
  const int NX = 37, NY = 6;
  Field2D a = field(NX, NY, 0.0), b = field(NX, NY, 0.0);
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) {
      a(i, j) = std::pow(10.0, (7 * i + 3 * j) % 17 - 8) * (1.0 + 0.1 * i);
      b(i, j) = std::sin(1.0 + i + 2.0 * j);
    }
  double columns = 0, rows = 0;
  for (int i = 0; i <= NX; ++i)
    for (int j = 0; j <= NY; ++j) columns = columns + a(i, j) * b(i, j);
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) rows = rows + a(i, j) * b(i, j);
  ASSERT_NE(columns, rows);
  EXPECT_EQ(MFUNC::SCALARAB(NX, NY, a, b), columns);
}

/*
 * Checks the two separable smoothers against a plain two-pass filter written out in `reference`,
 * comparing raw bits so that even a different order of additions counts as a difference.
 * SMOOTHSREDNIY is matched with 5-point means (half-width 2) and SMOOTHARR with an 11-point
 * weighted kernel (half-width 5). Further cases cover spikes, constants and grids too narrow for
 * any interior node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>

#include "model/Smoothers.hpp"

using tsu::Bounds;
using tsu::Field2D;

namespace {

// Varies non-linearly in both i and j so that a swapped index or a shifted node changes the
// result.
Field2D wavy(int nx, int ny) {
  Field2D f("ARRIN", Bounds{0, nx}, Bounds{0, ny});
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) f(i, j) = 0.5 + 0.01 * std::sin(1.3 * i + 0.7 * j * j) + 1e-4 * i * j;
  return f;
}

// Compares byte by byte, so differences that `==` hides, such as -0.0 against 0.0, still fail.
bool sameBits(const Field2D& a, const Field2D& b) {
  for (std::ptrdiff_t k = 0; k < a.size(); ++k)
    if (std::memcmp(a.data() + k, b.data() + k, sizeof(double)) != 0) return false;
  return a.size() == b.size();
}

using Kernel = std::function<double(const std::function<double(int)>&)>;

// The two passes written out plainly: ARROUT a copy, x pass into ARRHELP, y pass into ARROUT.
Field2D reference(const Field2D& A, int nx, int ny, int w, const Kernel& kx, const Kernel& ky) {
  // The x pass fills `help` only for columns w..nx-w, and the y pass reads only those columns, so
  // every other node keeps its copied input value.
  Field2D help("H", Bounds{0, nx}, Bounds{0, ny}), out = A;
  for (int j = 0; j <= ny; ++j)
    for (int i = w; i <= nx - w; ++i) help(i, j) = kx([&](int k) { return A(i + k, j); });
  for (int i = w; i <= nx - w; ++i)
    for (int j = w; j <= ny - w; ++j) out(i, j) = ky([&](int k) { return help(i, j + k); });
  return out;
}

// The two means add the same five values in different orders, which the bitwise comparison can
// detect.
double mean5x(const std::function<double(int)>& v) { return ((((v(0) + v(-1)) + v(1)) + v(2)) + v(-2)) / 5.0; }
double mean5y(const std::function<double(int)>& v) { return ((((v(0) + v(-1)) + v(1)) + v(-2)) + v(2)) / 5.0; }
// The weights sum to 1.001 (0.333 + 0.56 + 0.28 - 0.046 - 0.21 + 0.084), which explains the growth
// checked in ConstantGrowsByTheWeightSumInsideOnly.
double weighted11(const std::function<double(int)>& v) {
  return ((((0.333 * v(0) + 0.28 * (v(-1) + v(1))) + 0.14 * (v(-2) + v(2))) + (-0.023) * (v(-3) + v(3))) +
          (-0.105) * (v(-4) + v(4))) +
         0.042 * (v(-5) + v(5));
}

}  // namespace

TEST(SmoothSredniy, SpikeSpreadsToAFiveByFiveSquare) {
  Field2D f("ARRIN", Bounds{0, 20}, Bounds{0, 20});
  f.fill(0.0);
  // The x pass gives 25/5 = 5 in columns 8..12 of row 9, and the y pass spreads each 5 as 1 over
  // rows 7..11.
  f(10, 9) = 25.0;
  MFUNC::SMOOTHSREDNIY(20, 20, f);
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i)
      EXPECT_EQ(f(i, j), (std::abs(i - 10) <= 2 && std::abs(j - 9) <= 2) ? 1.0 : 0.0) << i << "," << j;
}

TEST(SmoothSredniy, FourByFourChangesOnlyTheCentre) {
  const Field2D in = wavy(4, 4);
  Field2D f = in;
  // With nx = ny = 4 and half-width 2, node (2, 2) is the only interior node.
  MFUNC::SMOOTHSREDNIY(4, 4, f);
  double m[5];
  for (int j = 0; j <= 4; ++j) m[j] = ((((in(2, j) + in(1, j)) + in(3, j)) + in(4, j)) + in(0, j)) / 5.0;
  EXPECT_EQ(f(2, 2), ((((m[2] + m[1]) + m[3]) + m[0]) + m[4]) / 5.0);
  f(2, 2) = in(2, 2);
  EXPECT_TRUE(sameBits(f, in));
}

TEST(SmoothSredniy, NarrowGridsAndConstantFields) {
  for (const auto& [nx, ny] : {std::pair{3, 9}, std::pair{9, 3}, std::pair{0, 0}}) {
    const Field2D in = wavy(nx, ny);
    Field2D f = in;
    MFUNC::SMOOTHSREDNIY(nx, ny, f);
    EXPECT_TRUE(sameBits(f, in)) << nx << "x" << ny;
  }
  Field2D c("ARRIN", Bounds{0, 7}, Bounds{0, 6});
  c.fill(0.7);
  MFUNC::SMOOTHSREDNIY(7, 6, c);
  for (std::ptrdiff_t k = 0; k < c.size(); ++k) EXPECT_DOUBLE_EQ(c.data()[k], 0.7);
}

TEST(MeanSmoothers, MatchThePlainTwoPassFilterBitForBit) {
  for (const auto& [nx, ny] : {std::pair{13, 11}, std::pair{4, 17}, std::pair{10, 10}, std::pair{25, 12}}) {
    const Field2D in = wavy(nx, ny);
    Field2D f = in;
    MFUNC::SMOOTHSREDNIY(nx, ny, f);
    if (nx >= 4 && ny >= 4) {
      EXPECT_TRUE(sameBits(f, reference(in, nx, ny, 2, mean5x, mean5y))) << nx << "x" << ny;
    }
    Field2D g = in;
    MFUNC::SMOOTHARR(nx, ny, g);
    // Below 10 in either direction, SMOOTHARR has no interior span and leaves the field unchanged.
    if (nx >= 10 && ny >= 10) {
      EXPECT_TRUE(sameBits(g, reference(in, nx, ny, 5, weighted11, weighted11))) << nx << "x" << ny;
    } else {
      EXPECT_TRUE(sameBits(g, in)) << nx << "x" << ny;
    }
  }
}

TEST(SmoothArr, ConstantGrowsByTheWeightSumInsideOnly) {
  Field2D f("ARRIN", Bounds{0, 12}, Bounds{0, 11});
  f.fill(2.0);
  MFUNC::SMOOTHARR(12, 11, f);
  for (int j = 0; j <= 11; ++j)
    for (int i = 0; i <= 12; ++i) {
      // Interior nodes run from i = 5 to 12 - 5 = 7 and from j = 5 to 11 - 5 = 6, and each of the
      // two passes scales them by 1.001.
      const bool inside = i >= 5 && i <= 7 && j >= 5 && j <= 6;
      if (inside) {
        EXPECT_NEAR(f(i, j), 2.0 * 1.001 * 1.001, 1e-14);
      } else {
        EXPECT_EQ(f(i, j), 2.0);
      }
    }
}

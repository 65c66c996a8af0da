/*
 * Builds starting fields on the grid (0:NX, 0:NY) with positions i * LX / NX and j * LY / NY from
 * 0: wave speed from depth, an initial surface of a raised-cosine uplift and depression about the
 * middle of x, tapered in y from 0 at ya to 1 between yb and yc and back to 0 at yd, and a depth
 * rising linearly in x with a sine ripple.
 */
#include "model/Func.hpp"

#include <cmath>

namespace MFUNC {

namespace {
constexpr double PI = 3.141592653589793;
}

void VELOCITYC(std::int32_t NX, std::int32_t NY, const Field2D& BATH_, Field2D& C_) {
  // Each node on its own: the loop order is free, so walk the rows as they lie in memory.
  for (std::int32_t j = 0; j <= NY; ++j)
    for (std::int32_t i = 0; i <= NX; ++i) {
      const double b = BATH_(i, j);
      // Negative depths, and NaN, give speed 0. Example: depth 10 gives about 9.9.
      C_(i, j) = b >= 0 ? std::sqrt(9.81 * b) : 0.0;
    }
}

void FUNCINIT(double LX, double LY, std::int32_t NX, std::int32_t NY, double ZMAX, double AMP_UP, double AMP_DOWN,
              double WIDTH_UP, double WIDTH_DOWN, double Y_SOUTH, double Y_NORTH, double Y_TAPER, Field2D& Q0_) {
  const double hx = LX / static_cast<double>(NX);
  const double hy = LY / static_cast<double>(NY);
  for (std::int32_t j = 0; j <= NY; ++j)
    for (std::int32_t i = 0; i <= NX; ++i) Q0_(i, j) = ZMAX;

  const double xa = 0.5 * LX - WIDTH_UP;
  const double xm = 0.5 * LX;
  const double xb = 0.5 * LX + WIDTH_DOWN;
  const double ya = 0.5 * LY - Y_SOUTH;
  const double yb = (0.5 * LY - Y_SOUTH) + Y_TAPER;
  const double yc = (0.5 * LY + Y_NORTH) - Y_TAPER;
  const double yd = 0.5 * LY + Y_NORTH;

  for (std::int32_t j = 0; j <= NY; ++j) {
    const double y = static_cast<double>(j) * hy;
    // The three y tests are made one after the other; with an empty plateau a node can pass two.
    auto addAcross = [&](double& q, double f) {
      if (ya <= y && y <= yb) q = q + f * (0.5 * (std::sin(PI * (((y - 0.5 * LY) + Y_SOUTH) - 0.5 * Y_TAPER) / Y_TAPER) + 1.0));
      if (yb < y && y < yc) q = q + f;
      if (yc <= y && y <= yd)
        q = q + f * (0.5 * ((0.0 - std::sin(PI * (((y - 0.5 * LY) - Y_NORTH) + 0.5 * Y_TAPER) / Y_TAPER)) + 1.0));
    };
    for (std::int32_t i = 0; i <= NX; ++i) {
      const double x = static_cast<double>(i) * hx;
      if (xa <= x && x <= xm)
        addAcross(Q0_(i, j), (0.5 * AMP_UP) * (std::cos(PI * (((x + x) - LX) + WIDTH_UP) / WIDTH_UP) + 1.0));
      if (xm <= x && x <= xb)
        addAcross(Q0_(i, j),
                  0.0 - (0.5 * AMP_DOWN) * (std::cos(PI * (((x + x) - LX) - WIDTH_DOWN) / WIDTH_DOWN) + 1.0));
    }
  }
}

void FUNBATH(double LX, double /*LY*/, std::int32_t NX, std::int32_t NY, double H1, double H2, Field2D& BATH_) {
  const double hx = LX / static_cast<double>(NX);
  for (std::int32_t j = 0; j <= NY; ++j)
    for (std::int32_t i = 0; i <= NX; ++i) {
      const double x = static_cast<double>(i) * hx;
      // The ripple is 0 at both ends and y is not used. Example: at x = LX / 4 the depth is H1 +
      // 0.15 + (H2 - H1) / 4.
      BATH_(i, j) = (0.15 * std::sin((6.283185307179586 * x) / LX) + (x * (H2 - H1)) / LX) + H1;
    }
}

}  // namespace MFUNC

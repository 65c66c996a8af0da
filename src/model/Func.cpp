#include "model/Func.hpp"

#include <cmath>

namespace MFUNC {

void VELOCITYC(std::int32_t NX, std::int32_t NY, const Field2D& BATH_, Field2D& C_) {
  for (std::int32_t i = 0; i <= NX; ++i)
    for (std::int32_t j = 0; j <= NY; ++j) {
      const double b = BATH_(i, j);
      C_(i, j) = b >= 0 ? std::sqrt(9.81 * b) : 0.0;
    }
}

void FUNBATH(double LX, double /*LY*/, std::int32_t NX, std::int32_t NY, double H1, double H2, Field2D& BATH_) {
  const double hx = LX / static_cast<double>(NX);
  for (std::int32_t j = 0; j <= NY; ++j)
    for (std::int32_t i = 0; i <= NX; ++i) {
      const double x = static_cast<double>(i) * hx;
      BATH_(i, j) = (0.15 * std::sin((6.283185307179586 * x) / LX) + (x * (H2 - H1)) / LX) + H1;
    }
}

}  // namespace MFUNC

#include "model/TestSource.hpp"

#include <cmath>
#include <string>

#include "base/FatalError.hpp"

namespace MFUNC {

namespace {
constexpr double PI = 3.141592653589793;
std::int32_t randomState = 0;  // one generator per process, single-threaded by design
}  // namespace

double MODELINITSURF_NOISELEVXY(double LX, double LY, double /*ZMAX*/, double AMP, double R0, double X, double Y) {
  const double DXC = X - 0.5 * LX;
  const double DYC = Y - 0.5 * LY;
  const double r = std::sqrt(DXC * DXC + DYC * DYC);
  double F = 0.0;
  if (r < R0 && r > 0.0 - R0) F = F + (0.5 * AMP) * (std::cos((PI * r) / R0) + 1.0);
  return F;
}

double MODELINITSURF_NOISELEVR(double /*ZMAX*/, double AMP, double R0, double RDIST) {
  double F = 0.0;
  if (RDIST < R0) F = F + (0.5 * AMP) * (std::cos((PI * RDIST) / R0) + 1.0);
  return F;
}

double GETROOTJ0(std::int32_t K) {
  if (K < -1)
    tsu::refuseSettings("GETROOTJ0: K = " + std::to_string(K) + "; the number of the zero must be -1 or more");
  double x = 0.0;
  double PREV = j0(0.0);
  std::int32_t COUNT = -1;
  while (COUNT != K) {
    x = x + 0.001;  // repeated addition: the zeros carry its rounding
    const double CUR = j0(x);
    if (PREV * CUR < 0) COUNT = COUNT + 1;
    PREV = CUR;
  }
  return x - 0.5 * 0.001;
}

double RANDOM(std::int32_t SEED) {
  if (randomState == 0) randomState = SEED;
  // The product wraps in 32 bits; % truncates toward zero, so the remainder keeps the product's sign.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(randomState) * 19423u);
  randomState = product % 811;
  return static_cast<double>(randomState) / 811.0;
}

namespace testonly {
void resetRandom() { randomState = 0; }
}  // namespace testonly

}  // namespace MFUNC

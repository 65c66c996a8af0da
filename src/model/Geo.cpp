/*
 * Converts a grid given by its geographic corners to non-dimensional form: LATLNGTOXY gives
 * great-circle distances in km, DIMVARXY uses two of them along the corner box's edges to get
 * half-extents and scales the speed and surface fields, and BILINTERPOL interpolates inside a
 * cell.
 */
#include "model/Geo.hpp"

#include <cmath>

namespace MFUNC {

namespace {
constexpr double DEGREE = 0.017453;            // deliberately not pi/180
constexpr double EARTH_RADIUS = 6372.796875;  // km, the single-precision value of 6372.797
}  // namespace

void LATLNGTOXY(double LAT1, double LNG1, double LAT2, double LNG2, double& DIST) {
  const double dlng = (LNG1 - LNG2) * DEGREE;
  const double dlat = (LAT1 - LAT2) * DEGREE;
  const double a = std::sin(0.5 * dlat) * std::sin(0.5 * dlat) +
                   ((std::cos(LAT2 * DEGREE) * std::cos(LAT1 * DEGREE)) * std::sin(0.5 * dlng)) * std::sin(0.5 * dlng);
  // t is half the central angle, the atan of sqrt(a) / sqrt(1 - a); it is doubled below.
  const double t = std::atan(std::sqrt(a) / std::sqrt(1.0 - a));
  DIST = (t + t) * EARTH_RADIUS;
}

void DIMVARXY(std::int32_t NX, std::int32_t NY, double LAT1, double LNG1, double LAT2, double LNG2,
              const Field2D& STARTC, const Field2D& STARTQ, double& LSCALE, double& RATIO, double& H0, double& LXN,
              double& LYN, Field2D& ENDC, Field2D& ENDQ) {
  double eastWest = 0, northSouth = 0;
  // Both extents are measured from the first corner, east-west along latitude LAT1 and north-south
  // along longitude LNG1, then turned into metres.
  LATLNGTOXY(LAT1, LNG1, LAT1, LNG2, eastWest);
  LATLNGTOXY(LAT1, LNG1, LAT2, LNG1, northSouth);
  eastWest = eastWest * 1000.0;
  northSouth = northSouth * 1000.0;
  LSCALE = 10000.0;
  LXN = (0.5 * eastWest) / LSCALE;
  LYN = (0.5 * northSouth) / LSCALE;

  // Samples every s-th node; s is 100 only when NX and NY both reach 160. For example, NX = NY =
  // 400 gives s = 100 and 5 by 5 = 25 samples.
  const std::int32_t s = (NX / 10 > 15 && NY / 10 > 15) ? 100 : 10;
  double sum = 0;
  for (std::int32_t jj = 0; jj <= NY / s; ++jj)
    for (std::int32_t ii = 0; ii <= NX / s; ++ii) sum = sum + STARTC(ii * s, jj * s);
  const std::int64_t samples = (std::int64_t(NX / s) + 1) * (std::int64_t(NY / s) + 1);
  H0 = sum / static_cast<double>(samples);
  RATIO = LSCALE / H0;

  for (std::int32_t j = 0; j <= NY; ++j)
    for (std::int32_t i = 0; i <= NX; ++i) {
      ENDC(i, j) = STARTC(i, j) / H0;
      ENDQ(i, j) = STARTQ(i, j) / LSCALE;
    }
}

double BILINTERPOL(double X1, double Y1, double X2, double Y2, double F11, double F21, double F12, double F22,
                   double X, double Y) {
  // Interpolates along x on the rows Y1 and Y2 first, then along y between those two results.
  const double r1 = (F11 * (X2 - X) + F21 * (X - X1)) / (X2 - X1);
  const double r2 = (F12 * (X2 - X) + F22 * (X - X1)) / (X2 - X1);
  return (r1 * (Y2 - Y) + r2 * (Y - Y1)) / (Y2 - Y1);
}

}  // namespace MFUNC

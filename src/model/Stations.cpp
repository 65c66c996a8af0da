#include "model/Stations.hpp"

namespace MFUNC {

void GETDART(double DART_X1, double DART_Y1, double DART_X2, double DART_Y2, std::int32_t NS, tsu::StationCoords& XY_) {
  if (NS < 1) return;
  const double STEP = (DART_X2 - DART_X1) / static_cast<double>(NS);
  const double SLOPE = (DART_Y2 - DART_Y1) / (DART_X2 - DART_X1);
  for (std::int32_t k = 1; k <= NS; ++k) {
    XY_(k, 1) = DART_X1 + STEP * static_cast<double>(k);
    XY_(k, 2) = SLOPE * (XY_(k, 1) - DART_X1) + DART_Y1;
  }
}

}  // namespace MFUNC

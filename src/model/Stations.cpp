/*
 * Fills station coordinates from a DartLine, each y computed from that station's stored x; NS
 * below 1 writes nothing.
 */
#include "model/Stations.hpp"

namespace MFUNC {

void GETDART(double DART_X1, double DART_Y1, double DART_X2, double DART_Y2, std::int32_t NS, tsu::StationCoords& XY_) {
  if (NS < 1) return;
  const DartLine line(DART_X1, DART_Y1, DART_X2, DART_Y2, NS);
  for (std::int32_t k = 1; k <= NS; ++k) {
    XY_(k, 1) = line.x(k);
    XY_(k, 2) = line.y(XY_(k, 1));
  }
}

}  // namespace MFUNC

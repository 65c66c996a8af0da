#pragma once
// Model units (length 10 km, time 100 s) and the sizes a run derives from its settings. Every factor
// between the file units of Input.ini and the model lives here, so that the checks before a run and
// the run itself cannot drift apart: each conversion is one multiplication (or the one division of a
// depth) in double precision.
#include <cmath>
#include <cstdint>

namespace tsu::units {

// The unit a value carries in the files (Input.ini, Model_Bath.dat, the plot files).
enum class Unit { None, Km, M, S };

// A file value into model units.
inline double toModel(double v, Unit u) {
  switch (u) {
    case Unit::Km: return v * 0.1;
    case Unit::M: return v * 0.0001;
    case Unit::S: return v * 0.01;
    case Unit::None: break;
  }
  return v;
}

// A model value back into file units, for the plot files and for messages.
inline double toFile(double v, Unit u) {
  switch (u) {
    case Unit::Km: return v * 10.0;
    case Unit::M: return v * 10000.0;
    case Unit::S: return v * 100.0;
    case Unit::None: break;
  }
  return v;
}

// A depth of the bathymetry file (km) into model units.
inline double depthToModel(double z) { return z / 10.0; }

// ---- Derived sizes ---------------------------------------------------------------------------------
// MAIN takes each size as the truncation toward zero of a quotient; the validator tests the quotient
// first (fitsInt32), so that the truncation is defined.

// True when q is finite and its truncation toward zero fits a 32-bit integer.
inline bool fitsInt32(double q) { return std::isfinite(q) && q > -2147483649.0 && q < 2147483648.0; }

// NX = int(LX/DX), NY = int(LY/DY): the last node index of an axis of length L and step D.
inline double nodeQuotient(double L, double D) { return L / D; }
// MX = (int(RWIN/DX) + 1) * 2, MY likewise with DY: the station window's size less one, always even.
inline double windowQuotient(double RWIN, double D) { return RWIN / D; }
inline std::int32_t windowSize(double quotient) { return (static_cast<std::int32_t>(quotient) + 1) * 2; }
// The same size in doubles, for the checks of a quotient whose size may not fit.
inline double windowExtent(double quotient) { return (std::trunc(quotient) + 1) * 2; }
// TAU from the steps and the largest wave speed CMAX.
inline double timeStep(double DX, double DY, double CMAX) {
  return ((0.8 * DX) * DY) / (CMAX * std::sqrt(DX * DX + DY * DY));
}
// NT = int(TMAX/TAU): the last time level.
inline double levelQuotient(double TMAX, double TAU) { return TMAX / TAU; }
// MDIR = int((X2 - X1)/DX): the last row of the final-time sensitivity matrix.
inline double rowQuotient(double X1, double X2, double DX) { return (X2 - X1) / DX; }

}  // namespace tsu::units

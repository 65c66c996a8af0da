#include "driver/Validate.hpp"

#include <unistd.h>

#include <cmath>
#include <sstream>

#include "driver/FatalError.hpp"

namespace tsu::validate {

namespace {

std::string num(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

void positiveFinite(double v, const char* name, const char* unit, double toFile) {
  if (!(std::isfinite(v) && v > 0))
    refuseSettings(std::string(name) + " = " + num(v * toFile) + " " + unit + " in Input.ini; it must be a positive number");
}

}  // namespace

bool fitsInt32(double q) { return std::isfinite(q) && q > -2147483649.0 && q < 2147483648.0; }

double physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 1e18;
  return static_cast<double>(pages) * static_cast<double>(size);
}

void checkpointA(const MDCMN::Shared& G) {
  positiveFinite(G.LX, "LX", "km", 10.0);
  positiveFinite(G.LY, "LY", "km", 10.0);
  positiveFinite(G.TMAX, "TMAX", "s", 100.0);
  positiveFinite(G.DX, "DX", "m", 10000.0);
  positiveFinite(G.DY, "DY", "m", 10000.0);
  if (!(std::isfinite(G.RWIN) && G.RWIN >= 0))
    refuseSettings("RWIN = " + num(G.RWIN * 10000.0) + " m in Input.ini; it must be a number of 0 or more");
  if (G.NS < 0) refuseSettings("NS = " + std::to_string(G.NS) + " in Input.ini; the number of stations cannot be negative");

  const double qx = G.LX / G.DX, qy = G.LY / G.DY;
  if (!fitsInt32(qx) || !fitsInt32(qy))
    refuseSettings("LX/DX or LY/DY does not fit a 32-bit node count (LX/DX = " + num(qx) + ", LY/DY = " + num(qy) + ")");
  const double nx = std::trunc(qx), ny = std::trunc(qy);
  if (nx < 2 || ny < 2)
    refuseSettings("the grid needs at least 3 nodes each way: NX = int(LX/DX) = " + num(nx) + ", NY = int(LY/DY) = " +
                   num(ny) + " (LX, DX, LY, DY in Input.ini)");
  if (nx + 1 > 2147483647.0 || ny + 1 > 2147483647.0)
    refuseSettings("NX or NY is too large for 32-bit indices");
  const double rx = G.RWIN / G.DX, ry = G.RWIN / G.DY;
  if (!fitsInt32(rx) || !fitsInt32(ry) || (std::trunc(rx) + 1) * 2 > 2147483647.0 ||
      (std::trunc(ry) + 1) * 2 > 2147483647.0)
    refuseSettings("RWIN/DX or RWIN/DY does not fit a 32-bit window size (RWIN = " + num(G.RWIN * 10000.0) + " m)");

  // The grid arrays of a run: the shared ones and the work arrays of the reconstruction.
  const double nodes = (nx + 1) * (ny + 1);
  const double bytes = nodes * 8.0 * 16.0;
  if (bytes > physicalMemory())
    refuseSettings("the grid of " + num(nx + 1) + " by " + num(ny + 1) + " nodes needs about " + num(bytes / 1e9) +
                   " GB, more than this machine's memory (LX, LY, DX, DY in Input.ini)");
}

void checkpointB(const MDCMN::Shared& G, double MAXC) {
  if (!(MAXC > 0))
    refuseSettings("the bathymetry in Model_Bath.dat has no positive depth: every wave speed is 0 and the time step "
                   "TAU is undefined");
  const double q = G.TMAX / G.TAU;
  if (!std::isfinite(G.TAU) || !(G.TAU > 0) || !fitsInt32(q))
    refuseSettings("the time step TAU = " + num(G.TAU) + " (model units) gives no valid number of time levels for TMAX = " +
                   num(G.TMAX * 100.0) + " s");
  if (G.NT < 2)
    refuseSettings("NT = " + std::to_string(G.NT) + " time levels: TMAX = " + num(G.TMAX * 100.0) +
                   " s in Input.ini must be at least two time steps TAU = " + num(G.TAU * 100.0) + " s");
  // The time-dependent arrays: station windows and series, two final-time fields.
  const double ns = G.NS > 0 ? G.NS : 0;
  const double nt1 = static_cast<double>(G.NT) + 1;
  const double eta = (G.MX + 1.0) * (G.MY + 1.0) * nt1 * ns;
  const double bytes = (eta + 3 * nt1 * ns + nt1 + 2.0 * (G.NX + 1.0) * (G.NY + 1.0)) * 8.0;
  if (bytes > physicalMemory())
    refuseSettings("the station windows and series of NT = " + std::to_string(G.NT) + " time levels and NS = " +
                   std::to_string(G.NS) + " stations need about " + num(bytes / 1e9) +
                   " GB, more than this machine's memory (TMAX, RWIN, NS in Input.ini)");
}

}  // namespace tsu::validate

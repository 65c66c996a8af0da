/*
 * Refuses, before any work starts, settings that would make a run impossible or undefined, and
 * otherwise returns without effect. checkpointA checks the lengths, steps, RWIN and NS, derives
 * the node counts by truncating LX/DX and LY/DY once both quotients fit 32 bits, weighs the grid
 * and station-window arrays against physicalMemory, then checks the plot windows, middle-row
 * sections, station windows and reconstruction limits. checkpointB reads G.NX, G.NY, G.MX, G.MY,
 * G.TAU and G.NT as the caller has set them, checks the time levels and the time-dependent arrays,
 * and weighs the singular-value studies against the memory already committed.
 */
#include "driver/Validate.hpp"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "base/FatalError.hpp"
#include "base/Platform.hpp"
#include "base/Settings.hpp"
#include "base/Units.hpp"
#include "inversion/GetMatrix.hpp"
#include "io/RecordGNU.hpp"
#include "model/Sections.hpp"
#include "model/Stations.hpp"
#include "solvers/Scheme.hpp"

namespace tsu::validate {

using sys::physicalMemory;
using units::fitsInt32;

namespace {

// Fifteen significant digits show a refused value as it was meant, e.g. 0.1 prints as 0.1 and not
// with the noise of seventeen digits.
std::string num(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

// A value in model units as its file unit gives it.
std::string km(double v) { return num(units::toFile(v, units::Unit::Km)); }
// Metres and seconds go back to their file units the same way as kilometres, so a message quotes
// DX, RWIN or TAU in the unit Input.ini uses.
std::string m(double v) { return num(units::toFile(v, units::Unit::M)); }
std::string s(double v) { return num(units::toFile(v, units::Unit::S)); }

void positiveFinite(double v, const char* name, units::Unit unit, const char* unitName) {
  // The negated form also refuses NaN, which fails every comparison; 0, -5, NaN and infinity are
  // all refused.
  if (!(std::isfinite(v) && v > 0))
    refuseSettings(std::string(name) + " = " + num(units::toFile(v, unit)) + " " + unitName +
                   " in Input.ini; it must be a positive number");
}

// The reconstruction filters and sections its iterate from the second update on; without a data flag
// it makes no update at all.
bool filteredUpdates(const MDCMN::Shared& G) {
  // With MAXITER = 1 only the first update runs, so the limits that the row filter and the column
  // envelope set on later updates do not apply.
  return G.MAXITER >= 2 && (settings::takesStationData(G) || settings::takesFinalTimeData(G));
}

std::string nodes(const MGNU::NodeRange& r) {
  // A range whose ends could not be formed (ok false) is shown as text, so the message can still
  // be built.
  return r.ok ? std::to_string(r.first) + ".." + std::to_string(r.last) : "(not a number)";
}

// The plot windows of the surface files, the middle-row sections and the station windows.
// MX, MY: the station window's size in nodes less one, as MAIN will set it.
void plotAndStationWindows(const MDCMN::Shared& G, const MDCMN::Settings& F, std::int32_t nx, std::int32_t ny,
                           std::int32_t MX, std::int32_t MY) {
  // One description of the grid, shared by the plot-window refusal and the station refusals.
  const std::string grid = "the grid 0.." + std::to_string(nx) + " by 0.." + std::to_string(ny) + " (LX = " +
                           km(G.LX) + " km, LY = " + km(G.LY) + " km, DX = " + m(G.DX) + " m, DY = " + m(G.DY) +
                           " m in Input.ini)";
  const MGNU::NodeRange wi = MGNU::resizeWindow(0.0, G.LX, nx, MGNU::PLOT_WX);
  const MGNU::NodeRange wj = MGNU::resizeWindow(0.0, G.LY, ny, MGNU::PLOT_WY);
  // Both plot windows must lie within the nodes 0..nx and 0..ny; the message prints the node
  // ranges found.
  if (!wi.inside(nx) || !wj.inside(ny))
    refuseSettings("the surface plot files cover 24.5 km each side of the centre in x and 45 km in y, nodes " +
                   nodes(wi) + " in x and " + nodes(wj) + " in y, which leave " + grid +
                   ": the domain must be at least about 49 km by 90 km plus a grid step or two each way");

  // The sections of the initial approximation (node step LX/NX) and, from the second iteration of the
  // reconstruction on, its own sections (node step DX*NX/NX).
  auto sections = [&](double len) {
    // XA and XB bound the section in x for the given length and the two approximation widths.
    const auto [XA, XB] = MFUNC::sectionRange(len, G.APP_WIDTH_UP, G.APP_WIDTH_DOWN);
    const MGNU::NodeRange r = MGNU::profileRange(0.0, len, nx, XA, XB);
    if (!r.inside(nx))
      refuseSettings("the middle-row sections run over nodes " + nodes(r) + " (x from " + km(XA) + " to " + km(XB) +
                     " km), outside the nodes 0.." + std::to_string(nx) + ": APP_WIDTH_UP = " +
                     num(F.APP_WIDTH_UP) + " m and APP_WIDTH_DOWN = " + num(F.APP_WIDTH_DOWN) +
                     " m in Input.ini are too wide for LX = " + km(G.LX) + " km (DX = " + m(G.DX) + " m)");
  };
  // Sections of the initial approximation use LX itself.
  sections(G.LX);
  // DX*nx is LXC in CONJMETHOD and falls below LX whenever LX/DX is not whole, e.g. LX/DX = 33.3
  // gives nx = 33 and DX*nx of about 0.991*LX, so the sections are checked again at that length.
  if (filteredUpdates(G)) sections(G.DX * static_cast<double>(nx));

  // Without stations there are no station windows to check.
  if (G.NS < 1) return;
  // The line gives y as a function of x, so equal end abscissae leave y undefined.
  if (G.DART_X1 == G.DART_X2)
    refuseSettings("DART_X1 = DART_X2 = " + num(F.DART_X1) + " km in Input.ini: a station line parallel to the y axis "
                   "leaves the stations' y undefined (NS = " + std::to_string(G.NS) + ")");
  const MFUNC::DartLine line(G.DART_X1, G.DART_Y1, G.DART_X2, G.DART_Y2, G.NS);
  for (std::int32_t k = 1; k <= G.NS; ++k) {
    const double x = line.x(k), y = line.y(x);
    // The quotients are tested against 32 bits before stationWindow turns a position into node
    // indices.
    const double qx = x / G.DX, qy = y / G.DY;  // XMIN = YMIN = 0
    auto refuseStation = [&](const std::string& fault) {
      refuseSettings("station " + std::to_string(k) + " of NS = " + std::to_string(G.NS) + " at x = " + km(x) +
                     " km, y = " + km(y) + " km " + fault + " of " + grid + " (DART_X1, DART_Y1, DART_X2, DART_Y2, " +
                     "NS and RWIN = " + m(G.RWIN) + " m in Input.ini)");
    };
    if (!fitsInt32(qx) || !fitsInt32(qy)) refuseStation("lies outside");
    // The window starts at node I0, J0 and spans MX+1 by MY+1 nodes; windowInside checks it
    // against 0..nx by 0..ny.
    const MDAIP::scheme::Window w = MDAIP::scheme::stationWindow(0.0, 0.0, G.DX, G.DY, MX, MY, x, y);
    if (!MDAIP::scheme::windowInside(w, MX, MY, nx, ny))
      refuseStation("has its window of nodes " + std::to_string(w.I0) + ".." + std::to_string(w.I0 + MX) + " by " +
                    std::to_string(w.J0) + ".." + std::to_string(w.J0 + MY) + " outside");
  }
}

// The grid arrays of a run: the shared ones and the work arrays of the reconstruction.
double gridBytes(double nx, double ny) { return (nx + 1) * (ny + 1) * 8.0 * 16.0; }

// The singular-value studies under their flags: the station rows need levels 0..3 and every station
// node int(x/h), h = LX/NX, within 0..NX; the final-time rows need 0 <= MDIR <= NX; the dense matrices
// must fit in memory next to the run's arrays (COMMITTED bytes).
void sensitivityStudies(const MDCMN::Shared& G, const MDCMN::Settings& F, double committed) {
  const bool dart = settings::takesStationData(G);
  const bool dir = settings::takesFinalTimeData(G);
  // stationMatrix writes the rows r0..r0+3 of each station, which lie within that station's NT+1
  // rows only when NT >= 3.
  if (dart && G.NT < 3)
    refuseSettings("NT = " + std::to_string(G.NT) + " time levels: the station-data sensitivity matrix (DART_FLAG or " +
                   "COMMON_FLAG = 1) needs NT >= 3; TMAX = " + s(G.TMAX) +
                   " s in Input.ini must be at least three time steps TAU = " + s(G.TAU) + " s");
  if (dart && G.NS >= 1) {
    // The sensitivity matrices use the step LX/NX of Maps::build, not DX.
    const double h = G.LX / static_cast<double>(G.NX);
    const MFUNC::DartLine line(G.DART_X1, G.DART_Y1, G.DART_X2, G.DART_Y2, G.NS);
    for (std::int32_t k = 1; k <= G.NS; ++k) {
      const double q = (line.x(k) - G.XMIN) / h;
      // The same test as in stationMatrix: q strictly between -1 and NX+1 truncates toward zero to
      // a node in 0..NX, e.g. q = -0.5 gives 0 and q = NX + 0.9 gives NX.
      if (!(q > -1.0 && q < G.NX + 1.0))
        refuseSettings("station " + std::to_string(k) + " of NS = " + std::to_string(G.NS) + " at x = " +
                       km(line.x(k)) + " km lies outside the nodes 0.." + std::to_string(G.NX) +
                       " of the station-data sensitivity matrix, node step LX/NX = " + km(h) +
                       " km (DART_X1, DART_X2, NS in Input.ini)");
    }
  }
  // mdir stays 0 without the final-time flag; it still enters the row count and the byte estimates
  // below.
  double mdir = 0;
  if (dir) {
    const double q = units::rowQuotient(G.X1, G.X2, G.DX);
    // A quotient that does not fit 32 bits becomes -1, so the range test refuses it.
    mdir = fitsInt32(q) ? std::trunc(q) : -1;
    if (mdir < 0 || mdir > G.NX)
      refuseSettings("the final-time sensitivity matrix (DIRICHLET_FLAG or COMMON_FLAG = 1) has the rows 0..MDIR, "
                     "MDIR = int((X2 - X1)/DX) = " + (fitsInt32(q) ? num(std::trunc(q)) : num(q)) +
                     ", which must lie within 0.." + std::to_string(G.NX) + " (X1 = " + num(F.X1) + " km, X2 = " +
                     num(F.X2) + " km, DX = " + m(G.DX) + " m in Input.ini)");
  }

  const double ns = G.NS > 0 ? G.NS : 0;
  // The combined matrix has (NT+1)*NS + MDIR + 1 rows, which rowCount in GetMatrix refuses beyond
  // the 32-bit limit; the test is made in doubles so that nothing overflows.
  if ((G.NT + 1.0) * ns + mdir + 1 > 2147483647.0)
    refuseSettings("the sensitivity matrices of NT = " + std::to_string(G.NT) + " time levels and NS = " +
                   std::to_string(G.NS) + " stations have more rows than 32-bit indices reach (TMAX, NS in Input.ini)");
  struct Flagged {
    std::int32_t flag;
    MGETA::Study study;
    const char* name;
  };
  for (const Flagged& f : {Flagged{G.DART_FLAG, MGETA::Study::DART, "DART_FLAG"},
                           Flagged{G.DIRICHLET_FLAG, MGETA::Study::DIRICHLET, "DIRICHLET_FLAG"},
                           Flagged{G.COMMON_FLAG, MGETA::Study::COMMON, "COMMON_FLAG"}}) {
    if (f.flag != 1) continue;
    // With both DIRICHLET_FLAG and COMMON_FLAG set, the final-time matrix of each of the NK values
    // is kept for reuse, and studyBytes counts those copies.
    const double kept = G.DIRICHLET_FLAG == 1 && G.COMMON_FLAG == 1 && G.NK > 0 ? G.NK : 0;
    const double bytes = MGETA::studyBytes(f.study, G.NX, G.NT, ns, mdir, kept);
    if (bytes + committed > physicalMemory())
      refuseSettings("the singular-value study of " + std::string(f.name) + " = 1 needs about " + num(bytes / 1e9) +
                     " GB for its dense matrices (NX = " + std::to_string(G.NX) + ", NT = " + std::to_string(G.NT) +
                     ", NS = " + std::to_string(G.NS) + ", MDIR = " + num(mdir) + "), which with the run's " +
                     num(committed / 1e9) + " GB of arrays is more than this machine's memory of " +
                     num(physicalMemory() / 1e9) + " GB (LX, DX, TMAX, NS, X1, X2 in Input.ini)");
  }
}

// The conjugate gradient method: at least one update; from the second on, the row filter needs a node
// east of its threshold before the last one and the column envelope its end node inside the grid.
void reconstruction(const MDCMN::Shared& G, const MDCMN::Settings& F, double nx, double ny) {
  if (G.MAXITER < 1)
    refuseSettings("MAXITER = " + std::to_string(G.MAXITER) +
                   " in Input.ini; the conjugate gradient method needs at least 1 iteration");
  if (!filteredUpdates(G)) return;
  // The limit puts the filter threshold 0.5*DX*nx + APP_WIDTH_DOWN before the x of node nx-1, e.g.
  // DX = 500 m and nx = 200 give 49500 m.
  const double rowLimit = 0.5 * G.DX * nx - G.DX;
  if (!(G.APP_WIDTH_DOWN < rowLimit))
    refuseSettings("APP_WIDTH_DOWN = " + num(F.APP_WIDTH_DOWN) + " m in Input.ini must be less than 0.5*DX*NX - DX = " +
                   m(rowLimit) + " m (DX = " + m(G.DX) + " m, NX = " + num(nx) +
                   "): with MAXITER = " + std::to_string(G.MAXITER) +
                   " the reconstruction filters every row east of LX/2 + APP_WIDTH_DOWN");
  // top is the y of the last grid row, e.g. LY = 100.5 km and DY = 1 km give ny = 100 and a top of
  // 100 km.
  const double top = ny * G.DY;
  if (!(0.5 * G.LY + G.SRC_Y_NORTH < top))
    refuseSettings("LY/2 + SRC_Y_NORTH = " + km(0.5 * G.LY + G.SRC_Y_NORTH) + " km (SRC_Y_NORTH = " +
                   num(F.SRC_Y_NORTH) + " m in Input.ini) must lie below the last grid row NY*DY = " + km(top) +
                   " km: with MAXITER = " + std::to_string(G.MAXITER) +
                   " the reconstruction smooths columns up to the north end of the source");
}

}  // namespace

// Order matters: the scalars are checked first, so the quotients below are formed only from
// positive finite values, and the node counts exist before the helpers that take them.
void checkpointA(const MDCMN::Shared& G, const MDCMN::Settings& F) {
  positiveFinite(G.LX, "LX", units::Unit::Km, "km");
  positiveFinite(G.LY, "LY", units::Unit::Km, "km");
  positiveFinite(G.TMAX, "TMAX", units::Unit::S, "s");
  positiveFinite(G.DX, "DX", units::Unit::M, "m");
  positiveFinite(G.DY, "DY", units::Unit::M, "m");
  // RWIN may be 0, which leaves a window of the station node alone.
  if (!(std::isfinite(G.RWIN) && G.RWIN >= 0))
    refuseSettings("RWIN = " + m(G.RWIN) + " m in Input.ini; it must be a number of 0 or more");
  if (G.NS < 0) refuseSettings("NS = " + std::to_string(G.NS) + " in Input.ini; the number of stations cannot be negative");

  const double qx = units::nodeQuotient(G.LX, G.DX), qy = units::nodeQuotient(G.LY, G.DY);
  if (!fitsInt32(qx) || !fitsInt32(qy))
    refuseSettings("LX/DX or LY/DY does not fit a 32-bit node count (LX/DX = " + num(qx) + ", LY/DY = " + num(qy) + ")");
  // Truncation is defined here only because the quotients were found to fit 32 bits, e.g. LX/DX =
  // 100.7 gives NX = 100 and the nodes 0..100.
  const double nx = std::trunc(qx), ny = std::trunc(qy);
  // Fewer than 3 nodes each way would leave no interior node.
  if (nx < 2 || ny < 2)
    refuseSettings("the grid needs at least 3 nodes each way: NX = int(LX/DX) = " + num(nx) + ", NY = int(LY/DY) = " +
                   num(ny) + " (LX, DX, LY, DY in Input.ini)");
  if (nx + 1 > 2147483647.0 || ny + 1 > 2147483647.0)
    refuseSettings("NX or NY is too large for 32-bit indices");
  const double rx = units::windowQuotient(G.RWIN, G.DX), ry = units::windowQuotient(G.RWIN, G.DY);
  if (!fitsInt32(rx) || !fitsInt32(ry) || units::windowExtent(rx) > 2147483647.0 ||
      units::windowExtent(ry) > 2147483647.0)
    refuseSettings("RWIN/DX or RWIN/DY does not fit a 32-bit window size (RWIN = " + m(G.RWIN) + " m)");
  const double mx = units::windowExtent(rx), my = units::windowExtent(ry);

  // Sixteen arrays of (nx+1)*(ny+1) doubles, e.g. nx = ny = 1000 needs about 128 MB.
  const double bytes = gridBytes(nx, ny);
  if (bytes > physicalMemory())
    refuseSettings("the grid of " + num(nx + 1) + " by " + num(ny + 1) + " nodes needs about " + num(bytes / 1e9) +
                   " GB, more than this machine's memory (LX, LY, DX, DY in Input.ini)");
  // FCOORD comes with the grid arrays, and the station windows of checkpoint B hold at least
  // three time levels: a station count that even the shortest run could not hold allocates nothing.
  const double stationBytes = static_cast<double>(G.NS) * (2.0 + (mx + 1) * (my + 1) * 3.0) * 8.0;
  // Each station costs 2 coordinates plus three time levels of its window, e.g. an 11 by 11 window
  // gives 365 doubles, 2920 bytes.
  if (bytes + stationBytes > physicalMemory())
    refuseSettings("NS = " + std::to_string(G.NS) + " stations with windows of " + num(mx + 1) + " by " + num(my + 1) +
                   " nodes need at least " + num((bytes + stationBytes) / 1e9) +
                   " GB, more than this machine's memory (NS, RWIN in Input.ini)");

  // The casts are defined because nx, ny and both window quotients were checked against 32 bits
  // above.
  plotAndStationWindows(G, F, static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny), units::windowSize(rx),
                        units::windowSize(ry));
  reconstruction(G, F, nx, ny);
}

void checkpointB(const MDCMN::Shared& G, const MDCMN::Settings& F, double MAXC) {
  // The negated test also refuses a NaN MAXC.
  if (!(MAXC > 0))
    refuseSettings("the bathymetry in Model_Bath.dat has no positive depth: every wave speed is 0 and the time step "
                   "TAU is undefined");
  const double q = units::levelQuotient(G.TMAX, G.TAU);
  // NT + 1 time levels are counted in 32 bits.
  if (!std::isfinite(G.TAU) || !(G.TAU > 0) || !fitsInt32(q) || q >= 2147483647.0)
    refuseSettings("the time step TAU = " + num(G.TAU) + " (model units) gives no valid number of time levels for TMAX = " +
                   s(G.TMAX) + " s");
  // Fewer than two steps leave no room for the scheme's three levels.
  if (G.NT < 2)
    refuseSettings("NT = " + std::to_string(G.NT) + " time levels: TMAX = " + s(G.TMAX) +
                   " s in Input.ini must be at least two time steps TAU = " + s(G.TAU) + " s");
  // The time-dependent arrays: station windows and series, two final-time fields.
  const double ns = G.NS > 0 ? G.NS : 0;
  const double nt1 = static_cast<double>(G.NT) + 1;
  // MX = MY = 10, NT = 1000 and NS = 5 give 121*1001*5 = 605605 doubles of station windows.
  const double eta = (G.MX + 1.0) * (G.MY + 1.0) * nt1 * ns;
  const double bytes = (eta + 3 * nt1 * ns + nt1 + 2.0 * (G.NX + 1.0) * (G.NY + 1.0)) * 8.0;
  if (bytes > physicalMemory())
    refuseSettings("the station windows and series of NT = " + std::to_string(G.NT) + " time levels and NS = " +
                   std::to_string(G.NS) + " stations need about " + num(bytes / 1e9) +
                   " GB, more than this machine's memory (TMAX, RWIN, NS in Input.ini)");
  // The studies are weighed against the memory these arrays and the grid arrays already take.
  sensitivityStudies(G, F, bytes + gridBytes(G.NX, G.NY));
}

}  // namespace tsu::validate

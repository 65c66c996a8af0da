/*
 * Writes plot files as text records: surface blocks over a window of the grid, depth blocks over
 * the whole grid, a column table, a station list and a row profile. The window and profile writers
 * open the file, turn physical limits into a NodeRange through resizeWindow or profileRange, and
 * check it with inside before the first record, so a bad range ends the run through outsideGrid.
 * writeBlocks does the shared column-by-column walk, placing node i at XMIN + i * (XMAX - XMIN) /
 * NX and taking each value from a lambda of the caller.
 */
#include "io/RecordGNU.hpp"

#include <cmath>

#include "base/FatalError.hpp"
#include "base/Records.hpp"
#include "base/Units.hpp"

namespace MGNU {

namespace {

using tsu::rec::Writer;
using tsu::units::toFile;
using tsu::units::Unit;

std::string range(const NodeRange& r) {
  if (!r.ok) return "(undefined)";
  return std::to_string(r.first) + ".." + std::to_string(r.last);
}

// A writer told to visit nodes outside its field stops the run rather than read beside it.
[[noreturn]] void outsideGrid(Writer& w, const std::string& what) {
  w.close();
  throw tsu::FatalError(tsu::ERR_SUBSCRIPT, "file '" + w.name() + "': " + what);
}

// One block of records x (km), y (km), VALUE(i, j) per visited column i of the grid box of G, a blank
// record after each; every STEP-th node of RI and RJ.
template <class Value>
void writeBlocks(Writer& w, const MDCMN::Shared& G, std::int32_t NX, std::int32_t NY, const NodeRange& ri,
                 const NodeRange& rj, std::int64_t step, Value value) {
  const double hx = (G.XMAX - G.XMIN) / static_cast<double>(NX);
  const double hy = (G.YMAX - G.YMIN) / static_cast<double>(NY);
  for (std::int64_t i = ri.first; i <= ri.last; i += step) {
    const double x = toFile(G.XMIN + static_cast<double>(i) * hx, Unit::Km);
    for (std::int64_t j = rj.first; j <= rj.last; j += step) {
      const double y = toFile(G.YMIN + static_cast<double>(j) * hy, Unit::Km);
      w.list({x, y, value(i, j)});
    }
    w.list({});
  }
}

}  // namespace

NodeRange resizeWindow(double MIN, double MAX, std::int32_t N, double W) {
  const double h = (MAX - MIN) / static_cast<double>(N);
  const double c = (MAX - MIN) * 0.5;
  // Window edges c - W and c + W in node steps from MIN. Example: MIN 0, MAX 50, N 100, W 2.45
  // give h 0.5, c 25, q1 45.1 and q2 54.9.
  const double q1 = ((c - W) - MIN) / h;
  const double q2 = ((c + W) - MIN) / h;
  NodeRange r;
  // Tested before the casts, since converting a double outside the integer range to an integer is
  // undefined.
  if (!tsu::units::fitsInt32(q1) || !tsu::units::fitsInt32(q2)) {
    r.ok = false;
    return r;
  }
  // The cast truncates toward zero, so a q1 of -0.5 still yields node 0.
  r.first = static_cast<std::int64_t>(q1);
  const std::int64_t stop = static_cast<std::int64_t>(q2) + 1;
  // Continuing the example: first 45, stop 55, last = 45 + 3 * (10 / 3) = 54, so the step-3 walk
  // visits 45, 48, 51, 54 and lands exactly on last. A stop before first gives an empty range.
  r.last = stop >= r.first ? r.first + 3 * ((stop - r.first) / 3) : r.first - 1;
  return r;
}

NodeRange profileRange(double XMIN, double LX, std::int32_t NX, double XA, double XB) {
  const double H = LX / static_cast<double>(NX);
  const double q1 = (XA - XMIN) / H;
  // The added 1 carries the range one node past XB. Example: XMIN 0, LX 50, NX 100, XA 10, XB 20
  // give H 0.5 and nodes 20..41.
  const double q2 = (XB - XMIN) / H + 1.0;
  NodeRange r;
  if (!tsu::units::fitsInt32(q1) || !tsu::units::fitsInt32(q2)) {
    r.ok = false;
    return r;
  }
  r.first = static_cast<std::int64_t>(q1);
  r.last = static_cast<std::int64_t>(q2);
  return r;
}

void RECORDGNUFILERESIZEQ(const MDCMN::Shared& G, std::int32_t /*UNIT*/, const std::string& FILENAME,
                          std::int32_t FILENAME_LEN, std::int32_t& IERR, double WX, double WY, const Field2D& Q_,
                          double ZMAX, std::int32_t NX, std::int32_t NY, std::string* FAULT) {
  Writer w;
  IERR = w.open(tsu::sys::fileName(FILENAME, FILENAME_LEN));
  if (IERR != 0) {
    if (FAULT) *FAULT = w.openFault();
    return;
  }
  const NodeRange ri = resizeWindow(G.XMIN, G.XMAX, NX, WX);
  const NodeRange rj = resizeWindow(G.YMIN, G.YMAX, NY, WY);
  // Checked before any record is written, so a window leaving the grid ends the run instead of
  // reading outside Q_.
  if (!ri.inside(NX) || !rj.inside(NY))
    outsideGrid(w, "the plot window, nodes " + range(ri) + " in x and " + range(rj) + " in y, leaves the grid 0.." +
                       std::to_string(NX) + ", 0.." + std::to_string(NY));
  writeBlocks(w, G, NX, NY, ri, rj, 3,
              [&](std::int64_t i, std::int64_t j) { return toFile(Q_(i, j) - ZMAX, Unit::M); });
  w.close();
}

void RECORDGNUFILESMALL(const MDCMN::Shared& G, std::int32_t /*UNIT*/, const std::string& FILENAME,
                        std::int32_t FILENAME_LEN, std::int32_t& IERR, const Field2D& ARRAY, std::int32_t NX,
                        std::int32_t NY) {
  Writer w;
  IERR = w.open(tsu::sys::fileName(FILENAME, FILENAME_LEN));
  if (IERR != 0) return;
  // The whole grid at step 1 needs no range check; a failed open returns with IERR set and no
  // fault text.
  writeBlocks(w, G, NX, NY, NodeRange{0, NX}, NodeRange{0, NY}, 1,
              [&](std::int64_t i, std::int64_t j) { return toFile(ARRAY(i, j), Unit::Km); });
  w.close();
}

void RECORDGNU2DFILEPACK(std::int32_t /*UNIT*/, const std::string& FILENAME, std::int32_t FILENAME_LEN,
                         const tsu::Array<double, 2>& ARRAY, std::int32_t N1, std::int32_t N2) {
  Writer w;
  w.openOrStop(tsu::sys::fileName(FILENAME, FILENAME_LEN));
  std::string row;
  // Assigning g15(r) restarts the reused string, so each record begins with its own row index.
  for (std::int32_t r = 0; r <= N1; ++r) {
    row = tsu::rec::g15(r);
    for (std::int32_t k = 1; k <= N2; ++k) row += tsu::rec::g15(ARRAY(r, k));
    w.record(row);
  }
  w.close();
}

void RECORDGNU2D_DART(std::int32_t /*UNIT*/, const std::string& FILENAME, std::int32_t FILENAME_LEN, double ZMAX,
                      const tsu::StationCoords& ARRAY, std::int32_t NS) {
  Writer w;
  w.openOrStop(tsu::sys::fileName(FILENAME, FILENAME_LEN));
  for (std::int32_t k = 1; k <= NS; ++k) w.list({ARRAY(k, 1), ARRAY(k, 2), ZMAX});
  w.close();
}

void RECORDGNU2D_Q1D(const MDCMN::Shared& G, std::int32_t /*UNIT*/, const std::string& FILENAME,
                     std::int32_t FILENAME_LEN, double LX, double XA, double XB, double ZMAX,
                     const tsu::Profile1D& ARRAY, std::int32_t NX) {
  Writer w;
  w.openOrStop(tsu::sys::fileName(FILENAME, FILENAME_LEN));
  const double H = LX / static_cast<double>(NX);
  const NodeRange r = profileRange(G.XMIN, LX, NX, XA, XB);
  if (!r.inside(NX))
    outsideGrid(w, "the profile nodes " + range(r) + " leave the grid 0.." + std::to_string(NX));
  for (std::int64_t i = r.first; i <= r.last; ++i)
    w.list({toFile(G.XMIN + static_cast<double>(i) * H, Unit::Km), toFile(ARRAY(i) - ZMAX, Unit::M)});
  w.close();
}

}  // namespace MGNU

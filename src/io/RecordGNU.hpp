#pragma once
// Plot-file writers (module MGNU): grid-window files (GridBlockFile), column tables, the station list
// and profiles. Coordinates go out in km and surface values in m above the rest level ZMAX, except in
// the column tables and the station list, which keep model units. Every record ends with CR LF.
#include <cstdint>
#include <string>

#include "base/Array.hpp"
#include "base/MDCMN.hpp"

namespace MGNU {

using tsu::Field2D;

// Half-widths (model units) of the window of every surface plot file of a run: 24.5 km and 45 km.
constexpr double PLOT_WX = 2.45;
constexpr double PLOT_WY = 4.5;

// Every third node of a window of half-widths WX, WY (model units) centred on the grid box of G,
// as records x (km), y (km), 10000*(Q_ - ZMAX) (m), one block per column, a blank record after each.
// IERR: IoStatus of the open; nothing is written when it is not 0, and FAULT, when given, gets the reason.
void RECORDGNUFILERESIZEQ(const MDCMN::Shared& G, std::int32_t UNIT, const std::string& FILENAME,
                          std::int32_t FILENAME_LEN, std::int32_t& IERR, double WX, double WY, const Field2D& Q_,
                          double ZMAX, std::int32_t NX, std::int32_t NY, std::string* FAULT = nullptr);

// Every node as x (km), y (km), 10*ARRAY: applied to depths, the layout READGNUFILE reads.
void RECORDGNUFILESMALL(const MDCMN::Shared& G, std::int32_t UNIT, const std::string& FILENAME,
                        std::int32_t FILENAME_LEN, std::int32_t& IERR, const Field2D& ARRAY, std::int32_t NX,
                        std::int32_t NY);

// ColumnTable: rows r = 0..N1 of r, ARRAY(r, 1..N2) in abutting g15.8 fields. ARRAY is (0:N1, 1:N2).
void RECORDGNU2DFILEPACK(std::int32_t UNIT, const std::string& FILENAME, std::int32_t FILENAME_LEN,
                         const tsu::Array<double, 2>& ARRAY, std::int32_t N1, std::int32_t N2);

// StationListFile: one record x, y, ZMAX per station, model units.
void RECORDGNU2D_DART(std::int32_t UNIT, const std::string& FILENAME, std::int32_t FILENAME_LEN, double ZMAX,
                      const tsu::StationCoords& ARRAY, std::int32_t NS);

// ProfileFile: nodes I1..I2 of a row, node step LX/NX, the range from the x limits XA and XB; records
// x (km) and 10000*(ARRAY - ZMAX) (m). Reads XMIN from G.
void RECORDGNU2D_Q1D(const MDCMN::Shared& G, std::int32_t UNIT, const std::string& FILENAME,
                     std::int32_t FILENAME_LEN, double LX, double XA, double XB, double ZMAX,
                     const tsu::Profile1D& ARRAY, std::int32_t NX);

// The nodes a writer visits along one axis: first, first + step, ... <= last. `ok` is false when a
// bound is not a finite 32-bit number.
struct NodeRange {
  std::int64_t first = 0;
  std::int64_t last = -1;  // the last node visited
  bool ok = true;
  bool empty() const { return last < first; }
  // True when every node visited lies in 0..n.
  bool inside(std::int64_t n) const { return ok && (empty() || (first >= 0 && last <= n)); }
};
// The window axis of RECORDGNUFILERESIZEQ over the box MIN..MAX with last node N, half-width W.
NodeRange resizeWindow(double MIN, double MAX, std::int32_t N, double W);
// The node range I1..I2 of RECORDGNU2D_Q1D.
NodeRange profileRange(double XMIN, double LX, std::int32_t NX, double XA, double XB);

}  // namespace MGNU

/*
 * Implements the out-of-line parts of the wave scheme: padded, 64-byte-aligned work planes sized
 * once per grid, copies between packed fields and planes, the squared speed, and the time step of
 * one row. It also does the integer arithmetic for station windows, record spans and the
 * observation rectangle. stepRow must see the rows of a level in ascending order, because row 0
 * seeds the face-term buffer ty that each interior row reads and refills. Node indices are wide
 * integers with a NaN sentinel, so no coordinate can overflow them.
 */
#include "solvers/Scheme.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace MDAIP {

void Plane::fit(std::int32_t NX, std::int32_t rows) {
  if (p_ != nullptr && NX == nx_ && rows == rows_) return;
  // Node 1 of row 0 on a 64-byte boundary, and rows a whole number of 64 bytes apart.
  const std::ptrdiff_t lanes = 8;
  // Example: NX = 10 gives 11 nodes, padded to ld = 16, or 128 bytes a row; the extra 2*lanes
  // doubles leave room for the shift of up to seven that aligns node 1.
  ld_ = (std::ptrdiff_t(NX) + 1 + lanes - 1) / lanes * lanes;
  const std::ptrdiff_t count = ld_ * std::max<std::ptrdiff_t>(rows, 0) + 2 * lanes;
  // Freeing the old storage first means the old and new buffers are never held at once.
  std::vector<double>().swap(store_);
  if (!tsu::tryAssign(store_, count)) tsu::allocationFault(name_, count);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(store_.data() + 1);
  // These are the doubles to skip so that element 1 lands on a 64-byte boundary: an address 40
  // bytes past a boundary needs (64 - 40) % 64 = 24 bytes, so skip = 3.
  const std::ptrdiff_t skip = static_cast<std::ptrdiff_t>((64 - at % 64) % 64) / 8;
  p_ = store_.data() + skip;
  nx_ = NX;
  rows_ = rows;
}

Workspace::Workspace()
    : C("C_"), CQUAD_("CQUAD_"), LEVEL_A("ETA3LEVEL"), LEVEL_B("ETA3LEVEL"), faces("faces"), sourceRow("S") {}

void Workspace::fit(std::int32_t NX, std::int32_t NY) {
  // The four full planes get NY+1 rows, faces one row per level of a sweep, and sourceRow a single
  // row.
  for (Plane* p : {&C, &CQUAD_, &LEVEL_A, &LEVEL_B}) p->fit(NX, NY + 1);
  faces.fit(NX, scheme::kSweepLevels);
  sourceRow.fit(NX, 1);
}

namespace scheme {

Steps steps(std::int32_t NX, std::int32_t NY, double DX, double DY, double TAU, std::ptrdiff_t ld) {
  return Steps{NX, NY, DX, DY, TAU, DX * DX, DY * DY, TAU * TAU, ld};
}

void toPlane(const tsu::Field2D& F, Plane& P) {
  const std::int32_t NX = F.ubound(0), NY = F.ubound(1);
  const std::size_t bytes = (static_cast<std::size_t>(NX) + 1) * sizeof(double);
  // Rows go one by one because the plane's rows are ld apart and the field's are packed NX+1
  // apart; NX and NY come from F, so P must already be fit to that grid.
  for (std::int32_t j = 0; j <= NY; ++j) std::memcpy(P.data() + P.ld() * j, F.data() + F.offset(0, j), bytes);
}

void fromPlane(const Plane& P, std::int32_t NX, std::int32_t NY, double* F) {
  const std::size_t bytes = (static_cast<std::size_t>(NX) + 1) * sizeof(double);
  for (std::int32_t j = 0; j <= NY; ++j)
    std::memcpy(F + (std::ptrdiff_t(NX) + 1) * j, P.data() + P.ld() * j, bytes);
}

void squaredSpeed(std::int32_t NX, std::int32_t NY, const double* C, std::ptrdiff_t ldC, double* CQ,
                  std::ptrdiff_t ldQ) {
  for (std::int32_t j = 0; j <= NY; ++j) {
    const double* __restrict c = C + ldC * j;
    double* __restrict q = CQ + ldQ * j;
    for (std::int32_t i = 0; i <= NX; ++i) q[i] = c[i] * c[i];
  }
}

namespace {

// Radiation update of the two edge nodes of the row at offset o (the column pass, which the corners keep).
inline void radiationColumns(const Steps& s, const double* C, const double* cur, double* out, std::ptrdiff_t o) {
  const std::int32_t NX = s.NX;
  // The left edge takes a forward difference and the right edge a backward one, each scaled by the
  // local speed; the previous level is not read.
  out[o] = cur[o] + ((s.TAU * C[o]) * (cur[o + 1] - cur[o])) / s.DX;
  out[o + NX] = cur[o + NX] - ((s.TAU * C[o + NX]) * (cur[o + NX] - cur[o + NX - 1])) / s.DX;
}

// Interior update of one row: new = (2.0 * cur - prev) + TAU2 * (AX + AY), new replacing prev; with
// a source S, TAU2 * ((AX + AY) - S).
void interiorRow(const Steps& s, const double* cq, const double* cqUp, const double* cur, const double* curUp,
                 double* prevNew, double* ty) {
  const double TAU2 = s.TAU2;
  operatorRow(s.NX, s.DX2, s.DY2, cq, cqUp, cur, curUp, ty, [&](std::int32_t i, auto c, auto L) {
    if constexpr (sizeof(c) == sizeof(double)) {
      // prevNew[i] is read before the same node is overwritten, which is what lets the new level
      // replace the previous one in place.
      prevNew[i] = (2.0 * c - prevNew[i]) + TAU2 * L;
    } else {
      store(prevNew + i, (2.0 * c - load(prevNew + i)) + TAU2 * L);
    }
  });
}

void interiorRowSource(const Steps& s, const double* cq, const double* cqUp, const double* cur, const double* curUp,
                       double* prevNew, double* ty, const double* S) {
  const double TAU2 = s.TAU2;
  operatorRow(s.NX, s.DX2, s.DY2, cq, cqUp, cur, curUp, ty, [&](std::int32_t i, auto c, auto L) {
    if constexpr (sizeof(c) == sizeof(double)) {
      prevNew[i] = (2.0 * c - prevNew[i]) + TAU2 * (L - S[i]);
    } else {
      store(prevNew + i, (2.0 * c - load(prevNew + i)) + TAU2 * (L - load(S + i)));
    }
  });
}

}  // namespace

void stepRow(const Steps& s, const double* C, const double* CQ, const double* cur, double* prevNew, std::int32_t j,
             double* ty, const double* S) {
  const std::int32_t NX = s.NX, NY = s.NY;
  const std::ptrdiff_t ld = s.ld;
  const std::ptrdiff_t o = ld * j;
  if (j == 0) {
    // Row pass (the corners are left to the column pass, whose values they keep).
    for (std::int32_t i = 1; i < NX; ++i) prevNew[i] = cur[i] + ((s.TAU * C[i]) * (cur[i + ld] - cur[i])) / s.DY;
    radiationColumns(s, C, cur, prevNew, 0);
    // Seeds ty with the face terms between rows 0 and 1, which row 1 reads as its faces below;
    // with NY < 2 there is no interior row to read them.
    if (NY >= 2) faceRowY(NX, s.DY2, CQ, CQ + ld, cur, cur + ld, ty);
  } else if (j == NY) {
    for (std::int32_t i = 1; i < NX; ++i)
      prevNew[o + i] = cur[o + i] - ((s.TAU * C[o + i]) * (cur[o + i] - cur[o + i - ld])) / s.DY;
    radiationColumns(s, C, cur, prevNew, o);
  } else {
    radiationColumns(s, C, cur, prevNew, o);
    if (S != nullptr)
      interiorRowSource(s, CQ + o, CQ + o + ld, cur + o, cur + o + ld, prevNew + o, ty, S);
    else
      interiorRow(s, CQ + o, CQ + o + ld, cur + o, cur + o + ld, prevNew + o, ty);
  }
}

// ---- Station windows and the observation rectangle ---------------------------------------------------

long long truncIndex(double q) {
  if (std::isnan(q)) return nanIndex;
  // Clamping keeps the cast from overflowing long long, and -4e18 stays above nanIndex (about
  // -4.6e18), so a clamped value is never mistaken for NaN.
  const double lim = 4.0e18;
  if (q > lim) return static_cast<long long>(lim);
  if (q < -lim) return -static_cast<long long>(lim);
  // Truncation toward zero maps -0.5 to 0, so a point less than one step left of the origin still
  // falls in cell 0.
  return static_cast<long long>(std::trunc(q));
}

Window stationWindow(double XMIN, double YMIN, double DX, double DY, std::int32_t MX, std::int32_t MY, double x,
                     double y) {
  Window w;
  w.IX = truncIndex((x - XMIN) / DX);
  w.IY = truncIndex((y - YMIN) / DY);
  // Example: IX = 10 and MX = 5 give I0 = 10 - 2 = 8, a window of nodes 8..13.
  w.I0 = w.IX == nanIndex ? nanIndex : w.IX - MX / 2;
  w.J0 = w.IY == nanIndex ? nanIndex : w.IY - MY / 2;
  return w;
}

bool windowInside(const Window& w, std::int32_t MX, std::int32_t MY, std::int32_t NX, std::int32_t NY) {
  if (w.I0 == nanIndex || w.J0 == nanIndex || MX < 0 || MY < 0) return false;
  return 0 <= w.I0 && w.I0 + MX <= NX && 0 <= w.J0 && w.J0 + MY <= NY;
}

void requireWindowsInside(const std::string& before, const std::string& after, double XMIN, double YMIN, double DX,
                          double DY, std::int32_t MX, std::int32_t MY, std::int32_t NX, std::int32_t NY,
                          std::int32_t NS, const tsu::StationCoords& XY_) {
  for (std::int32_t k = 1; k <= NS; ++k)
    if (!windowInside(stationWindow(XMIN, YMIN, DX, DY, MX, MY, XY_(k, 1), XY_(k, 2)), MX, MY, NX, NY))
      tsu::refuseSettings(before + "the window of station " + std::to_string(k) + " (MX = " + std::to_string(MX) +
                          ", MY = " + std::to_string(MY) + " nodes around its cell) reaches outside the grid 0.." +
                          std::to_string(NX) + " by 0.." + std::to_string(NY) + after);
}

Span recordSpan(const tsu::StationSeries& F, std::int32_t k, std::int32_t NT, double ZMAX) {
  // The comparison with ZMAX is exact, and only leading and trailing ZMAX samples are dropped.
  // With NT = 4, the record ZMAX, 3, ZMAX, 5, ZMAX gives first = 1 and last = 3. If every sample
  // is ZMAX, first reaches NT+1 and the span is empty.
  Span v{0, NT};
  while (v.first <= NT && F(v.first, k) == ZMAX) ++v.first;
  while (v.last >= v.first && F(v.last, k) == ZMAX) --v.last;
  return v;
}

Rectangle dirichletRectangle(double XMIN, double YMIN, double DX, double DY, double X1, double Y1, double X2,
                             double Y2, std::int32_t NX, std::int32_t NY) {
  Rectangle r;
  r.IMIN = truncIndex((X1 - XMIN) / DX);
  r.JMIN = truncIndex((Y1 - YMIN) / DY);
  r.IMAX = truncIndex((X2 - XMIN) / DX);
  r.JMAX = truncIndex((Y2 - YMIN) / DY);
  // The NaN test is needed for the lower bounds, since nanIndex is far below zero and the range
  // checks would otherwise accept it and clamp it to 0.
  const bool nan = r.IMIN == nanIndex || r.JMIN == nanIndex || r.IMAX == nanIndex || r.JMAX == nanIndex;
  // A bound that is not a number admits no node.
  if (nan || r.IMIN > NX || r.IMAX < 0 || r.JMIN > NY || r.JMAX < 0 || r.IMIN > r.IMAX || r.JMIN > r.JMAX) {
    r.i0 = 1, r.i1 = 0, r.j0 = 1, r.j1 = 0;
  } else {
    // Clamping to the grid keeps the narrowing casts exact: with NX = 100, bounds -3 and 150 give
    // i0 = 0 and i1 = 100.
    r.i0 = static_cast<std::int32_t>(std::max<long long>(r.IMIN, 0));
    r.i1 = static_cast<std::int32_t>(std::min<long long>(r.IMAX, NX));
    r.j0 = static_cast<std::int32_t>(std::max<long long>(r.JMIN, 0));
    r.j1 = static_cast<std::int32_t>(std::min<long long>(r.JMAX, NY));
  }
  return r;
}

}  // namespace scheme
}  // namespace MDAIP

/*
 * Holds one forward solver, two conjugate solvers and a gradient, all built on two helpers: AXY
 * for the interior operator and radiation for the edges. SOLVEDIRPR fills ETA_ with per-station
 * windows at every level. SOLVECONJPR then overwrites those windows in place with residuals and
 * drives the shared backward loop with them as its source. SOLVECONJPR4DIRICHLET seeds the same
 * loop from the final-time field over the rectangle. GETGRADJ reads levels 1 and 2 that the
 * conjugate solvers leave behind.
 */
#pragma once
// The solvers written out as plainly as their description reads: three levels in one array shifted
// node by node each step, four divisions per interior node, squared speeds formed per call, windows
// recorded per step and station sources found by testing every node against every station. The
// tests hold the fast solvers to these bit for bit; the benchmark measures the direct one beside them.
#include <cmath>
#include <cstdint>

#include "base/Array.hpp"

namespace literal {

using tsu::Array;
using tsu::Bounds;
using tsu::Field2D;

// Face-averaged squared speed times the jump in F, divided by the squared step, difference of east
// and west faces plus north and south faces. Example with CQ all 1, DX2 = 1 and F = 0, 1, 0 along
// x: 0.5*2*(-1) - 0.5*2*(1) = -2. Needs all four neighbours, so only interior nodes may be passed.
inline double AXY(const Field2D& CQ, const Array<double, 3>& F, int l, int i, int j, double DX2, double DY2) {
  const double AX = (0.5 * ((CQ(i + 1, j) + CQ(i, j)) * (F(i + 1, j, l) - F(i, j, l)))) / DX2 -
                    (0.5 * ((CQ(i, j) + CQ(i - 1, j)) * (F(i, j, l) - F(i - 1, j, l)))) / DX2;
  const double AY = (0.5 * ((CQ(i, j + 1) + CQ(i, j)) * (F(i, j + 1, l) - F(i, j, l)))) / DY2 -
                    (0.5 * ((CQ(i, j) + CQ(i, j - 1)) * (F(i, j, l) - F(i, j - 1, l)))) / DY2;
  return AX + AY;
}

// Radiation update of the edges of level `to` from level `from`: rows, then columns.
inline void radiation(const Field2D& C_, Array<double, 3>& F, int from, int to, int NX, int NY, double DX, double DY,
                      double TAU) {
  // Rows first, columns second, so the four corners end with the column (DX) formula, which
  // overwrites the row result.
  for (int i = 0; i <= NX; ++i) {
    F(i, 0, to) = F(i, 0, from) + ((TAU * C_(i, 0)) * (F(i, 1, from) - F(i, 0, from))) / DY;
    F(i, NY, to) = F(i, NY, from) - ((TAU * C_(i, NY)) * (F(i, NY, from) - F(i, NY - 1, from))) / DY;
  }
  for (int j = 0; j <= NY; ++j) {
    F(0, j, to) = F(0, j, from) + ((TAU * C_(0, j)) * (F(1, j, from) - F(0, j, from))) / DX;
    F(NX, j, to) = F(NX, j, from) - ((TAU * C_(NX, j)) * (F(NX, j, from) - F(NX - 1, j, from))) / DX;
  }
}

struct Cell {
  int IX, IY, I0, J0;
};
// Converts a station position to the node holding it and the lower corner of an (MX+1) by (MY+1)
// window around it. For example, IX = 12 and MX = 4 give I0 = 10, a window over nodes 10..14. No
// check keeps the window inside the grid.
inline Cell cell(double XMIN, double YMIN, double DX, double DY, int MX, int MY, double x, double y) {
  Cell c;
  // trunc rounds toward zero, so a position slightly below XMIN still lands in cell 0.
  c.IX = static_cast<int>(std::trunc((x - XMIN) / DX));
  c.IY = static_cast<int>(std::trunc((y - YMIN) / DY));
  c.I0 = c.IX - MX / 2;
  c.J0 = c.IY - MY / 2;
  return c;
}

// Inclusive node range of the rectangle. A corner 3.5 steps from XMIN gives IMIN = 3. When IMAX <
// IMIN no node is inside.
inline bool inRectangle(double XMIN, double YMIN, double DX, double DY, double X1, double Y1, double X2, double Y2,
                        int i, int j) {
  const int IMIN = static_cast<int>(std::trunc((X1 - XMIN) / DX)), JMIN = static_cast<int>(std::trunc((Y1 - YMIN) / DY));
  const int IMAX = static_cast<int>(std::trunc((X2 - XMIN) / DX)), JMAX = static_cast<int>(std::trunc((Y2 - YMIN) / DY));
  return IMIN <= i && i <= IMAX && JMIN <= j && j <= JMAX;
}

inline void SOLVEDIRPR(double XMIN, double YMIN, double DX, double DY, double TAU, int NX, int NY, int NT, int NS,
                       const Field2D& C_, double ZMAX, const Field2D& Q_, const Field2D& XY_, int MX, int MY,
                       tsu::StationWindows& ETA_, double X1, double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET,
                       tsu::StationSeries& FS_) {
  Field2D CQ("CQUAD_", Bounds{0, NX}, Bounds{0, NY});
  Array<double, 3> E("ETA3LEVEL", Bounds{0, NX}, Bounds{0, NY}, Bounds{0, 2});
  // Level 0 is Q everywhere; level 1 keeps Q on the edges.
  const double DX2 = DX * DX, DY2 = DY * DY, TAU2 = TAU * TAU;
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) {
      CQ(i, j) = C_(i, j) * C_(i, j);
      E(i, j, 0) = Q_(i, j);
    }
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i)
      if (i == 0 || i == NX || j == 0 || j == NY) E(i, j, 1) = Q_(i, j);
  // A half step of the wave equation starting from rest, which gives level 1 at interior nodes
  // only.
  for (int j = 1; j <= NY - 1; ++j)
    for (int i = 1; i <= NX - 1; ++i) E(i, j, 1) = Q_(i, j) + (0.5 * TAU2) * AXY(CQ, E, 0, i, j, DX2, DY2);
  // Copies each station's window from level `level` into time slot n of ETA_, with window indices
  // taken relative to I0 and J0.
  auto record = [&](int level, int n) {
    for (int k = 1; k <= NS; ++k) {
      const Cell c = cell(XMIN, YMIN, DX, DY, MX, MY, XY_(k, 1), XY_(k, 2));
      for (int i = c.I0; i <= c.I0 + MX; ++i)
        for (int j = c.J0; j <= c.J0 + MY; ++j) ETA_(i - c.I0, j - c.J0, n, k) = E(i, j, level);
    }
  };
  record(0, 0);
  record(1, 1);
  // Produces levels 2..NT, one per pass; each pass reads only levels 0 and 1, so the edges and the
  // interior may be written in either order.
  for (int n = 1; n <= NT - 1; ++n) {
    radiation(C_, E, 1, 2, NX, NY, DX, DY, TAU);
    for (int j = 1; j <= NY - 1; ++j)
      for (int i = 1; i <= NX - 1; ++i)
        E(i, j, 2) = (2.0 * E(i, j, 1) - E(i, j, 0)) + TAU2 * AXY(CQ, E, 1, i, j, DX2, DY2);
    record(2, n + 1);
    // 0 takes 1 before 1 takes 2; swapping the two assignments would lose the old level 1.
    for (int j = 0; j <= NY; ++j)
      for (int i = 0; i <= NX; ++i) {
        E(i, j, 0) = E(i, j, 1);
        E(i, j, 1) = E(i, j, 2);
      }
  }
  // Nodes outside the rectangle get ZMAX as the no-data value; inside, the last computed level.
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i)
      ETAT_DIRICHLET(i, j) = inRectangle(XMIN, YMIN, DX, DY, X1, Y1, X2, Y2, i, j) ? E(i, j, 2) : ZMAX;
  // The series is the window node ((MX+1)/2, (MY+1)/2): the centre for MX = 4 (index 2), one past
  // it for odd MX = 5 (index 3).
  for (int k = 1; k <= NS; ++k)
    for (int n = 0; n <= NT; ++n) FS_(n, k) = ETA_((MX + 1) / 2, (MY + 1) / 2, n, k);
}

// The backward loop shared by the two conjugate problems; `source(i, j, n)` is S at an interior node.
template <class Source>
void backward(const Field2D& C_, const Field2D& CQ, tsu::AdjointField& PSI_, int NX, int NY, int NT, double DX,
              double DY, double TAU, Source source) {
  const double DX2 = DX * DX, DY2 = DY * DY, TAU2 = TAU * TAU;
  // NT-1 steps in reverse time. Each makes level 0 from levels 1 and 2, then shifts 2 <- 1 and 1
  // <- 0 in that order.
  for (int n = NT - 1; n >= 1; --n) {
    radiation(C_, PSI_, 1, 0, NX, NY, DX, DY, TAU);
    for (int j = 1; j <= NY - 1; ++j)
      for (int i = 1; i <= NX - 1; ++i)
        PSI_(i, j, 0) = (2.0 * PSI_(i, j, 1) - PSI_(i, j, 2)) + TAU2 * (AXY(CQ, PSI_, 1, i, j, DX2, DY2) - source(i, j, n));
    for (int j = 0; j <= NY; ++j)
      for (int i = 0; i <= NX; ++i) {
        PSI_(i, j, 2) = PSI_(i, j, 1);
        PSI_(i, j, 1) = PSI_(i, j, 0);
      }
  }
}

// A record without a sample different from ZMAX contributes nothing.
inline void SOLVECONJPR(double XMIN, double YMIN, double DX, double DY, double TAU, int NX, int NY, int NT, int NS,
                        const Field2D& C_, double ZMAX, const tsu::StationSeries& F_EXACT, const Field2D& XY_, int MX,
                        int MY, tsu::StationWindows& ETA_, tsu::AdjointField& PSI_) {
  Field2D CQ("CQUAD_", Bounds{0, NX}, Bounds{0, NY});
  // The upper bound is clamped at 0 so a negative NS still gives an empty station range.
  tsu::StationSeries F_CUT("F_CUT", Bounds{0, NT}, Bounds{1, NS > 0 ? NS : 0});
  const double TAU2 = TAU * TAU;
  PSI_.fill(0.0);
  for (int k = 1; k <= NS; ++k)
    for (int n = 0; n <= NT; ++n) F_CUT(n, k) = F_EXACT(n, k);
  for (int k = 1; k <= NS; ++k) {
    // If every sample equals ZMAX, first stays NT+1 and last stays -1, so every level is cut and
    // the residual loop below is empty. Example with NT = 5 and samples 0..3 equal to ZMAX: first
    // = 4, last = 5.
    int first = NT + 1, last = -1;
    for (int n = 0; n <= NT; ++n)
      if (F_EXACT(n, k) != ZMAX) {
        first = n;
        break;
      }
    for (int n = NT; n >= 0; --n)
      if (F_EXACT(n, k) != ZMAX) {
        last = n;
        break;
      }
    // Levels outside [first, last] carry no data, and their windows are zeroed so they add nothing
    // to the start value or the source.
    for (int n = 0; n <= NT; ++n)
      if (n < first || n > last) {
        F_CUT(n, k) = 0;
        for (int q = 0; q <= MY; ++q)
          for (int p = 0; p <= MX; ++p) ETA_(p, q, n, k) = 0;
      }
    // Replaces the caller's recorded windows with residuals in place; this ETA_ is what the source
    // and start value read.
    for (int n = first; n <= last; ++n)
      for (int q = 0; q <= MY; ++q)
        for (int p = 0; p <= MX; ++p) ETA_(p, q, n, k) = ETA_(p, q, n, k) - F_CUT(n, k);
  }
  // Recomputes the station's cell on each call and tells whether node (i, j) lies in its window; c
  // returns the window corner.
  auto holds = [&](int k, int i, int j, Cell& c) {
    c = cell(XMIN, YMIN, DX, DY, MX, MY, XY_(k, 1), XY_(k, 2));
    return c.I0 <= i && i <= c.I0 + MX && c.J0 <= j && j <= c.J0 + MY;
  };
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) {
      CQ(i, j) = C_(i, j) * C_(i, j);
      PSI_(i, j, 2) = 0;
      Cell c;
      for (int k = 1; k <= NS; ++k)
        if (holds(k, i, j, c)) PSI_(i, j, 1) = PSI_(i, j, 1) + TAU2 * ETA_(i - c.I0, j - c.J0, NT, k);
    }
  // The source at level n is twice the sum of the residuals of every window covering the node.
  backward(C_, CQ, PSI_, NX, NY, NT, DX, DY, TAU, [&](int i, int j, int n) {
    double S = 0;
    Cell c;
    for (int k = 1; k <= NS; ++k)
      if (holds(k, i, j, c)) S = S + 2.0 * ETA_(i - c.I0, j - c.J0, n, k);
    return S;
  });
}

inline void SOLVECONJPR4DIRICHLET(double XMIN, double YMIN, double DX, double DY, double TAU, int NX, int NY, int NT,
                                  const Field2D& C_, double X1, double Y1, double X2, double Y2,
                                  const Field2D& F_EXACT, const Field2D& ETA_, tsu::AdjointField& PSI_) {
  Field2D CQ("CQUAD_", Bounds{0, NX}, Bounds{0, NY});
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) {
      CQ(i, j) = C_(i, j) * C_(i, j);
      PSI_(i, j, 2) = 0;
      // Level 0 is left as the caller passed it; with NT = 1 the backward loop is empty and it
      // stays that way.
      PSI_(i, j, 1) = inRectangle(XMIN, YMIN, DX, DY, X1, Y1, X2, Y2, i, j)
                          ? 0 - (2.0 * TAU) * (ETA_(i, j) - F_EXACT(i, j))
                          : 0;
    }
  backward(C_, CQ, PSI_, NX, NY, NT, DX, DY, TAU, [](int, int, int) { return 0.0; });
}

// Reads levels 1 and 2 as the conjugate solvers leave them.
inline void GETGRADJ(double DX, double DY, double TAU, int NX, int NY, const Field2D& C_, const tsu::AdjointField& PSI_,
                     Field2D& JJ_) {
  Field2D CQ("CQUAD_", Bounds{0, NX}, Bounds{0, NY});
  const double DX2 = DX * DX, DY2 = DY * DY;
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) {
      JJ_(i, j) = 0;
      CQ(i, j) = C_(i, j) * C_(i, j);
    }
  // Edge nodes get only the time difference. Example: PSI2 - PSI1 = 0.25 with TAU = 0.5 gives 0.5.
  // Rows and columns use the same formula, so corners agree.
  for (int i = 0; i <= NX; ++i) {
    JJ_(i, 0) = (PSI_(i, 0, 2) - PSI_(i, 0, 1)) / TAU;
    JJ_(i, NY) = (PSI_(i, NY, 2) - PSI_(i, NY, 1)) / TAU;
  }
  for (int j = 0; j <= NY; ++j) {
    JJ_(0, j) = (PSI_(0, j, 2) - PSI_(0, j, 1)) / TAU;
    JJ_(NX, j) = (PSI_(NX, j, 2) - PSI_(NX, j, 1)) / TAU;
  }
  // Interior nodes subtract half a step of the operator applied to level 1.
  for (int j = 1; j <= NY - 1; ++j)
    for (int i = 1; i <= NX - 1; ++i)
      JJ_(i, j) = (PSI_(i, j, 2) - PSI_(i, j, 1)) / TAU - (0.5 * TAU) * AXY(CQ, PSI_, 1, i, j, DX2, DY2);
}

}  // namespace literal

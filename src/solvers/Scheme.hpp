#pragma once
// The explicit three-level grid wave scheme shared by the direct and the conjugate solvers and the
// gradient: squared speed, difference operator, interior and radiation updates, the time step, station
// windows and the observation rectangle. Fields are planes of (NX+1)*(NY+1) doubles, node (i, j) at
// i + j*(NX+1).
//
// Speed without changing a bit: each face term of the difference operator is formed once and serves
// the two nodes it lies between (the same double either node's formula gives); the new level replaces
// the previous one node by node, so two planes hold the three levels; and several time steps advance
// together in one sweep over the rows (each level one row behind the one before), so that the rows
// are still in cache when the next level needs them. Every node gets exactly the operations of its
// formula; only the order in which nodes are visited changes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Array.hpp"
#include "base/FatalError.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace MDAIP {

// A work plane of (NX+1) by (NY+1) doubles for the time loops: node (i, j) at i + j*ld(), the rows
// padded so that node 1 of every row starts on a 64-byte boundary (the loads of the interior update
// then rarely straddle two cache lines). `rows` planes of one row each serve as row buffers.
class Plane {
 public:
  explicit Plane(const char* name) : name_(name) {}
  // Sizes the plane; allocates only when the shape changes (a failure stops the run, error 41).
  void fit(std::int32_t NX, std::int32_t rows);
  double* data() { return p_; }
  const double* data() const { return p_; }
  std::ptrdiff_t ld() const { return ld_; }

 private:
  const char* name_;
  std::vector<double> store_;
  double* p_ = nullptr;
  std::ptrdiff_t ld_ = 0;
  std::int32_t nx_ = -1, rows_ = -1;
};

// Work arrays of the solvers. A caller that solves many times on one grid (the gradient methods)
// keeps one alive across calls, so that large grids are not paged in afresh on every call; the
// arrays are resized only when the grid changes. Nothing carries from one call to the next.
class Workspace {
 public:
  Workspace();
  // Sizes the arrays for a grid of (NX+1) by (NY+1) nodes.
  void fit(std::int32_t NX, std::int32_t NY);

  Plane C, CQUAD_;    // wave speed and its square
  Plane LEVEL_A, LEVEL_B;  // two time levels
  Plane faces;        // face terms of the faces below the current row, one row per level in flight
  Plane sourceRow;    // station sources of one row
};

namespace scheme {

// Time steps advanced together in one sweep over the rows: enough that a plane of a large grid is
// read from memory once per dozen steps, few enough that the rows in flight stay in the core's cache.
constexpr int kSweepLevels = 12;

// Steps and squared steps of one call, and the distance ld between the rows of its fields.
struct Steps {
  std::int32_t NX, NY;
  double DX, DY, TAU, DX2, DY2, TAU2;
  std::ptrdiff_t ld;
};
Steps steps(std::int32_t NX, std::int32_t NY, double DX, double DY, double TAU, std::ptrdiff_t ld);

// A Field2D into a plane, node by node, and back.
void toPlane(const tsu::Field2D& F, Plane& P);
void fromPlane(const Plane& P, std::int32_t NX, std::int32_t NY, double* F);
// CQ(i, j) = C(i, j) * C(i, j) at every node, with the rows of C and CQ ldC and ldQ apart.
void squaredSpeed(std::int32_t NX, std::int32_t NY, const double* C, std::ptrdiff_t ldC, double* CQ,
                  std::ptrdiff_t ldQ);

// ---- The difference operator ------------------------------------------------------------------------

using Vec = double __attribute__((vector_size(64)));  // 8 lanes, lowered to what the target has
constexpr int kLanes = 8;
inline Vec load(const double* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double* p, Vec v) { std::memcpy(p, &v, sizeof v); }
// Every lane x, a negative zero included (0.0 + x would make it +0.0).
inline Vec broadcast(double x) {
  Vec v;
  for (int l = 0; l < kLanes; ++l) v[l] = x;
  return v;
}
// The last lane of a followed by the first kLanes-1 lanes of b: the values one node to the left of b's.
// __builtin_shufflevector is the one vector shuffle that both g++ (12 and later) and clang++ have.
inline Vec lastThenFirst(Vec a, Vec b) {
  static_assert(kLanes == 8, "the lane list below is written for 8 lanes");
  return __builtin_shufflevector(a, b, 7, 8, 9, 10, 11, 12, 13, 14);
}

// The face terms of the operator, for one node or for kLanes nodes at once:
// (0.5 * ((CQ(right) + CQ(left)) * (F(right) - F(left)))) / DX2, and the same along y with DY2.
template <class T>
inline T faceTerm(T cqLeft, T cqRight, T fLeft, T fRight, double D2) {
  return (0.5 * ((cqRight + cqLeft) * (fRight - fLeft))) / D2;
}

// Face terms between row j (cq, f) and row j+1 (cqUp, fUp) at i = 1..NX-1, into ty.
inline void faceRowY(std::int32_t NX, double DY2, const double* cq, const double* cqUp, const double* f,
                     const double* fUp, double* ty) {
  for (std::int32_t i = 1; i < NX; ++i) ty[i] = faceTerm(cq[i], cqUp[i], f[i], fUp[i], DY2);
}

// AX + AY at the interior nodes i = 1..NX-1 of row j: out(i, F(i, j), AX + AY) for one node at a time
// (doubles) or for kLanes nodes from i on (Vecs). `ty` holds the face terms between rows j-1 and j on
// entry and those between rows j and j+1 on return. AX + AY = (tx(i) - tx(i-1)) + (ty(i) - tyBelow(i)),
// tx(i) the face term between nodes i and i+1.
template <class Out>
inline void operatorRow(std::int32_t NX, double DX2, double DY2, const double* cq, const double* cqUp,
                        const double* f, const double* fUp, double* ty, Out&& out) {
  if (NX < 2) return;
  double txLeft = faceTerm(cq[0], cq[1], f[0], f[1], DX2);
  std::int32_t i = 1;
  if (NX - 1 >= kLanes) {
    Vec left = broadcast(txLeft);
    for (; i + kLanes <= NX; i += kLanes) {
      const Vec cqi = load(cq + i), fi = load(f + i);
      const Vec tx = faceTerm(cqi, load(cq + i + 1), fi, load(f + i + 1), DX2);
      const Vec txm = lastThenFirst(left, tx);
      const Vec above = faceTerm(cqi, load(cqUp + i), fi, load(fUp + i), DY2);
      const Vec below = load(ty + i);
      store(ty + i, above);
      out(i, fi, (tx - txm) + (above - below));
      left = tx;
    }
    txLeft = left[kLanes - 1];
  }
  for (; i < NX; ++i) {
    const double tx = faceTerm(cq[i], cq[i + 1], f[i], f[i + 1], DX2);
    const double above = faceTerm(cq[i], cqUp[i], f[i], fUp[i], DY2);
    const double below = ty[i];
    ty[i] = above;
    out(i, f[i], (tx - txLeft) + (above - below));
    txLeft = tx;
  }
}

// Walks the interior rows j = 1..NY-1 of field F in ascending order with operatorRow; out(o, i, F, AX+AY)
// gets the row offset o = j*ld besides. CQ and F have rows s.ld apart; `ty` is a row buffer.
template <class Out>
void forInteriorRows(const Steps& s, const double* CQ, const double* F, double* ty, Out&& out) {
  if (s.NX < 2 || s.NY < 2) return;
  const std::ptrdiff_t ld = s.ld;
  faceRowY(s.NX, s.DY2, CQ, CQ + ld, F, F + ld, ty);
  for (std::int32_t j = 1; j <= s.NY - 1; ++j) {
    const std::ptrdiff_t o = ld * j;
    operatorRow(s.NX, s.DX2, s.DY2, CQ + o, CQ + o + ld, F + o, F + o + ld, ty,
                [&](std::int32_t i, auto fi, auto L) { out(o, i, fi, L); });
  }
}

// ---- The time step -----------------------------------------------------------------------------------

// Row j (0..NY) of the new level from the current level `cur` and the previous level `prevNew`, which
// the new level replaces in place; C, CQ and the levels have rows s.ld apart. Edge nodes follow the radiation update (a corner the column formula),
// interior nodes the interior update, with the sources S of the row subtracted from AX + AY when S is
// given. `ty` carries the face terms below the row from one row to the next (row 0 sets it up).
void stepRow(const Steps& s, const double* C, const double* CQ, const double* cur, double* prevNew, std::int32_t j,
             double* ty, const double* S);

// Advances `count` time steps from the levels `cur` (newest) and `prev`, which are swapped as the
// steps require so that `cur` holds the newest level on return. Up to kSweepLevels steps share one
// sweep over the rows. source(m, j) gives the sources of row j in step m (m = 0 for the first step of
// this call), or nullptr for none; done(m, j, plane) is told when row j of the level made by step m is
// complete in `plane`, which keeps it until that row of step m+2 is made.
template <class Source, class Done>
void advance(const Steps& s, const double* C, const double* CQ, double*& cur, double*& prev, std::int32_t count,
             Workspace& W, Source&& source, Done&& done) {
  const std::ptrdiff_t row = W.faces.ld();
  for (std::int32_t first = 0; first < count; first += kSweepLevels) {
    const int k = count - first < kSweepLevels ? count - first : kSweepLevels;
    // Level l of the sweep is written over the plane of level l-2: planes alternate.
    double* plane[2] = {prev, cur};
    for (std::int32_t it = 0; it <= s.NY + k - 1; ++it)
      for (int l = 0; l < k; ++l) {
        const std::int32_t j = it - l;
        if (j < 0 || j > s.NY) continue;
        double* out = plane[l % 2];
        const double* in = plane[(l + 1) % 2];
        stepRow(s, C, CQ, in, out, j, W.faces.data() + row * l, source(first + l, j));
        done(first + l, j, static_cast<const double*>(out));
      }
    if (k % 2 == 1) {
      double* t = cur;
      cur = prev;
      prev = t;
    }
  }
}

// ---- Shapes, station windows and the observation rectangle -------------------------------------------

// The fast paths walk raw rows, so every array is checked once on entry against the shape its size
// arguments describe; a mismatch is a subscript fault of the caller (error 408).
template <class A>
void requireShape(const char* proc, const A& a, std::initializer_list<tsu::Bounds> shape) {
  for (const tsu::Bounds& b : shape)
    if (b.hi < b.lo) return;  // an array with no elements is never touched
  int d = 0;
  for (const tsu::Bounds& b : shape) {
    if (a.lbound(d) != b.lo || a.ubound(d) != b.hi)
      throw tsu::FatalError(tsu::ERR_SUBSCRIPT, std::string(proc) + ": array " + a.name() + " has bounds " +
                                                    std::to_string(a.lbound(d)) + ":" + std::to_string(a.ubound(d)) +
                                                    " in dimension " + std::to_string(d + 1) + ", expected " +
                                                    std::to_string(b.lo) + ":" + std::to_string(b.hi));
    ++d;
  }
}

// Truncation toward zero of a double to a node index, held wide enough that no value overflows;
// a NaN gives `nanIndex`.
constexpr long long nanIndex = -(1LL << 62);
long long truncIndex(double q);

// The station cell (IX, IY) and the window origin (I0, J0) of one station.
struct Window {
  long long IX, IY, I0, J0;
};
Window stationWindow(double XMIN, double YMIN, double DX, double DY, std::int32_t MX, std::int32_t MY, double x,
                     double y);
// True when the window of MX+1 by MY+1 nodes lies inside the grid 0..NX, 0..NY.
bool windowInside(const Window& w, std::int32_t MX, std::int32_t MY, std::int32_t NX, std::int32_t NY);

// Stops the run (status 1) at the first of stations 1..NS at XY_ whose window reaches outside the
// grid, with a message that starts with `before` and ends with `after`.
void requireWindowsInside(const std::string& before, const std::string& after, double XMIN, double YMIN, double DX,
                          double DY, std::int32_t MX, std::int32_t MY, std::int32_t NX, std::int32_t NY,
                          std::int32_t NS, const tsu::StationCoords& XY_);

// Levels first..last of station k's record F (levels 0..NT): from its first to its last sample that
// differs from ZMAX, empty (first > last) when it has none.
struct Span {
  std::int32_t first, last;
  bool empty() const { return first > last; }
};
Span recordSpan(const tsu::StationSeries& F, std::int32_t k, std::int32_t NT, double ZMAX);

// The rectangle's node bounds, IMIN..IMAX by JMIN..JMAX inclusive, and their overlap with the grid.
struct Rectangle {
  long long IMIN, IMAX, JMIN, JMAX;
  // Grid nodes inside: i = i0..i1, j = j0..j1 (empty when i0 > i1 or j0 > j1).
  std::int32_t i0, i1, j0, j1;
  bool empty() const { return i0 > i1 || j0 > j1; }
};
Rectangle dirichletRectangle(double XMIN, double YMIN, double DX, double DY, double X1, double Y1, double X2,
                             double Y2, std::int32_t NX, std::int32_t NY);

}  // namespace scheme
}  // namespace MDAIP

#pragma GCC diagnostic pop

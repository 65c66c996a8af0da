#include "solvers/DaIP.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/FatalError.hpp"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace MDAIP {

namespace {

using scheme::Steps;
using scheme::Window;

void requireGrid(const char* proc, std::int32_t NX, std::int32_t NY) {
  if (NX < 1 || NY < 1)
    tsu::refuseSettings(std::string(proc) + " needs at least 2 grid nodes each way (NX = " + std::to_string(NX) +
                        ", NY = " + std::to_string(NY) + ")");
}

std::ptrdiff_t planeSize(std::int32_t NX, std::int32_t NY) {
  return (std::ptrdiff_t(NX) + 1) * (std::ptrdiff_t(NY) + 1);
}

std::vector<Window> stationWindows(const MDCMN::Shared& G, double DX, double DY, std::int32_t NS,
                                   const StationCoords& XY_, std::int32_t MX, std::int32_t MY) {
  std::vector<Window> w;
  for (std::int32_t k = 1; k <= NS; ++k)
    w.push_back(scheme::stationWindow(G.XMIN, G.YMIN, DX, DY, MX, MY, XY_(k, 1), XY_(k, 2)));
  return w;
}

// The station windows row by row: for grid row j, the stations k (ascending) whose windows hold
// nodes of it inside the node range i0..i1 by j0..j1, with the window row q = j - J0, the window
// nodes p0..p1 inside the range and the window's first node I0. Windows are never clipped by the
// solvers' rules; the range only keeps every access inside the grid.
class WindowRows {
 public:
  struct Entry {
    std::int32_t k, q, p0, p1;
    std::ptrdiff_t I0;
  };
  WindowRows(const std::vector<Window>& win, std::int32_t MX, std::int32_t MY, std::int32_t NY, std::int32_t i0,
             std::int32_t i1, std::int32_t j0, std::int32_t j1)
      : first_(static_cast<std::size_t>(NY) + 2, 0) {
    for (std::int32_t j = 0; j <= NY; ++j) {
      for (std::size_t k = 0; k < win.size() && j >= j0 && j <= j1; ++k) {
        const Window& w = win[k];
        if (w.I0 == scheme::nanIndex || w.J0 == scheme::nanIndex) continue;
        const long long q = j - w.J0;
        const long long p0 = std::max<long long>(0, i0 - w.I0), p1 = std::min<long long>(MX, i1 - w.I0);
        if (q < 0 || q > MY || p0 > p1) continue;
        entries_.push_back({static_cast<std::int32_t>(k) + 1, static_cast<std::int32_t>(q), static_cast<std::int32_t>(p0),
                            static_cast<std::int32_t>(p1), static_cast<std::ptrdiff_t>(w.I0)});
      }
      first_[static_cast<std::size_t>(j) + 1] = entries_.size();
    }
  }
  const Entry* begin(std::int32_t j) const { return entries_.data() + first_[static_cast<std::size_t>(j)]; }
  const Entry* end(std::int32_t j) const { return entries_.data() + first_[static_cast<std::size_t>(j) + 1]; }

 private:
  std::vector<Entry> entries_;
  std::vector<std::size_t> first_;
};

// Copies row j of level n of `field` into ETA_(., q, n, k) of every window that holds it.
void recordRow(const WindowRows& rows, std::ptrdiff_t ld, const double* field, std::int32_t j, std::int32_t n,
               StationWindows& ETA_) {
  for (const WindowRows::Entry* e = rows.begin(j); e != rows.end(j); ++e) {
    double* dst = ETA_.data() + ETA_.offset(0, e->q, n, e->k);
    const double* src = field + ld * j + e->I0;
    for (std::int32_t p = e->p0; p <= e->p1; ++p) dst[p] = src[p];
  }
}

// row(I0 + p) = row(I0 + p) + factor * ETA_(p, q, n, k) over the windows that hold grid row j, in
// ascending station order.
void addWindowRow(const WindowRows& rows, const StationWindows& ETA_, std::int32_t j, std::int32_t n, double factor,
                  double* row) {
  for (const WindowRows::Entry* e = rows.begin(j); e != rows.end(j); ++e) {
    const double* r = ETA_.data() + ETA_.offset(0, e->q, n, e->k);
    double* dst = row + e->I0;
    for (std::int32_t p = e->p0; p <= e->p1; ++p) dst[p] = dst[p] + factor * r[p];
  }
}

// The backward loop of both conjugate problems from the start values in W.LEVEL_A (t_NT-1) and
// W.LEVEL_B (t_NT), then the levels of PSI_ as the callers read them: 0 and 1 the solution at t = 0,
// 2 the one at t = TAU. source(n, j) gives the sources of row j in the step with index n (NT-1 down
// to 1), or nullptr.
template <class Source>
void backward(const Steps& s, std::int32_t NT, AdjointField& PSI_, Workspace& W, Source&& source) {
  const std::ptrdiff_t n = planeSize(s.NX, s.NY);
  double* cur = W.LEVEL_A.data();
  double* prev = W.LEVEL_B.data();
  if (NT >= 2)
    scheme::advance(
        s, W.C.data(), W.CQUAD_.data(), cur, prev, NT - 1, W,
        [&](std::int32_t m, std::int32_t j) { return source(NT - 1 - m, j); },
        [](std::int32_t, std::int32_t, const double*) {});
  const Plane& last = cur == W.LEVEL_A.data() ? W.LEVEL_A : W.LEVEL_B;
  const Plane& before = cur == W.LEVEL_A.data() ? W.LEVEL_B : W.LEVEL_A;
  if (NT >= 2)
    scheme::fromPlane(last, s.NX, s.NY, PSI_.data());
  else
    std::fill(PSI_.data(), PSI_.data() + n, 0.0);
  scheme::fromPlane(last, s.NX, s.NY, PSI_.data() + n);
  scheme::fromPlane(before, s.NX, s.NY, PSI_.data() + 2 * n);
}

// The speed and its square in the workspace planes.
void speeds(const Field2D& C_, std::int32_t NX, std::int32_t NY, Workspace& W) {
  scheme::toPlane(C_, W.C);
  scheme::squaredSpeed(NX, NY, W.C.data(), W.C.ld(), W.CQUAD_.data(), W.CQUAD_.ld());
}

}  // namespace

void SOLVEDIRPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                std::int32_t NT, std::int32_t NS, double /*RWIN*/, const Field2D& C_, double ZMAX, const Field2D& Q_,
                const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_, double X1,
                double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, StationSeries& FS_, Workspace& W) {
  static const char* proc = "SOLVEDIRPR";
  requireGrid(proc, NX, NY);
  if (NT < 2)
    tsu::refuseSettings("NT = " + std::to_string(NT) + ": the direct problem needs at least 2 time steps (TMAX)");
  const std::int32_t ns = std::max<std::int32_t>(NS, 0);
  const tsu::Bounds bx{0, NX}, by{0, NY};
  scheme::requireShape(proc, C_, {bx, by});
  scheme::requireShape(proc, Q_, {bx, by});
  scheme::requireShape(proc, ETAT_DIRICHLET, {bx, by});
  scheme::requireShape(proc, XY_, {{1, ns}, {1, 2}});
  scheme::requireShape(proc, ETA_, {{0, MX}, {0, MY}, {0, NT}, {1, ns}});
  scheme::requireShape(proc, FS_, {{0, NT}, {1, ns}});
  scheme::requireWindowsInside("", " (station line DART_X1..DART_Y2 and RWIN in Input.ini)", G.XMIN, G.YMIN, DX, DY,
                               MX, MY, NX, NY, ns, XY_);
  const std::vector<Window> win = stationWindows(G, DX, DY, ns, XY_, MX, MY);

  W.fit(NX, NY);
  const Steps s = scheme::steps(NX, NY, DX, DY, TAU, W.C.ld());
  const std::ptrdiff_t ld = s.ld, np = planeSize(NX, NY);
  speeds(C_, NX, NY, W);
  const double* C = W.C.data();
  const double* CQ = W.CQUAD_.data();
  double* prev = W.LEVEL_A.data();
  double* cur = W.LEVEL_B.data();

  // Level 0 is the surface itself; level 1 keeps it on the edges (zero initial velocity) and takes
  // the half step inside.
  scheme::toPlane(Q_, W.LEVEL_A);
  scheme::toPlane(Q_, W.LEVEL_B);
  const double halfTau2 = 0.5 * s.TAU2;
  scheme::forInteriorRows(s, CQ, prev, W.faces.data(), [&](std::ptrdiff_t o, std::int32_t i, auto q, auto L) {
    if constexpr (sizeof(q) == sizeof(double))
      cur[o + i] = q + halfTau2 * L;
    else
      scheme::store(cur + o + i, q + halfTau2 * L);
  });
  const WindowRows windowRows(win, MX, MY, NY, 0, NX, 0, NY);
  for (std::int32_t j = 0; j <= NY; ++j) {
    recordRow(windowRows, ld, prev, j, 0, ETA_);
    recordRow(windowRows, ld, cur, j, 1, ETA_);
  }

  // Levels 2..NT; the windows of each row as soon as it is made.
  scheme::advance(
      s, C, CQ, cur, prev, NT - 1, W, [](std::int32_t, std::int32_t) { return static_cast<const double*>(nullptr); },
      [&](std::int32_t m, std::int32_t j, const double* plane) {
        recordRow(windowRows, ld, plane, j, m + 2, ETA_);
      });

  // Final-time field inside the rectangle, the no-data marker elsewhere.
  const scheme::Rectangle r = scheme::dirichletRectangle(G.XMIN, G.YMIN, DX, DY, X1, Y1, X2, Y2, NX, NY);
  double* E = ETAT_DIRICHLET.data();
  std::fill(E, E + np, ZMAX);
  if (!r.empty())
    for (std::int32_t j = r.j0; j <= r.j1; ++j)
      std::memcpy(E + (std::ptrdiff_t(NX) + 1) * j + r.i0, cur + ld * j + r.i0,
                  (static_cast<std::size_t>(r.i1 - r.i0) + 1) * sizeof(double));

  // Station series from the recorded windows.
  const std::int32_t pc = (MX + 1) / 2, qc = (MY + 1) / 2;
  for (std::int32_t k = 1; k <= ns; ++k)
    for (std::int32_t n = 0; n <= NT; ++n) FS_(n, k) = ETA_(pc, qc, n, k);
}

void SOLVEDIRPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                std::int32_t NT, std::int32_t NS, double RWIN, const Field2D& C_, double ZMAX, const Field2D& Q_,
                const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_, double X1,
                double Y1, double X2, double Y2, Field2D& ETAT_DIRICHLET, StationSeries& FS_) {
  Workspace W;
  SOLVEDIRPR(G, DX, DY, TAU, NX, NY, NT, NS, RWIN, C_, ZMAX, Q_, XY_, MX, MY, ETA_, X1, Y1, X2, Y2, ETAT_DIRICHLET,
             FS_, W);
}

void SOLVECONJPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                 std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationSeries& F_EXACT,
                 const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_,
                 AdjointField& PSI_, Workspace& W) {
  static const char* proc = "SOLVECONJPR";
  requireGrid(proc, NX, NY);
  const std::int32_t ns = std::max<std::int32_t>(NS, 0);
  const std::int32_t nt = std::max<std::int32_t>(NT, 0);
  const tsu::Bounds bx{0, NX}, by{0, NY};
  scheme::requireShape(proc, C_, {bx, by});
  scheme::requireShape(proc, F_EXACT, {{0, nt}, {1, ns}});
  scheme::requireShape(proc, XY_, {{1, ns}, {1, 2}});
  scheme::requireShape(proc, ETA_, {{0, MX}, {0, MY}, {0, nt}, {1, ns}});
  scheme::requireShape(proc, PSI_, {bx, by, {0, 2}});

  W.fit(NX, NY);
  const Steps s = scheme::steps(NX, NY, DX, DY, TAU, W.C.ld());
  const std::ptrdiff_t ld = s.ld;
  const std::size_t windowNodes = (static_cast<std::size_t>(MX) + 1) * (static_cast<std::size_t>(MY) + 1);

  // Residual records: window minus the station's sample over the record's valid span, 0 outside it.
  // A record without a valid sample has no span and contributes nothing.
  for (std::int32_t k = 1; k <= ns; ++k) {
    const scheme::Span v = scheme::recordSpan(F_EXACT, k, nt, ZMAX);
    for (std::int32_t n = 0; n <= nt; ++n) {
      double* r = ETA_.data() + ETA_.offset(0, 0, n, k);
      if (n < v.first || n > v.last) {
        std::fill(r, r + windowNodes, 0.0);
      } else {
        const double f = F_EXACT(n, k);
        for (std::size_t m = 0; m < windowNodes; ++m) r[m] = r[m] - f;
      }
    }
  }

  speeds(C_, NX, NY, W);
  const std::vector<Window> win = stationWindows(G, DX, DY, ns, XY_, MX, MY);

  // Start values: t_NT zero, t_NT-1 plus TAU2 times the final residuals summed over the windows that
  // hold the node, in ascending station order.
  const std::ptrdiff_t span = ld * (std::ptrdiff_t(NY) + 1);
  std::fill(W.LEVEL_A.data(), W.LEVEL_A.data() + span, 0.0);
  std::fill(W.LEVEL_B.data(), W.LEVEL_B.data() + span, 0.0);
  const WindowRows all(win, MX, MY, NY, 0, NX, 0, NY);
  for (std::int32_t j = 0; j <= NY; ++j) addWindowRow(all, ETA_, j, nt, s.TAU2, W.LEVEL_A.data() + ld * j);

  // Sources act on interior nodes only. A row's sources are summed in ascending station order into a
  // row that holds +0 elsewhere, which leaves the update of every other node of the row as it is.
  const WindowRows inner(win, MX, MY, NY, 1, NX - 1, 1, NY - 1);
  double* S = W.sourceRow.data();
  std::fill(S, S + ld, 0.0);
  std::int32_t used = -1;  // the row whose sources S holds
  backward(s, nt, PSI_, W, [&](std::int32_t n, std::int32_t j) -> const double* {
    if (inner.begin(j) == inner.end(j)) return nullptr;
    if (used >= 0)
      for (const WindowRows::Entry* e = inner.begin(used); e != inner.end(used); ++e)
        std::fill(S + e->I0 + e->p0, S + e->I0 + e->p1 + 1, 0.0);
    addWindowRow(inner, ETA_, j, n, 2.0, S);
    used = j;
    return S;
  });
}

void SOLVECONJPR(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX, std::int32_t NY,
                 std::int32_t NT, std::int32_t NS, const Field2D& C_, double ZMAX, const StationSeries& F_EXACT,
                 const StationCoords& XY_, std::int32_t MX, std::int32_t MY, StationWindows& ETA_,
                 AdjointField& PSI_) {
  Workspace W;
  SOLVECONJPR(G, DX, DY, TAU, NX, NY, NT, NS, C_, ZMAX, F_EXACT, XY_, MX, MY, ETA_, PSI_, W);
}

void SOLVECONJPR4DIRICHLET(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX,
                           std::int32_t NY, std::int32_t NT, const Field2D& C_, double /*ZMAX*/, double X1, double Y1,
                           double X2, double Y2, const Field2D& F_EXACT, const Field2D& ETA_, AdjointField& PSI_,
                           Workspace& W) {
  static const char* proc = "SOLVECONJPR4DIRICHLET";
  requireGrid(proc, NX, NY);
  const tsu::Bounds bx{0, NX}, by{0, NY};
  scheme::requireShape(proc, C_, {bx, by});
  scheme::requireShape(proc, F_EXACT, {bx, by});
  scheme::requireShape(proc, ETA_, {bx, by});
  scheme::requireShape(proc, PSI_, {bx, by, {0, 2}});

  W.fit(NX, NY);
  const Steps s = scheme::steps(NX, NY, DX, DY, TAU, W.C.ld());
  const std::ptrdiff_t ld = s.ld;
  speeds(C_, NX, NY, W);

  // Start values: t_NT zero, t_NT-1 minus 2*TAU times the final-time residual inside the rectangle
  // and 0 elsewhere.
  const scheme::Rectangle r = scheme::dirichletRectangle(G.XMIN, G.YMIN, DX, DY, X1, Y1, X2, Y2, NX, NY);
  const std::ptrdiff_t span = ld * (std::ptrdiff_t(NY) + 1);
  double* start = W.LEVEL_A.data();
  std::fill(start, start + span, 0.0);
  std::fill(W.LEVEL_B.data(), W.LEVEL_B.data() + span, 0.0);
  const double twoTau = 2.0 * TAU;
  if (!r.empty())
    for (std::int32_t j = r.j0; j <= r.j1; ++j)
      for (std::int32_t i = r.i0; i <= r.i1; ++i)
        start[ld * j + i] = 0.0 - twoTau * (ETA_(i, j) - F_EXACT(i, j));

  backward(s, NT, PSI_, W, [](std::int32_t, std::int32_t) { return static_cast<const double*>(nullptr); });
}

void SOLVECONJPR4DIRICHLET(const MDCMN::Shared& G, double DX, double DY, double TAU, std::int32_t NX,
                           std::int32_t NY, std::int32_t NT, const Field2D& C_, double ZMAX, double X1, double Y1,
                           double X2, double Y2, const Field2D& F_EXACT, const Field2D& ETA_, AdjointField& PSI_) {
  Workspace W;
  SOLVECONJPR4DIRICHLET(G, DX, DY, TAU, NX, NY, NT, C_, ZMAX, X1, Y1, X2, Y2, F_EXACT, ETA_, PSI_, W);
}

void requireSolverSizes(const char* proc, std::int32_t NX, std::int32_t NY, std::int32_t NT) {
  const std::string P(proc);
  if (NX < 1 || NY < 1)
    tsu::refuseSettings(P + ": NX = " + std::to_string(NX) + ", NY = " + std::to_string(NY) +
                        "; the grid needs NX >= 1 and NY >= 1");
  if (NT < 2) tsu::refuseSettings(P + ": NT = " + std::to_string(NT) + "; the direct problem needs NT >= 2");
}

void requireSolverArrays(const char* proc, const MDCMN::Shared& G, double DX, double DY, std::int32_t NX,
                         std::int32_t NY, std::int32_t NT, std::int32_t NS, std::int32_t MX, std::int32_t MY,
                         const StationCoords& XY_, std::initializer_list<const Field2D*> fields,
                         std::initializer_list<const StationSeries*> series, const StationWindows* ETA_) {
  const std::int32_t ns = std::max<std::int32_t>(NS, 0);
  for (const Field2D* f : fields) scheme::requireShape(proc, *f, {{0, NX}, {0, NY}});
  for (const StationSeries* f : series) scheme::requireShape(proc, *f, {{0, NT}, {1, ns}});
  if (ETA_) scheme::requireShape(proc, *ETA_, {{0, MX}, {0, MY}, {0, NT}, {1, ns}});
  scheme::requireShape(proc, XY_, {{1, ns}, {1, 2}});
  scheme::requireWindowsInside(std::string(proc) + ": ", "", G.XMIN, G.YMIN, DX, DY, MX, MY, NX, NY, ns, XY_);
}

}  // namespace MDAIP

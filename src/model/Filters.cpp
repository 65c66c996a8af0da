/*
 * Implements window filtering, envelope smoothing and a Simpson-rule Hilbert transform.
 * BLACKMANWINDOW supplies the weights of a one-sided convolution used along profiles by
 * WINDOWSMOOTHX and along both axes of a field by WINDOWSMOOTH2D. The profile filters take scratch
 * arrays from a FilterWork whose prepare only grows them and recomputes the window only when the
 * order changes; the short overloads build a fresh FilterWork per call.
 */
#include "model/Filters.hpp"

#include <algorithm>
#include <cmath>

namespace MFUNC {

using tsu::Bounds;

void BLACKMANWINDOW(std::int32_t N, Profile1D& G_) {
  const double n_ = static_cast<double>(N);
  for (std::int32_t n = 0; n <= N; ++n) {
    const double dn = static_cast<double>(n);
    // For N = 4 the weights are 0, 0.34, 1, 0.34, 0, summing to 1.68 = 0.42 * 4.
    G_(n) = (0.42 - 0.5 * std::cos((6.283185307179586 * dn) / n_)) + 0.08 * std::cos((12.566370614359172 * dn) / n_);
  }
}

void FilterWork::prepare(std::int32_t N, std::int32_t M) {
  const std::int32_t lo = -std::max<std::int32_t>(M, 0);
  const std::int32_t hi = std::max<std::int32_t>(N, 0);
  // F_HELP needs -M..N; when too small it is reallocated to the wider of the old and new bounds on
  // each side, so later smaller requests need no allocation.
  if (!F_HELP.allocated() || F_HELP.lbound(0) > lo || F_HELP.ubound(0) < hi)
    F_HELP.allocate(Bounds{std::min(lo, F_HELP.allocated() ? F_HELP.lbound(0) : lo),
                           std::max(hi, F_HELP.allocated() ? F_HELP.ubound(0) : hi)});
  for (Profile1D* a : {&X_HELP, &F_MAX, &X_MAX})
    if (!a->allocated() || a->ubound(0) < hi) a->allocate(Bounds{0, hi});
  if (M >= 0 && M != this->M) {
    G_.allocate(Bounds{0, M});
    BLACKMANWINDOW(M, G_);
    this->M = M;
  }
}

namespace {

// The truncation of q as a node index when it lies in 0..N; -1 otherwise (no such node).
std::int32_t nodeIndex(double q, std::int32_t N) {
  // The negated test also sends a NaN q to -1. Example: N = 10, q = 10.9 gives 10, q = 11 gives
  // -1.
  if (!(q >= 0.0 && q < static_cast<double>(N) + 1.0)) return -1;
  return static_cast<std::int32_t>(q);
}

bool strictMax(const Profile1D& F_, std::int32_t k) { return F_(k - 1) < F_(k) && F_(k + 1) < F_(k); }

}  // namespace

void WINDOWSMOOTHX(double XMIN, double L, double WL, double WR, double H, std::int32_t N, const Profile1D& F_,
                   std::int32_t M, double ZMAX, Profile1D& F_SMOOTH) {
  FilterWork work;
  WINDOWSMOOTHX(XMIN, L, WL, WR, H, N, F_, M, ZMAX, F_SMOOTH, work);
}

void WINDOWSMOOTHX(double XMIN, double L, double /*WL*/, double WR, double H, std::int32_t N, const Profile1D& F_,
                   std::int32_t M, double ZMAX, Profile1D& F_SMOOTH, FilterWork& work) {
  for (std::int32_t i = 0; i <= N; ++i) F_SMOOTH(i) = F_(i);

  std::int32_t k0 = -1;
  const double threshold = 0.5 * L + WR;
  for (std::int32_t i = 0; i <= N; ++i) {
    const double x = XMIN + static_cast<double>(i) * H;
    if (x > threshold) {
      // The start node follows the first node beyond the threshold. Example: XMIN 0, H 0.5, L 20,
      // WR 3: threshold 13, node 27 at 13.5 is the first beyond it, so k0 = 28; were that node N,
      // k0 would be -1.
      k0 = nodeIndex((x - XMIN) / H + 1.0, N);
      break;
    }
  }
  if (k0 < 0) return;  // no start node inside the profile: nothing east of the threshold to filter

  work.prepare(N, M);
  Profile1D& F_HELP = work.F_HELP;
  const Profile1D& G_ = work.G_;
  for (std::int32_t k = k0; k <= N; ++k) F_HELP(k) = F_(k) - ZMAX;
  // The sum reads k - n from k0 - M to N, all set here, so stale values left in a reused
  // FilterWork are never read.
  for (std::int32_t k = k0 - M; k <= k0; ++k) F_HELP(k) = F_(k0) - ZMAX;

  for (std::int32_t k = k0; k <= N; ++k) {
    double S = 0.0;
    for (std::int32_t n = 0; n <= M; ++n) S = S + F_HELP(k - n) * G_(n);
    // The weights are unnormalised and scaled by H: for M = 4 and H = 0.5 a flat line d above ZMAX
    // comes out at ZMAX + 0.84 * d.
    F_SMOOTH(k) = H * S + ZMAX;
  }
}

void SMOOTHUPCURVE(double XMIN, double L, double WL, double WR, double H, std::int32_t N, const Profile1D& F_,
                   double ZMAX, Profile1D& F_SMOOTH) {
  FilterWork work;
  SMOOTHUPCURVE(XMIN, L, WL, WR, H, N, F_, ZMAX, F_SMOOTH, work);
}

void SMOOTHUPCURVE(double XMIN, double L, double /*WL*/, double WR, double H, std::int32_t N, const Profile1D& F_,
                   double /*ZMAX*/, Profile1D& F_SMOOTH, FilterWork& work) {
  for (std::int32_t k = 0; k <= N; ++k) F_SMOOTH(k) = F_(k);
  auto x = [&](std::int32_t k) { return XMIN + static_cast<double>(k) * H; };

  std::int32_t i1 = -1;
  for (std::int32_t k = 1; k <= N - 1; ++k)
    if (strictMax(F_, k)) {
      i1 = nodeIndex((x(k) - XMIN) / H, N);
      break;
    }
  if (i1 < 0) return;  // no strict local maximum: no envelope to draw

  std::int32_t i2 = -1;
  const double threshold = 0.5 * L + WR;
  for (std::int32_t k = N; k >= 0; --k)
    if (x(k) <= threshold) {
      // The end node follows the last node at or before the threshold; it is -1 when node 0
      // already lies beyond it or the next node would be N + 1.
      i2 = nodeIndex((x(k) - XMIN) / H + 1.0, N);
      break;
    }
  if (i2 < 0) return;  // the end node would lie outside the profile
  if (i2 <= i1) i1 = 0;

  work.prepare(N, -1);
  Profile1D& F_HELP = work.F_HELP;
  Profile1D& X_HELP = work.X_HELP;
  Profile1D& F_MAX = work.F_MAX;
  Profile1D& X_MAX = work.X_MAX;

  F_HELP(0) = F_(i1);
  X_HELP(0) = x(i1);
  std::int32_t m = 1;
  for (std::int32_t k = i1 + 1; k <= i2 - 1; ++k)
    if (strictMax(F_, k)) {
      F_HELP(m) = F_(k);
      X_HELP(m) = x(k);
      ++m;
    }
  F_HELP(m) = F_(i2);
  X_HELP(m) = x(i2);
  // m == 1 means no local maximum between i1 and i2, so the profile stays as copied.
  if (m == 1) return;

  double vmax = F_HELP(0);
  for (std::int32_t k = 1; k <= m; ++k)
    if (F_HELP(k) > vmax) vmax = F_HELP(k);

  F_MAX(0) = F_HELP(0);
  X_MAX(0) = X_HELP(0);
  std::int32_t p = 1;
  for (std::int32_t k = 1; k <= m - 1; ++k)
    if (vmax - 0.00015 <= F_HELP(k) && F_HELP(k) <= vmax) {
      F_MAX(p) = F_HELP(k);
      X_MAX(p) = X_HELP(k);
      ++p;
    }
  F_MAX(p) = F_HELP(m);
  X_MAX(p) = x(i2);

  // The kept positions ascend, so each node lies in at most one segment.
  for (std::int32_t k = i1; k <= i2; ++k) {
    const double xk = x(k);
    for (std::int32_t q = 1; q <= p; ++q)
      if (X_MAX(q - 1) <= xk && xk < X_MAX(q)) {
        F_SMOOTH(k) = F_MAX(q - 1) + ((F_MAX(q) - F_MAX(q - 1)) / (X_MAX(q) - X_MAX(q - 1))) * (xk - X_MAX(q - 1));
        break;
      }
  }
}

void WINDOWSMOOTH2D(double DX, double DY, std::int32_t NX, std::int32_t NY, const Field2D& F_, std::int32_t M,
                    double ZMAX, Field2D& F_SMOOTH) {
  const std::int32_t lo = -std::max<std::int32_t>(M, 0);
  Profile1D G_("G_", Bounds{0, M});
  Profile1D F_HELPY("F_HELPY", Bounds{lo, NY});
  Profile1D F_HELPX("F_HELPX", Bounds{lo, NX});
  Field2D F_SMOOTHH("F_SMOOTHH", Bounds{0, NX}, Bounds{0, NY});

  BLACKMANWINDOW(M, G_);
  for (std::int32_t i = 0; i <= NX; ++i) {
    for (std::int32_t j = 0; j <= NY; ++j) F_HELPY(j) = F_(i, j) - ZMAX;
    for (std::int32_t j = -M; j <= 0; ++j) F_HELPY(j) = F_(i, 0) - ZMAX;
    for (std::int32_t j = 0; j <= NY; ++j) {
      double S = 0.0;
      for (std::int32_t n = 0; n <= M; ++n) S = S + F_HELPY(j - n) * G_(n);
      F_SMOOTHH(i, j) = DY * S + ZMAX;
    }
  }
  // The x pass uses the window of the y pass.
  for (std::int32_t j = 0; j <= NY; ++j) {
    // F_ is read only in the first pass and this pass reads only F_SMOOTHH, so writing F_SMOOTH
    // here changes no value still to be read.
    for (std::int32_t i = 0; i <= NX; ++i) F_HELPX(i) = F_SMOOTHH(i, j) - ZMAX;
    for (std::int32_t i = -M; i <= 0; ++i) F_HELPX(i) = F_SMOOTHH(0, j) - ZMAX;
    for (std::int32_t i = 0; i <= NX; ++i) {
      double S = 0.0;
      for (std::int32_t n = 0; n <= M; ++n) S = S + F_HELPX(i - n) * G_(n);
      F_SMOOTH(i, j) = DX * S + ZMAX;
    }
  }
}

double FUNG(double X) { return 1.0 / (3.141592653589793 * X); }

void HILBERTSMOOTH(double A, double B, std::int32_t N, const Profile1D& F_, Profile1D& F_SMOOTH) {
  const double h = (B - A) / static_cast<double>(N);
  for (std::int32_t i = 0; i <= N; ++i) {
    const double x = A + static_cast<double>(i) * h;
    double S = 0.0;
    for (std::int32_t k = 1; k <= N - 1; k += 2) {
      const double t0 = A + static_cast<double>(k - 1) * h;
      const double t1 = A + static_cast<double>(k) * h;
      const double t2 = A + static_cast<double>(k + 1) * h;
      // Nodes come from the same expression as x, so equality holds exactly when i is one of the
      // pair's nodes. Example N = 4: pairs 0..2 and 2..4; i = 1 uses only the second pair, and i =
      // 2 skips both and gets 0.
      if (x == t0 || x == t1 || x == t2) continue;
      S = S + ((F_(k - 1) * FUNG(x - t0) + (4.0 * F_(k)) * FUNG(x - t1)) + F_(k + 1) * FUNG(x - t2));
    }
    F_SMOOTH(i) = (h * S) / 3.0;
  }
}

}  // namespace MFUNC

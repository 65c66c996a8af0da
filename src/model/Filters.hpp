#pragma once
// Window filters and envelope smoothing of module MFUNC: the Blackman window, the one-sided row filter
// and the upper-envelope column smoother of the conjugate gradient method, the two-dimensional window
// filter of the Landweber iterations, and a discrete Hilbert transform with its kernel.
//
// Surface values carry the rest level ZMAX; the window filters subtract it before filtering and add it
// back. The weights are not normalised: a window of order M sums to 0.42 * M.
//
// WINDOWSMOOTHX and SMOOTHUPCURVE place node i of a profile at XMIN + i * H, with XMIN the run's grid
// origin (0 in every run), passed first.
#include <cstdint>

#include "base/Array.hpp"

namespace MFUNC {

using tsu::Field2D;
using tsu::Profile1D;

// G_(n), n = 0..N: the symmetric Blackman window of order N (0 at both ends, 1 in the middle).
// G_ must hold at least 0..N.
void BLACKMANWINDOW(std::int32_t N, Profile1D& G_);

// Reusable work arrays of the two profile filters, for callers that filter many lines in a row.
struct FilterWork {
  std::int32_t M = -1;        // order of the window held in G_ (-1: none yet)
  Profile1D G_{"G_"};         // 0..M
  Profile1D F_HELP{"F_HELP"};  // WINDOWSMOOTHX: -M..N, the shifted line; SMOOTHUPCURVE: 0..N, candidates
  Profile1D X_HELP{"X_HELP"}, F_MAX{"F_MAX"}, X_MAX{"X_MAX"};  // SMOOTHUPCURVE: 0..N
  // Makes the arrays cover profiles 0..N and, for M >= 0, holds the window of order M. Arrays only grow
  // and the window is recomputed only when the order changes.
  void prepare(std::int32_t N, std::int32_t M);
};

// One-sided window filter east of 0.5 * L + WR: from the first node k0 beyond the threshold on, the value
// becomes ZMAX + H * (sum over n = 0..M of G_(n) * (F_(k-n) - ZMAX)), the values before k0 taken equal to
// the one at k0; the nodes before k0 keep their values. With no start node k0 <= N the profile comes back
// unchanged. WL is not read. F_ and F_SMOOTH hold 0..N and must be distinct.
void WINDOWSMOOTHX(double XMIN, double L, double WL, double WR, double H, std::int32_t N, const Profile1D& F_,
                   std::int32_t M, double ZMAX, Profile1D& F_SMOOTH);
void WINDOWSMOOTHX(double XMIN, double L, double WL, double WR, double H, std::int32_t N, const Profile1D& F_,
                   std::int32_t M, double ZMAX, Profile1D& F_SMOOTH, FilterWork& work);

// Upper-envelope smoothing: between the first strict local maximum i1 and the end node i2 just past
// 0.5 * L + WR, the nodes i1..i2-1 are replaced by the polygon through (i1, F_(i1)), the local maxima
// within 0.00015 of the highest candidate value, and (i2, F_(i2)). With no strict local maximum, no end
// node or an end node beyond N the profile comes back unchanged. WL and ZMAX are not read.
void SMOOTHUPCURVE(double XMIN, double L, double WL, double WR, double H, std::int32_t N, const Profile1D& F_,
                   double ZMAX, Profile1D& F_SMOOTH);
void SMOOTHUPCURVE(double XMIN, double L, double WL, double WR, double H, std::int32_t N, const Profile1D& F_,
                   double ZMAX, Profile1D& F_SMOOTH, FilterWork& work);

// The window filter of order M over a whole field: every column along y, then every row along x, each
// line from its first node on, extended before it by its first value. Both passes use the same window.
void WINDOWSMOOTH2D(double DX, double DY, std::int32_t NX, std::int32_t NY, const Field2D& F_, std::int32_t M,
                    double ZMAX, Field2D& F_SMOOTH);

// Discrete Hilbert transform of F_ (nodes 0..N spanning [A, B]) by Simpson's rule, leaving out the
// panels that hold the evaluation point.
void HILBERTSMOOTH(double A, double B, std::int32_t N, const Profile1D& F_, Profile1D& F_SMOOTH);

// The kernel 1 / (pi * X).
double FUNG(double X);

}  // namespace MFUNC

#pragma once
// One-dimensional sensitivity matrices of the station data and of the final-time data, and the studies
// of their singular values (module MGETA).
//
// Both matrices come from the explicit three-level wave scheme on the nodes 0..NX of an x-grid of step
// h = LX/NX, with time step tau = TMAX/NT, written as dense maps on the state z^n = (u^(n-1), u^n):
// u^(n+1) = B1_ z^n, u^(n+2) = B3_ z^n, z^(n+2) = CC_ z^n, z^1 = P_ q. Every product goes through
// BLAS/LAPACK (base/Lapack.hpp).
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Array.hpp"
#include "base/MDCMN.hpp"

namespace MGETA {

using tsu::IntArray1;
using tsu::Profile1D;
using tsu::SingularValueTable;
using tsu::StationCoords;
using Matrix = tsu::Array<double, 2>;

// Station-data sensitivity matrix for one K value: AMAT((s-1)*(NT+1)+n, k) = u^n at the node of station s
// for the scheme started from u^0 = e(k), u^1 = B2_ e(k). Station s lies at x = FCOORD_(s,1) and takes
// node int((x - XMIN)/h). AMAT gets the bounds (0:(NT+1)*NS-1, 0:NX). Needs NT >= 3 and every station
// node within 0..NX (a broken limit stops the run with a message).
void GETA_DIFF(const MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
               std::int32_t K, std::int32_t NS, const StationCoords& FCOORD_, Matrix& AMAT);

// Final-time sensitivity matrix for one K value: AMAT(i, k) = u^L(i), i = 0..MDIR, for the scheme started
// from u^0 = e(k), u^1 = 0.5*B2_ e(k), at the level L = 2*max((NT-1)/2, 1) + 1. AMAT gets the bounds
// (0:MDIR, 0:NX). Needs MDIR <= NX; a negative MDIR gives a matrix without rows.
void GETA_DIFF_DIRICHLET(double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
                         std::int32_t MDIR, std::int32_t K, Matrix& AMAT);

// Singular values, descending, of the station-data matrix of every K value K_INDEXES(1..NK): S_ is
// (re)allocated as (0:NSV-1, 1:NK) with NSV = min((NT+1)*NS, NX+1). G.INFO gets each decomposition's status.
void SVDMATRIX(MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
               std::int32_t NK, const IntArray1& K_INDEXES, std::int32_t NS, const StationCoords& FCOORD_,
               std::int32_t& NSV, SingularValueTable& S_);

// Final-time matrices by K value, handed from a run's final-time study to the combined study that
// follows it: each costs NH-1 products to build. The combined study takes a copy only when its
// arguments are bitwise the same, and empties the store when it is done.
class FinalMatrixStore {
 public:
  void start(double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_, std::int32_t MDIR);
  void keep(std::int32_t K, const Matrix& AMAT);
  const std::vector<double>* lookup(double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
                                    std::int32_t MDIR, std::int32_t K) const;
  void release() { *this = FinalMatrixStore(); }

 private:
  const std::vector<double>* find(std::int32_t K) const;
  double LX_ = 0, TMAX_ = 0;
  std::int32_t NX_ = -1, NT_ = 0, MDIR_ = -1;
  std::vector<double> C1D_;
  std::vector<std::pair<std::int32_t, std::vector<double>>> byK_;
};

// The same for the final-time matrix: NSV = min(MDIR, NX) + 1. With a STORE it keeps a copy of each
// matrix there for SVDMATRIX_COMMON.
void SVDMATRIX_DIRICHLET(MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT,
                         const Profile1D& C_, std::int32_t NK, std::int32_t MDIR, const IntArray1& K_INDEXES,
                         std::int32_t& NSV, SingularValueTable& S_D, FinalMatrixStore* STORE = nullptr);

// The same for the final-time rows stacked over the station rows, without weights:
// NSV = min(MDIR+1+(NT+1)*NS, NX+1).
void SVDMATRIX_COMMON(MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
                      std::int32_t NK, std::int32_t MDIR, const IntArray1& K_INDEXES, std::int32_t NS,
                      const StationCoords& FCOORD_, std::int32_t& NSV, SingularValueTable& S_,
                      FinalMatrixStore* STORE = nullptr);

// Bytes the three studies hold at their peak (matrices, maps and workspace), for the settings check;
// KEPT final-time matrices are held between the final-time and the combined study of a run.
enum class Study { DART, DIRICHLET, COMMON };
double studyBytes(Study study, double NX, double NT, double NS, double MDIR, double KEPT = 0);

}  // namespace MGETA

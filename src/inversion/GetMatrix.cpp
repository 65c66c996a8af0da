/*
 * Builds dense sensitivity matrices of a three-level wave scheme in one space dimension for each K
 * value and takes their singular values. Maps::build assembles the one-step map B1_, the two-step
 * map B3_, the start map P_ and the pair map CC_, which carries the state z = (u^(n-1), u^n) two
 * levels forward; stationMatrix and finalMatrix raise CC_ by repeated GEMM and multiply by P_,
 * giving matrices that act on the initial row q. Each SVDMATRIX function loops over K_INDEXES,
 * storing column j of singular values. The final-time study can keep its matrices in a
 * FinalMatrixStore, which the combined study looks up and then releases.
 */
#include "inversion/GetMatrix.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/FatalError.hpp"
#include "base/Lapack.hpp"
#include "base/Units.hpp"

namespace MGETA {

namespace {

using tsu::Bounds;
namespace la = tsu::lapack;

// Gives an array the bounds asked for; one that has them already keeps its storage.
template <class A, class... B>
void shape(A& a, B... b) {
  // An array whose bounds match already keeps its storage, so the study loops over K values
  // allocate once.
  const Bounds list[] = {b...};
  if (a.allocated()) {
    bool same = true;
    for (int d = 0; d < static_cast<int>(sizeof...(B)); ++d)
      same = same && a.lbound(d) == list[d].lo && a.ubound(d) == list[d].hi;
    if (same) return;
  }
  a.allocate(b...);
}

std::string num(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  return s.str();
}

// A row count that BLAS and our subscripts can take.
std::int32_t rowCount(std::int64_t rows, const char* what) {
  // Negative counts from a negative NS are clipped to 0 rows below.
  if (rows > std::numeric_limits<std::int32_t>::max())
    tsu::refuseSettings(std::string(what) + " would have " + std::to_string(rows) +
                        " rows, more than a 32-bit index can address (TMAX, NS in Input.ini)");
  return static_cast<std::int32_t>(rows < 0 ? 0 : rows);
}

// Rows of the station-data matrix: NT+1 levels for each station.
std::int32_t stationRows(std::int32_t NT, std::int32_t NS) {
  // The product is formed in 64 bits, so e.g. NT = 100000 and NS = 30000, about 3.0e9 rows, are
  // refused rather than wrapped.
  return rowCount((static_cast<std::int64_t>(NT) + 1) * NS, "the station-data matrix");
}

// The dense maps of the scheme for one K value. A study keeps one set and rebuilds it per K value.
struct Maps {
  Profile1D R_K{"R_K"}, B_K{"B_K"};
  Matrix B1_{"B1_"}, B2_{"B2_"}, B3_{"B3_"}, P_{"P_"}, CC_{"CC_"};

  void build(double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_, std::int32_t K,
             double start) {
    if (NX < 1) tsu::refuseSettings("the sensitivity matrices need NX >= 1 (NX = " + std::to_string(NX) + ")");
    // z covers the state pair: columns 0..NX hold u^(n-1) and NX+1..2NX+1 hold u^n.
    const Bounds n{0, NX}, z{0, 2 * NX + 1};
    shape(R_K, n);
    shape(B_K, n);
    shape(B1_, n, z);
    shape(B2_, n, n);
    shape(B3_, n, z);
    shape(P_, z, n);
    shape(CC_, z, z);

    // tau and h are recomputed from TMAX/NT and LX/NX, not taken from TAU and DX.
    const double tau = TMAX / static_cast<double>(NT);
    const double h = LX / static_cast<double>(NX);
    const double k = static_cast<double>(K);
    for (std::int32_t i = 0; i <= NX; ++i) {
      // C(i) = 200, tau = 1 and h = 1000 give r = 0.2 and R_K = 0.04.
      const double r = C_(i) * tau / h;
      R_K(i) = r * r;
      const double b = tau * k * C_(i);
      B_K(i) = b * b;
    }

    // One step. The radiation rows carry the squared speed and no u^(n-1) term.
    B1_.fill(0.0);
    // At rows 0 and NX, u^(n+1) mixes u^n at the end node with its neighbour by the weight a0 or
    // aN, with no u^(n-1) term.
    const double a0 = tau * (C_(0) * C_(0)) / h;
    const double aN = tau * (C_(NX) * C_(NX)) / h;
    B1_(0, NX + 1) = 1.0 - a0;
    B1_(0, NX + 2) = a0;
    B1_(NX, 2 * NX) = aN;
    B1_(NX, 2 * NX + 1) = 1.0 - aN;
    for (std::int32_t i = 1; i <= NX - 1; ++i) {
      // b enters the left and right neighbours with opposite signs.
      const double b = 0.25 * (B_K(i + 1) + B_K(i - 1));
      B1_(i, i) = -1.0;
      B1_(i, NX + i) = 0.5 * (R_K(i) + R_K(i - 1)) + b;
      B1_(i, NX + 1 + i) = 2.0 - 0.5 * (R_K(i + 1) + 2.0 * R_K(i) + R_K(i - 1));
      B1_(i, NX + 2 + i) = 0.5 * (R_K(i) + R_K(i + 1)) - b;
    }
    // B2_ is the u^n half of B1_; whole columns are copied, so this relies on the first index
    // running fastest in storage.
    for (std::int32_t j = 0; j <= NX; ++j)
      std::copy_n(&B1_(0, NX + 1 + j), NX + 1, &B2_(0, j));

    // Two steps: the second step's -u^n(i), then B2_*B1_ added on.
    B3_.fill(0.0);
    // Since B1_ times (u^n, u^(n+1)) gives u^(n+2), and its u^n part is -1 at interior nodes only,
    // B3_ = -I at interior nodes plus B2_*B1_ maps z to u^(n+2).
    for (std::int32_t i = 1; i <= NX - 1; ++i) B3_(i, NX + 1 + i) = -1.0;
    la::GEMM('N', 'N', 1.0, B2_, B1_, 1.0, B3_);

    // Start: u^0 = q, u^1 = start*B2_ q.
    P_.fill(0.0);
    // P_ maps q to z^0 = (q, start*B2_ q); start is 1.0 for station rows and 0.5 for final-time
    // rows.
    for (std::int32_t j = 0; j <= NX; ++j) {
      P_(j, j) = 1.0;
      for (std::int32_t i = 0; i <= NX; ++i) P_(NX + 1 + i, j) = start * B2_(i, j);
    }

    // z^(n+2) = CC_ z^n: the rows of B1_ over the rows of B3_.
    for (std::int32_t j = 0; j <= 2 * NX + 1; ++j) {
      // CC_ stacks B1_ over B3_, mapping (u^(n-1), u^n) to (u^(n+1), u^(n+2)).
      std::copy_n(&B1_(0, j), NX + 1, &CC_(0, j));
      std::copy_n(&B3_(0, j), NX + 1, &CC_(NX + 1, j));
    }
  }
};

struct StationWork {
  Matrix M_{"M_"}, SROW_{"SROW_"}, SNEXT_{"SROW_"};
};

struct FinalWork {
  Matrix M_{"M_"}, MNEXT_{"MNEXT_"};
};

void stationMatrix(double XMIN, double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
                   std::int32_t K, std::int32_t NS, const StationCoords& FCOORD_, Maps& w, StationWork& sw,
                   Matrix& AMAT) {
  if (NT < 3)
    tsu::refuseSettings("the station-data sensitivity matrix needs NT >= 3 time levels (NT = " + std::to_string(NT) +
                        "; TMAX in Input.ini)");
  const double h = LX / static_cast<double>(NX);
  // Indexed by station number 1..NS; slot 0 is unused.
  std::vector<std::int32_t> node(static_cast<std::size_t>(NS > 0 ? NS : 0) + 1);
  for (std::int32_t s = 1; s <= NS; ++s) {
    const double q = (FCOORD_(s, 1) - XMIN) / h;
    if (!(q > -1.0 && q < static_cast<double>(NX) + 1.0))
      tsu::refuseSettings("station " + std::to_string(s) + " at x = " + num(tsu::units::toFile(FCOORD_(s, 1), tsu::units::Unit::Km)) +
                          " km lies outside the grid nodes 0.." + std::to_string(NX) +
                          " of the station-data sensitivity matrix (DART_X1, DART_X2 in Input.ini)");
    // q lies in (-1, NX+1), so truncation gives a node 0..NX.
    node[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(q);
  }
  const std::int32_t rows = stationRows(NT, NS);

  w.build(LX, TMAX, NX, NT, C_, K, 1.0);
  const Bounds z{0, 2 * NX + 1};
  shape(sw.M_, Bounds{0, rows - 1}, z);
  shape(sw.SROW_, Bounds{1, 2 * NS}, z);
  shape(sw.SNEXT_, Bounds{1, 2 * NS}, z);
  shape(AMAT, Bounds{0, rows - 1}, Bounds{0, NX});
  Matrix& M_ = sw.M_;
  const Matrix& CC_ = w.CC_;

  // Levels 0 to 3 straight from the maps.
  M_.fill(0.0);
  // cur and next swap roles each step instead of copying.
  Matrix* cur = &sw.SROW_;
  Matrix* next = &sw.SNEXT_;
  for (std::int32_t s = 1; s <= NS; ++s) {
    const std::int32_t xs = node[static_cast<std::size_t>(s)];
    const std::int32_t r0 = (s - 1) * (NT + 1);
    // Rows of M_ are functionals on z^0: levels 0 and 1 pick q and u^1 at the station node, levels
    // 2 and 3 are rows xs and NX+1+xs of CC_.
    M_(r0, xs) = 1.0;
    M_(r0 + 1, NX + 1 + xs) = 1.0;
    for (std::int32_t j = 0; j <= 2 * NX + 1; ++j) {
      (*cur)(s, j) = CC_(xs, j);
      (*cur)(NS + s, j) = CC_(NX + 1 + xs, j);
      M_(r0 + 2, j) = (*cur)(s, j);
      M_(r0 + 3, j) = (*cur)(NS + s, j);
    }
  }

  // Two levels a step: every station's pair of rows times CC_ from the right, in one product.
  const std::int32_t NH = (NT - 1) / 2;
  // Level 2m+1 never exceeds NT, e.g. NT = 9 gives NH = 4 and rows up to level 9.
  for (std::int32_t m = 2; m <= NH; ++m) {
    // Multiplying the rows by CC_ from the right composes one more pair step, so the row of
    // station s moves from level 2m-2 to 2m.
    la::GEMM('N', 'N', 1.0, *cur, CC_, 0.0, *next);
    std::swap(cur, next);
    for (std::int32_t j = 0; j <= 2 * NX + 1; ++j)
      for (std::int32_t s = 1; s <= NS; ++s) {
        const std::int32_t r0 = (s - 1) * (NT + 1);
        M_(r0 + 2 * m, j) = (*cur)(s, j);
        M_(r0 + 2 * m + 1, j) = (*cur)(NS + s, j);
      }
  }

  // Turns the functionals on z^0 into functionals on q.
  la::GEMM('N', 'N', 1.0, M_, w.P_, 0.0, AMAT);
}

void finalMatrix(double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_, std::int32_t MDIR,
                 std::int32_t K, Maps& w, FinalWork& fw, Matrix& AMAT) {
  if (MDIR > NX)
    tsu::refuseSettings("the final-time sensitivity matrix needs MDIR <= NX (MDIR = " + std::to_string(MDIR) +
                        ", NX = " + std::to_string(NX) + "; X1, X2 in Input.ini)");
  w.build(LX, TMAX, NX, NT, C_, K, 0.5);
  // A negative MDIR gives empty bounds 0..-1 and no rows.
  const std::int32_t last = MDIR < 0 ? -1 : MDIR;
  const Bounds z{0, 2 * NX + 1};
  shape(fw.M_, Bounds{0, last}, z);
  shape(fw.MNEXT_, Bounds{0, last}, z);
  shape(AMAT, Bounds{0, last}, Bounds{0, NX});

  // Level 3 at the nodes 0..MDIR, then two levels a step up to level L.
  Matrix* cur = &fw.M_;
  Matrix* next = &fw.MNEXT_;
  // Rows NX+1..NX+1+last of CC_ give u^3 at the nodes 0..last; the loop below raises them to level
  // 2*NH+1.
  for (std::int32_t j = 0; j <= 2 * NX + 1 && last >= 0; ++j)
    std::copy_n(&w.CC_(NX + 1, j), last + 1, &(*cur)(0, j));
  const std::int32_t NH = (NT - 1) / 2;
  for (std::int32_t m = 2; m <= NH; ++m) {
    la::GEMM('N', 'N', 1.0, *cur, w.CC_, 0.0, *next);
    std::swap(cur, next);
  }

  la::GEMM('N', 'N', 1.0, *cur, w.P_, 0.0, AMAT);
}

// Singular values of A into column j of the table; the status goes to INFO.
void keepValues(Matrix& A, Profile1D& S_M, std::vector<double>& work, std::int32_t& INFO, SingularValueTable& S_,
                std::int32_t j) {
  // INFO is overwritten for each K, so after the loop it holds the status of the last K; the
  // values are copied whatever the status.
  INFO = la::GESVD_VALUES(A, S_M, work);
  const std::int32_t n = static_cast<std::int32_t>(S_M.size());
  for (std::int32_t i = 0; i < n; ++i) S_(i, j) = S_M(i);
}

}  // namespace

namespace {
// Compares bits, so 0.0 and -0.0 differ while two NaNs with equal bits match.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void FinalMatrixStore::start(double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
                             std::int32_t MDIR) {
  // Kept matrices of an earlier study are dropped before the new parameters are recorded.
  release();
  LX_ = LX, TMAX_ = TMAX, NX_ = NX, NT_ = NT, MDIR_ = MDIR;
  C1D_.assign(C_.data(), C_.data() + C_.size());
}

void FinalMatrixStore::keep(std::int32_t K, const Matrix& AMAT) {
  // A K that repeats in K_INDEXES keeps its first matrix.
  if (find(K) != nullptr) return;
  byK_.emplace_back(K, std::vector<double>(AMAT.data(), AMAT.data() + AMAT.size()));
}

const std::vector<double>* FinalMatrixStore::lookup(double LX, double TMAX, std::int32_t NX, std::int32_t NT,
                                                    const Profile1D& C_, std::int32_t MDIR, std::int32_t K) const {
  // A matrix is returned only when every parameter and every speed matches bit for bit; otherwise
  // the caller builds it afresh.
  const bool same = sameBits(LX, LX_) && sameBits(TMAX, TMAX_) && NX == NX_ && NT == NT_ && MDIR == MDIR_ &&
                    static_cast<std::size_t>(C_.size()) == C1D_.size() &&
                    (C1D_.empty() || std::memcmp(C_.data(), C1D_.data(), C1D_.size() * sizeof(double)) == 0);
  return same ? find(K) : nullptr;
}

const std::vector<double>* FinalMatrixStore::find(std::int32_t K) const {
  for (const auto& [k, a] : byK_)
    if (k == K) return &a;
  return nullptr;
}

void GETA_DIFF(const MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
               std::int32_t K, std::int32_t NS, const StationCoords& FCOORD_, Matrix& AMAT) {
  // Each call builds its work matrices anew.
  Maps w;
  StationWork sw;
  stationMatrix(G.XMIN, LX, TMAX, NX, NT, C_, K, NS, FCOORD_, w, sw, AMAT);
}

void GETA_DIFF_DIRICHLET(double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
                         std::int32_t MDIR, std::int32_t K, Matrix& AMAT) {
  Maps w;
  FinalWork fw;
  finalMatrix(LX, TMAX, NX, NT, C_, MDIR, K, w, fw, AMAT);
}

void SVDMATRIX(MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
               std::int32_t NK, const IntArray1& K_INDEXES, std::int32_t NS, const StationCoords& FCOORD_,
               std::int32_t& NSV, SingularValueTable& S_) {
  const std::int32_t rows = stationRows(NT, NS);
  // The count of singular values is the smaller dimension, min(rows, NX+1).
  NSV = rows <= NX + 1 ? rows : NX + 1;
  Profile1D S_M("S_M", Bounds{0, NSV - 1});
  Matrix AMAT("AMAT", Bounds{0, rows - 1}, Bounds{0, NX});
  std::vector<double> work;
  Maps w;
  StationWork sw;
  S_.allocate(Bounds{0, NSV - 1}, Bounds{1, NK});
  for (std::int32_t j = 1; j <= NK; ++j) {
    stationMatrix(G.XMIN, LX, TMAX, NX, NT, C_, K_INDEXES(j), NS, FCOORD_, w, sw, AMAT);
    keepValues(AMAT, S_M, work, G.INFO, S_, j);
  }
}

void SVDMATRIX_DIRICHLET(MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT,
                         const Profile1D& C_, std::int32_t NK, std::int32_t MDIR, const IntArray1& K_INDEXES,
                         std::int32_t& NSV, SingularValueTable& S_D, FinalMatrixStore* STORE) {
  // MDIR above NX is capped at NX; a negative MDIR makes NSV 0 or less, and nsv clips it to 0.
  NSV = (MDIR <= NX ? MDIR : NX) + 1;
  const std::int32_t nsv = NSV > 0 ? NSV : 0;
  Profile1D S_M("S_M", Bounds{0, nsv - 1});
  Matrix AMAT("AMAT", Bounds{0, MDIR < 0 ? -1 : MDIR}, Bounds{0, NX});
  std::vector<double> work;
  Maps w;
  FinalWork fw;
  S_D.allocate(Bounds{0, nsv - 1}, Bounds{1, NK});
  if (STORE) STORE->start(LX, TMAX, NX, NT, C_, MDIR);
  for (std::int32_t j = 1; j <= NK; ++j) {
    finalMatrix(LX, TMAX, NX, NT, C_, MDIR, K_INDEXES(j), w, fw, AMAT);
    if (STORE) STORE->keep(K_INDEXES(j), AMAT);
    keepValues(AMAT, S_M, work, G.INFO, S_D, j);
  }
}

void SVDMATRIX_COMMON(MDCMN::Shared& G, double LX, double TMAX, std::int32_t NX, std::int32_t NT, const Profile1D& C_,
                      std::int32_t NK, std::int32_t MDIR, const IntArray1& K_INDEXES, std::int32_t NS,
                      const StationCoords& FCOORD_, std::int32_t& NSV, SingularValueTable& S_,
                      FinalMatrixStore* STORE) {
  if (MDIR < 0)
    tsu::refuseSettings("the combined sensitivity matrix needs MDIR >= 0 (MDIR = " + std::to_string(MDIR) +
                        "; X1, X2 in Input.ini)");
  const std::int32_t dart = stationRows(NT, NS);
  // The sum is formed in 64 bits before rowCount checks it.
  const std::int32_t rows = rowCount(static_cast<std::int64_t>(MDIR) + 1 + dart, "the combined matrix");
  NSV = rows <= NX + 1 ? rows : NX + 1;
  Profile1D S_M("S_M", Bounds{0, NSV - 1});
  Matrix MATRDIR("MATRDIR", Bounds{0, MDIR}, Bounds{0, NX});
  Matrix MATRDART("MATRDART", Bounds{0, dart - 1}, Bounds{0, NX});
  Matrix MATRA("MATRA", Bounds{0, rows - 1}, Bounds{0, NX});
  std::vector<double> work;
  Maps w;
  StationWork sw;
  FinalWork fw;
  S_.allocate(Bounds{0, NSV - 1}, Bounds{1, NK});
  for (std::int32_t j = 1; j <= NK; ++j) {
    const std::int32_t K = K_INDEXES(j);
    const std::vector<double>* a = STORE ? STORE->lookup(LX, TMAX, NX, NT, C_, MDIR, K) : nullptr;
    // A kept matrix of another shape is ignored and the matrix rebuilt.
    if (a != nullptr && static_cast<std::ptrdiff_t>(a->size()) == MATRDIR.size())
      std::copy(a->begin(), a->end(), MATRDIR.data());
    else
      finalMatrix(LX, TMAX, NX, NT, C_, MDIR, K, w, fw, MATRDIR);
    // Both builders share w; each calls build with its own start, so w is rebuilt each time.
    stationMatrix(G.XMIN, LX, TMAX, NX, NT, C_, K, NS, FCOORD_, w, sw, MATRDART);
    // Final-time rows first, the station rows under them, as they are.
    for (std::int32_t i = 0; i <= NX; ++i) {
      // The final-time rows come first and the station rows under them, copied column by column.
      std::copy_n(&MATRDIR(0, i), MDIR + 1, &MATRA(0, i));
      if (dart > 0) std::copy_n(&MATRDART(0, i), dart, &MATRA(MDIR + 1, i));
    }
    keepValues(MATRA, S_M, work, G.INFO, S_, j);
  }
  // The kept matrices are freed once the combined study is done.
  if (STORE) STORE->release();
}

double studyBytes(Study study, double NX, double NT, double NS, double MDIR, double KEPT) {
  const double n1 = NX + 1, nz = 2 * NX + 2;
  // R_K and B_K, the three z-wide matrices B1_, B3_ and P_, B2_ and CC_; NX = 999 gives 11002000
  // doubles, about 88 MB.
  const double maps = 2 * n1 + 3 * n1 * nz + n1 * n1 + nz * nz;
  const double dartRows = (NT + 1) * NS, dirRows = MDIR + 1;
  // M_ plus the two 2*NS-row matrices SROW_ and SNEXT_.
  const double dartWork = dartRows * nz + 4 * NS * nz;
  const double dirWork = 2 * dirRows * nz;
  // The matrix, its singular values and a generous bound of the library's workspace.
  auto svd = [&](double m) { return m * n1 + std::min(m, n1) + 64 * (m + n1) + 5 * std::min(m, n1); };
  double doubles = 0;
  switch (study) {
    case Study::DART: doubles = maps + dartWork + svd(dartRows); break;
    // KEPT counts the final-time matrices held in the store.
    case Study::DIRICHLET: doubles = maps + dirWork + svd(dirRows) + KEPT * dirRows * n1; break;
    case Study::COMMON:
      doubles = maps + dartWork + dirWork + dartRows * n1 + dirRows * n1 + svd(dirRows + dartRows) +
                KEPT * dirRows * n1;
      break;
  }
  return doubles * 8.0;
}

}  // namespace MGETA

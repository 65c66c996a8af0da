#include "base/Lapack.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "base/FatalError.hpp"

// The Fortran entry points. Character arguments carry a hidden length after the last argument (the
// gfortran convention); the C-coded BLAS routines ignore it, the Fortran-coded LAPACK ones read it.
extern "C" {
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t transa_len, std::size_t transb_len);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy,
            std::size_t trans_len);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info,
             std::size_t jobu_len, std::size_t jobvt_len);
}

namespace tsu::lapack {

namespace {

// The library checks a leading dimension against max(1, rows) even for an empty matrix.
int lead(int rows) { return rows > 1 ? rows : 1; }

// A call the wrapper cannot make is a fault of the program, not of its input.
[[noreturn]] void internalFault(const char* routine, const std::string& what) {
  throw FatalError(ERR_INTERNAL, std::string(routine) + ": " + what);
}

// Rows and columns of an allocated array; an unallocated one is a caller's fault.
int extent(const char* routine, const Matrix& a, int d) {
  if (!a.allocated()) internalFault(routine, std::string("array ") + a.name() + " is not allocated");
  return static_cast<int>(Bounds{a.lbound(d), a.ubound(d)}.extent());
}
int extent(const char* routine, const Vector& v) {
  if (!v.allocated()) internalFault(routine, std::string("array ") + v.name() + " is not allocated");
  return static_cast<int>(Bounds{v.lbound(0), v.ubound(0)}.extent());
}

void checkTrans(const char* routine, char t) {
  if (t != 'N' && t != 'T') internalFault(routine, "transposition letter must be N or T");
}

[[noreturn]] void nonConforming(const char* routine, const std::string& sizes) {
  internalFault(routine, "non-conforming arrays (" + sizes + ")");
}

std::string dims(const char* name, int r, int c) {
  return std::string(name) + " " + std::to_string(r) + "x" + std::to_string(c);
}

}  // namespace

void DGEMM(char TRANSA, char TRANSB, int M, int N, int K, double ALPHA, const double* A, int LDA, const double* B,
           int LDB, double BETA, double* C, int LDC) {
  dgemm_(&TRANSA, &TRANSB, &M, &N, &K, &ALPHA, A, &LDA, B, &LDB, &BETA, C, &LDC, 1, 1);
}

void DGEMV(char TRANS, int M, int N, double ALPHA, const double* A, int LDA, const double* X, int INCX, double BETA,
           double* Y, int INCY) {
  dgemv_(&TRANS, &M, &N, &ALPHA, A, &LDA, X, &INCX, &BETA, Y, &INCY, 1);
}

int DGESVD(char JOBU, char JOBVT, int M, int N, double* A, int LDA, double* S, double* U, int LDU, double* VT,
           int LDVT, std::vector<double>& WORK) {
  // A NaN or an infinity would reach the library's error handler, which prints on standard output.
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < M; ++i)
      if (!std::isfinite(A[i + static_cast<std::ptrdiff_t>(j) * LDA])) {
        std::fill_n(S, std::min(M, N), std::numeric_limits<double>::quiet_NaN());
        return -4;
      }
  int info = 0;
  int query = -1;
  double best = 0.0;
  dgesvd_(&JOBU, &JOBVT, &M, &N, A, &LDA, S, U, &LDU, VT, &LDVT, &best, &query, &info, 1, 1);
  if (info != 0) return info;
  // The library's minimum, in case the query answer is smaller (it never should be).
  const int mn = std::min(M, N), mx = std::max(M, N);
  const double least = std::max(1.0, std::max(3.0 * mn + mx, 5.0 * mn));
  const double want = std::max(least, std::ceil(best));
  if (WORK.size() < static_cast<std::size_t>(want)) WORK.resize(static_cast<std::size_t>(want));
  const int lwork = static_cast<int>(std::min<double>(static_cast<double>(WORK.size()), 2147483647.0));
  dgesvd_(&JOBU, &JOBVT, &M, &N, A, &LDA, S, U, &LDU, VT, &LDVT, WORK.data(), &lwork, &info, 1, 1);
  return info;
}

void GEMM(char TRANSA, char TRANSB, double ALPHA, const Matrix& A, const Matrix& B, double BETA, Matrix& C) {
  checkTrans("GEMM", TRANSA);
  checkTrans("GEMM", TRANSB);
  const int ar = extent("GEMM", A, 0), ac = extent("GEMM", A, 1), br = extent("GEMM", B, 0), bc = extent("GEMM", B, 1);
  const int cr = extent("GEMM", C, 0), cc = extent("GEMM", C, 1);
  const int m = TRANSA == 'N' ? ar : ac, k = TRANSA == 'N' ? ac : ar;
  const int kb = TRANSB == 'N' ? br : bc, n = TRANSB == 'N' ? bc : br;
  if (k != kb || cr != m || cc != n)
    nonConforming("GEMM", dims("A", ar, ac) + ", " + dims("B", br, bc) + ", " + dims("C", cr, cc));
  DGEMM(TRANSA, TRANSB, m, n, k, ALPHA, A.data(), lead(ar), B.data(), lead(br), BETA, C.data(), lead(m));
}

void GEMV(char TRANS, double ALPHA, const Matrix& A, const Vector& X, double BETA, Vector& Y) {
  checkTrans("GEMV", TRANS);
  const int ar = extent("GEMV", A, 0), ac = extent("GEMV", A, 1);
  const int lx = extent("GEMV", X), ly = extent("GEMV", Y);
  const int nx = TRANS == 'N' ? ac : ar, ny = TRANS == 'N' ? ar : ac;
  if (lx != nx || ly != ny)
    nonConforming("GEMV", dims("A", ar, ac) + ", X " + std::to_string(lx) + ", Y " + std::to_string(ly));
  DGEMV(TRANS, ar, ac, ALPHA, A.data(), lead(ar), X.data(), 1, BETA, Y.data(), 1);
}

int GESVD_VALUES(Matrix& A, Vector& S, std::vector<double>& WORK) {
  const int m = extent("GESVD", A, 0), n = extent("GESVD", A, 1), ls = extent("GESVD", S);
  if (ls != std::min(m, n)) nonConforming("GESVD", dims("A", m, n) + ", S " + std::to_string(ls));
  double none = 0.0;
  return DGESVD('N', 'N', m, n, A.data(), lead(m), S.data(), &none, 1, &none, 1, WORK);
}

}  // namespace tsu::lapack

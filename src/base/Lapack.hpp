#pragma once
// Our one door to BLAS and LAPACK in double precision (the system's OpenBLAS, 32-bit integers).
//
// Matrices are column-major, as our arrays store them: an Array<double,2> with bounds (a:b, c:d) is a
// matrix of b-a+1 rows and d-c+1 columns whose leading dimension is its row count. The pointer forms
// take every argument of the library routine explicitly; the Array forms take the sizes from the
// arrays, check that they conform and then call the pointer forms. Nothing is defaulted: transposition
// letters, alpha, beta and job letters are always the caller's.
//
// The library may run a call on its own worker threads; each call returns only when it is complete.
#include <vector>

#include "base/Array.hpp"

namespace tsu::lapack {

using Matrix = Array<double, 2>;
using Vector = Array<double, 1>;

// C = ALPHA*op(A)*op(B) + BETA*C, op(X) = X for 'N' and X^T for 'T'; op(A) is M by K, op(B) is K by N,
// C is M by N. With BETA = 0 the old contents of C are not read.
void DGEMM(char TRANSA, char TRANSB, int M, int N, int K, double ALPHA, const double* A, int LDA,
           const double* B, int LDB, double BETA, double* C, int LDC);

// Y = ALPHA*op(A)*X + BETA*Y with A of M rows and N columns; X and Y with strides INCX and INCY.
void DGEMV(char TRANS, int M, int N, double ALPHA, const double* A, int LDA, const double* X, int INCX,
           double BETA, double* Y, int INCY);

// Singular value decomposition A = U * diag(S) * VT of the M by N matrix A; S gets the min(M,N)
// singular values in descending order. JOBU and JOBVT are LAPACK's job letters ('A', 'S', 'O', 'N');
// U and VT are not referenced under 'N' (or 'O'). WORK is the caller's workspace: it is grown to the
// size the library asks for and kept, so a loop of decompositions allocates it once.
// Returns LAPACK's INFO: 0 success, > 0 the number of superdiagonals that did not converge. A matrix
// with a NaN or infinite entry is not decomposed: S is set to NaN and the result is -4 (A's argument
// position, the code LAPACK's DGESDD gives such a matrix).
int DGESVD(char JOBU, char JOBVT, int M, int N, double* A, int LDA, double* S, double* U, int LDU, double* VT,
           int LDVT, std::vector<double>& WORK);

// Array forms. Sizes come from the arrays; a non-conforming call is a programming fault that stops
// the run with error 70 (ERR_INTERNAL), naming the routine and the sizes.
void GEMM(char TRANSA, char TRANSB, double ALPHA, const Matrix& A, const Matrix& B, double BETA, Matrix& C);
void GEMV(char TRANS, double ALPHA, const Matrix& A, const Vector& X, double BETA, Vector& Y);
// Singular values only (JOBU = JOBVT = 'N'): A is overwritten, S must hold min(rows, columns) values.
int GESVD_VALUES(Matrix& A, Vector& S, std::vector<double>& WORK);

}  // namespace tsu::lapack

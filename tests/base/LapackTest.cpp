// The BLAS/LAPACK wrapper on small matrices whose results are worked out by hand.
#include "base/Lapack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace {

using tsu::Bounds;
using tsu::lapack::Matrix;
using tsu::lapack::Vector;

// A matrix from its rows, stored column-major with the given lower bounds.
Matrix fromRows(const std::vector<std::vector<double>>& r, int lo0 = 0, int lo1 = 0) {
  Matrix a("A", Bounds{lo0, lo0 + static_cast<int>(r.size()) - 1}, Bounds{lo1, lo1 + static_cast<int>(r[0].size()) - 1});
  for (std::size_t i = 0; i < r.size(); ++i)
    for (std::size_t j = 0; j < r[0].size(); ++j) a(lo0 + static_cast<int>(i), lo1 + static_cast<int>(j)) = r[i][j];
  return a;
}

void expectRows(const Matrix& a, const std::vector<std::vector<double>>& r) {
  for (std::size_t i = 0; i < r.size(); ++i)
    for (std::size_t j = 0; j < r[0].size(); ++j)
      EXPECT_EQ(a(a.lbound(0) + static_cast<int>(i), a.lbound(1) + static_cast<int>(j)), r[i][j]) << i << "," << j;
}

TEST(Lapack, GemmAllTranspositionsAndBeta) {
  const Matrix A = fromRows({{1, 2, 3}, {4, 5, 6}});  // 2x3
  const Matrix B = fromRows({{1, 0}, {0, 1}, {2, -1}}, 1, 0);  // 3x2, rows 1..3
  Matrix C = fromRows({{10, 20}, {30, 40}});
  // A*B = [[7, -1], [16, -1]]; 2*A*B + 1*C.
  tsu::lapack::GEMM('N', 'N', 2.0, A, B, 1.0, C);
  expectRows(C, {{24, 18}, {62, 38}});

  // A^T * A (3x3) with beta = 0 ignores a NaN already in C.
  Matrix D("D", Bounds{0, 2}, Bounds{0, 2});
  D.fill(std::nan(""));
  tsu::lapack::GEMM('T', 'N', 1.0, A, A, 0.0, D);
  expectRows(D, {{17, 22, 27}, {22, 29, 36}, {27, 36, 45}});

  // B^T * A^T = (A*B)^T.
  Matrix E("E", Bounds{0, 1}, Bounds{0, 1});
  tsu::lapack::GEMM('T', 'T', 1.0, B, A, 0.0, E);
  expectRows(E, {{7, 16}, {-1, -1}});

  // A * A^T.
  Matrix F("F", Bounds{0, 1}, Bounds{0, 1});
  tsu::lapack::GEMM('N', 'T', 1.0, A, A, 0.0, F);
  expectRows(F, {{14, 32}, {32, 77}});
}

TEST(Lapack, GemvTransposedIsRowTimesMatrix) {
  const Matrix A = fromRows({{1, 2, 3}, {4, 5, 6}});
  Vector x("x", Bounds{0, 1});
  x(0) = 1;
  x(1) = -1;
  Vector y("y", Bounds{1, 3});
  y.fill(1.0);
  tsu::lapack::GEMV('T', 1.0, A, x, 0.0, y);  // [1,-1] * A
  EXPECT_EQ(y(1), -3);
  EXPECT_EQ(y(2), -3);
  EXPECT_EQ(y(3), -3);
  Vector z("z", Bounds{0, 1});
  z(0) = 1;
  z(1) = 2;
  tsu::lapack::GEMV('N', 1.0, A, y, 0.5, z);  // A*y + 0.5*z
  EXPECT_EQ(z(0), -17.5);
  EXPECT_EQ(z(1), -44);
}

TEST(Lapack, SingularValuesOfKnownMatrices) {
  struct Case {
    std::vector<std::vector<double>> rows;
    std::vector<double> sv;
  };
  const Case cases[] = {
      // A^T A = [[25, 20], [20, 25]]: eigenvalues 45 and 5.
      {{{3, 0}, {4, 5}}, {std::sqrt(45.0), std::sqrt(5.0)}},
      // Orthogonal columns of lengths 3 and 2, tall.
      {{{1, 0}, {2, 0}, {2, 0}, {0, 2}}, {3, 2}},
      // Wide: the transpose of the first case.
      {{{3, 4}, {0, 5}}, {std::sqrt(45.0), std::sqrt(5.0)}},
      // Rank one, wide: 1 row of norm 5.
      {{{0, 3, 4}}, {5}},
      // A zero matrix.
      {{{0, 0, 0}, {0, 0, 0}}, {0, 0}},
  };
  std::vector<double> work;
  for (const Case& c : cases) {
    Matrix A = fromRows(c.rows);
    Vector S("S", Bounds{0, static_cast<int>(c.sv.size()) - 1});
    EXPECT_EQ(tsu::lapack::GESVD_VALUES(A, S, work), 0);
    for (std::size_t i = 0; i < c.sv.size(); ++i) EXPECT_NEAR(S(static_cast<int>(i)), c.sv[i], 1e-14 * c.sv[0] + 1e-300);
  }
}

TEST(Lapack, MatrixWithoutFiniteEntriesIsNotDecomposed) {
  // An overflowing sensitivity matrix (an unstable K value) must not reach the library's error
  // handler, which would print on the program's console.
  std::vector<double> work;
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Matrix A = fromRows({{1, 2}, {3, 4}, {5, 6}});
    A(2, 1) = bad;
    Vector S("S", Bounds{0, 1});
    testing::internal::CaptureStdout();
    EXPECT_EQ(tsu::lapack::GESVD_VALUES(A, S, work), -4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(std::isnan(S(0)) && std::isnan(S(1)));
  }
  // Large finite values are scaled by the library and decomposed.
  Matrix A = fromRows({{1e300, 0}, {0, 1e299}});
  Vector S("S", Bounds{0, 1});
  EXPECT_EQ(tsu::lapack::GESVD_VALUES(A, S, work), 0);
  EXPECT_DOUBLE_EQ(S(0), 1e300);
  EXPECT_DOUBLE_EQ(S(1), 1e299);
}

TEST(Lapack, FullDecompositionReproducesTheMatrix) {
  // JOBU = 'A', JOBVT = 'A' through the pointer form: U * diag(S) * VT gives A back.
  Matrix A = fromRows({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}, {1, 1, 1}});
  const Matrix A0 = A;
  std::vector<double> S(3), U(16), VT(9), work;
  ASSERT_EQ(tsu::lapack::DGESVD('A', 'A', 4, 3, A.data(), 4, S.data(), U.data(), 4, VT.data(), 3, work), 0);
  EXPECT_GE(S[0], S[1]);
  EXPECT_GE(S[1], S[2]);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += U[i + 4 * k] * S[k] * VT[k + 3 * j];
      EXPECT_NEAR(v, A0(i, j), 1e-14);
    }
}

TEST(Lapack, EmptyMatricesAndNonConformingArrays) {
  Matrix empty("E", Bounds{0, -1}, Bounds{0, 2});
  const Matrix B = fromRows({{1, 2}, {3, 4}, {5, 6}});
  Matrix C("C", Bounds{0, -1}, Bounds{0, 1});
  tsu::lapack::GEMM('N', 'N', 1.0, empty, B, 0.0, C);  // 0x3 times 3x2
  Vector S("S", Bounds{0, -1});
  std::vector<double> work;
  EXPECT_EQ(tsu::lapack::GESVD_VALUES(empty, S, work), 0);

  // A call the wrapper cannot make stops the run with a status of its own, not that of refused settings.
  Matrix bad("bad", Bounds{0, 1}, Bounds{0, 1});
  Matrix unallocated("U");
  Vector S3("S3", Bounds{0, 2}), x2("x", Bounds{0, 1});
  Matrix B2 = B;
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { tsu::lapack::GEMM('N', 'N', 1.0, B, B, 0.0, bad); },
       "GEMM: non-conforming arrays (A 3x2, B 3x2, C 2x2)"},
      {[&] { tsu::lapack::GEMM('X', 'N', 1.0, B, B, 0.0, bad); }, "GEMM: transposition letter must be N or T"},
      {[&] { tsu::lapack::GEMM('N', 'N', 1.0, unallocated, B, 0.0, bad); }, "GEMM: array U is not allocated"},
      {[&] { tsu::lapack::GEMV('T', 1.0, B, x2, 0.0, S3); }, "GEMV: non-conforming arrays (A 3x2, X 2, Y 3)"},
      {[&] { tsu::lapack::GESVD_VALUES(B2, S3, work); }, "GESVD: non-conforming arrays (A 3x2, S 3)"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const tsu::FatalError& e) {
      EXPECT_EQ(e.number(), 70) << c.message;
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace

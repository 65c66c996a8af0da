#include "model/Norms.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace MFUNC {

namespace {

// Row sums of NORM and NORMDIR: FJ of the squared difference and, with `reference`, FJQ of the
// squared reference, each stored in single precision after every panel.
void singleRowSums(std::int32_t NX, std::int32_t NY, double DX, const tsu::Field2D& A_, const tsu::Field2D& B_,
                   std::vector<float>& FJ, std::vector<float>* FJQ) {
  FJ.assign(static_cast<std::size_t>(std::max(NY + 1, 0)), 0.0f);
  if (FJQ) FJQ->assign(FJ.size(), 0.0f);
  for (std::int32_t j = 0; j <= NY; ++j) {
    float fj = 0.0f, fjq = 0.0f;
    if (NX >= 2) {
      const double* a = A_.data() + A_.offset(0, j);
      const double* b = B_.data() + B_.offset(0, j);
      for (std::int32_t i = 1; i <= NX - 1; ++i) {
        const double d0 = std::fabs(a[i - 1] - b[i - 1]), d1 = std::fabs(a[i] - b[i]), d2 = std::fabs(a[i + 1] - b[i + 1]);
        fj = static_cast<float>(((static_cast<double>(fj) + d0 * d0) + 4.0 * (d1 * d1)) + d2 * d2);
        if (FJQ) {
          const double a0 = std::fabs(a[i - 1]), a1 = std::fabs(a[i]), a2 = std::fabs(a[i + 1]);
          fjq = static_cast<float>(((static_cast<double>(fjq) + a0 * a0) + 4.0 * (a1 * a1)) + a2 * a2);
        }
      }
    }
    FJ[static_cast<std::size_t>(j)] = static_cast<float>((DX * static_cast<double>(fj)) / 3.0);
    if (FJQ) (*FJQ)[static_cast<std::size_t>(j)] = static_cast<float>((DX * static_cast<double>(fjq)) / 3.0);
  }
}

// Total over the rows: the first addition in single precision, the rest in double.
float singleTotal(std::int32_t NY, double DY, const std::vector<float>& FJ) {
  float tot = 0.0f;
  for (std::int32_t j = 1; j <= NY - 1; ++j) {
    const float head = tot + FJ[static_cast<std::size_t>(j - 1)];
    tot = static_cast<float>((static_cast<double>(head) + 4.0 * static_cast<double>(FJ[static_cast<std::size_t>(j)])) +
                             static_cast<double>(FJ[static_cast<std::size_t>(j + 1)]));
  }
  return static_cast<float>((DY * static_cast<double>(tot)) / 3.0);
}

// Integral of Q_ - ZMAX in double precision.
double volume(std::int32_t NX, std::int32_t NY, double DX, double DY, double ZMAX, const tsu::Field2D& Q_) {
  std::vector<double> FJ(static_cast<std::size_t>(std::max(NY + 1, 0)), 0.0);
  for (std::int32_t j = 0; j <= NY; ++j) {
    double fj = 0.0;
    if (NX >= 2) {
      const double* q = Q_.data() + Q_.offset(0, j);
      for (std::int32_t i = 1; i <= NX - 1; ++i)
        fj = ((fj + (q[i - 1] - ZMAX)) + (q[i] - ZMAX) * 4.0) + (q[i + 1] - ZMAX);
    }
    FJ[static_cast<std::size_t>(j)] = (DX * fj) / 3.0;
  }
  double vol = 0.0;
  for (std::int32_t j = 1; j <= NY - 1; ++j)
    vol = ((vol + FJ[static_cast<std::size_t>(j - 1)]) + FJ[static_cast<std::size_t>(j)] * 4.0) +
          FJ[static_cast<std::size_t>(j + 1)];
  return (DY * vol) / 3.0;
}

}  // namespace

float NORM(std::int32_t NX, std::int32_t NY, double DX, double DY, const tsu::Field2D& A_, const tsu::Field2D& B_) {
  std::vector<float> FJ, FJQ;
  singleRowSums(NX, NY, DX, A_, B_, FJ, &FJQ);
  const float TOT = singleTotal(NY, DY, FJ);
  const float TOTQ = singleTotal(NY, DY, FJQ);
  return static_cast<float>(std::sqrt(static_cast<double>(TOT)) / std::sqrt(static_cast<double>(TOTQ)));
}

float NORMDIR(std::int32_t NX, std::int32_t NY, double DX, double DY, const tsu::Field2D& A_, const tsu::Field2D& B_) {
  std::vector<float> FJ;
  singleRowSums(NX, NY, DX, A_, B_, FJ, nullptr);
  const float TOT = singleTotal(NY, DY, FJ);
  return static_cast<float>(std::sqrt(static_cast<double>(TOT)));
}

double NORMENERGY(std::int32_t NX, std::int32_t NY, double DX, double DY, double ZMAX, const tsu::Field2D& QT_,
                  const tsu::Field2D& Q_) {
  const double VOLT = volume(NX, NY, DX, DY, ZMAX, QT_);
  const double VOL = volume(NX, NY, DX, DY, ZMAX, Q_);
  return VOLT - VOL;
}

double NORMQUAD(std::int32_t MX, std::int32_t MY, std::int32_t NT, std::int32_t NS, const tsu::StationWindows& A_) {
  double TOTAL = 0.0;
  if (MX < 0 || MY < 0 || NT < 0) return TOTAL;
  const std::ptrdiff_t count = (std::ptrdiff_t(MX) + 1) * (std::ptrdiff_t(MY) + 1) * (std::ptrdiff_t(NT) + 1);
  for (std::int32_t k = 1; k <= NS; ++k) {
    // Levels, rows and nodes of one station lie in this order in memory: p innermost, then q, then n.
    const double* a = A_.data() + A_.offset(0, 0, 0, k);
    double s = 0.0;
    for (std::ptrdiff_t m = 0; m < count; ++m) s = s + a[m] * a[m];
    TOTAL = TOTAL + s;
  }
  return TOTAL;
}

double NORME(std::int32_t NT, std::int32_t NS, double TAU, const tsu::StationSeries& A_, const tsu::StationSeries& FM_) {
  double TOTAL = 0.0;
  for (std::int32_t k = 1; k <= NS; ++k) {
    double s = 0.0;
    for (std::int32_t i = 1; i <= NT - 1; i += 2) {
      const double d0 = A_(i - 1, k) - FM_(i - 1, k), d1 = A_(i, k) - FM_(i, k), d2 = A_(i + 1, k) - FM_(i + 1, k);
      s = ((s + d0 * d0) + 4.0 * (d1 * d1)) + d2 * d2;
    }
    TOTAL = TOTAL + std::sqrt((TAU * s) / 3.0);
  }
  return TOTAL;
}

double SCALARAB(std::int32_t NX, std::int32_t NY, const tsu::Field2D& A_, const tsu::Field2D& B_) {
  double s = 0.0;
  if (NX < 0 || NY < 0) return s;
  // The sum runs down the columns (i outer, j inner), across the rows as they lie in memory. The
  // products of a few columns are formed row by row first, so that each row is fetched once for all
  // of them rather than once per column; the sum then takes them in its own order.
  constexpr std::int32_t kColumns = 16;
  std::vector<double> products(static_cast<std::size_t>(NY + 1) * kColumns);
  for (std::int32_t i0 = 0; i0 <= NX; i0 += kColumns) {
    const std::int32_t width = std::min(kColumns, NX - i0 + 1);
    for (std::int32_t j = 0; j <= NY; ++j) {
      const double* a = A_.data() + A_.offset(i0, j);
      const double* b = B_.data() + B_.offset(i0, j);
      double* p = products.data() + static_cast<std::size_t>(j) * kColumns;
      for (std::int32_t c = 0; c < width; ++c) p[c] = a[c] * b[c];
    }
    for (std::int32_t c = 0; c < width; ++c)
      for (std::int32_t j = 0; j <= NY; ++j) s = s + products[static_cast<std::size_t>(j) * kColumns + c];
  }
  return s;
}

}  // namespace MFUNC

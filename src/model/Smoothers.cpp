#include "model/Smoothers.hpp"

#include <cstddef>
#include <string>

#include "base/FatalError.hpp"

namespace MFUNC {

namespace {

using tsu::Bounds;
using tsu::Field2D;

// v points at the centre value, s is the step to the neighbour along the filtered direction.
struct Mean5 {
  static constexpr int W = 2;
  static double along(const double* v, std::ptrdiff_t s) { return ((((v[0] + v[-s]) + v[s]) + v[2 * s]) + v[-2 * s]) / 5.0; }
};
struct Mean5Y {  // the y pass adds its neighbours in another order than the x pass
  static constexpr int W = 2;
  static double along(const double* v, std::ptrdiff_t s) { return ((((v[0] + v[-s]) + v[s]) + v[-2 * s]) + v[2 * s]) / 5.0; }
};
struct Weighted11 {
  static constexpr int W = 5;
  static double along(const double* v, std::ptrdiff_t s) {
    return ((((0.333 * v[0] + 0.28 * (v[-s] + v[s])) + 0.14 * (v[-2 * s] + v[2 * s])) +
             (-0.023) * (v[-3 * s] + v[3 * s])) +
            (-0.105) * (v[-4 * s] + v[4 * s])) +
           0.042 * (v[-5 * s] + v[5 * s]);
  }
};

// The x pass reads only the input and the y pass only the x pass, so the y pass can write straight
// into the field: the border it does not reach keeps the input bit for bit. Every node is computed
// on its own, so both passes walk the rows in memory order.
template <class KX, class KY>
void separable(std::int32_t NX, std::int32_t NY, Field2D& ARRIN) {
  static_assert(KX::W == KY::W, "both passes leave the same border");
  constexpr int w = KX::W;
  if (NX < 2 * w || NY < 2 * w) return;
  // The passes walk the storage directly; it must be the (0:NX, 0:NY) field they are told it is.
  if (ARRIN.lbound(0) != 0 || ARRIN.ubound(0) != NX || ARRIN.lbound(1) != 0 || ARRIN.ubound(1) != NY)
    throw tsu::FatalError(tsu::ERR_SUBSCRIPT, std::string("smoothing of ") + ARRIN.name() + ": the array is not (0:" +
                                                  std::to_string(NX) + ", 0:" + std::to_string(NY) + ")");
  Field2D ARRHELP("ARRHELP", Bounds{0, NX}, Bounds{0, NY});
  const std::ptrdiff_t row = ARRIN.stride(1);
  const double* a = ARRIN.data();
  double* h = ARRHELP.data();
  for (std::int32_t j = 0; j <= NY; ++j) {
    const std::ptrdiff_t r = static_cast<std::ptrdiff_t>(j) * row;
    for (std::int32_t i = w; i <= NX - w; ++i) h[r + i] = KX::along(a + r + i, 1);
  }
  double* out = ARRIN.data();
  for (std::int32_t j = w; j <= NY - w; ++j) {
    const std::ptrdiff_t r = static_cast<std::ptrdiff_t>(j) * row;
    for (std::int32_t i = w; i <= NX - w; ++i) out[r + i] = KY::along(h + r + i, row);
  }
}

}  // namespace

void SMOOTHSREDNIY(std::int32_t NX, std::int32_t NY, Field2D& ARRIN) { separable<Mean5, Mean5Y>(NX, NY, ARRIN); }

void SMOOTHARR(std::int32_t NX, std::int32_t NY, Field2D& ARRIN) { separable<Weighted11, Weighted11>(NX, NY, ARRIN); }

}  // namespace MFUNC

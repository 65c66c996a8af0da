#pragma once
// Owning arrays with explicit lower bounds and the first index varying fastest. Subscripts are
// unchecked in release builds; the checked build (TSU_CHECKED) stops the run with error 408.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/FatalError.hpp"

namespace tsu {

struct Bounds {
  int lo;
  int hi;
  std::ptrdiff_t extent() const { return hi >= lo ? std::ptrdiff_t(hi) - lo + 1 : 0; }
};

[[noreturn]] void subscriptFault(const char* name, int position, std::int64_t value, int lo, int hi);
[[noreturn]] void allocationFault(const char* name, std::ptrdiff_t count);
[[noreturn]] void allocationFault(const char* name, std::initializer_list<Bounds> bounds);

// V made N elements of T(); false when the memory cannot be had.
template <class T>
bool tryAssign(std::vector<T>& v, std::ptrdiff_t n) {
  try {
    v.assign(static_cast<std::size_t>(n), T());
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

template <class T, int R>
class Array {
  static_assert(R >= 1 && R <= 4, "rank 1 to 4");

 public:
  Array() = default;
  explicit Array(const char* name) : name_(name) {}
  template <class... B>
  Array(const char* name, B... b) : name_(name) {
    allocate(b...);
  }

  // Allocation without a status: a failure stops the run (error 41 naming the array and its bounds).
  template <class... B>
  void allocate(B... b) {
    if (tryAllocate(b...) != 0) allocationFault(name_, {b...});
  }
  // Allocation with a status: 0 on success, 41 when the memory could not be had or its size would
  // not even fit in an address (array left empty).
  template <class... B>
  int tryAllocate(B... b) {
    static_assert(sizeof...(B) == R, "one Bounds per dimension");
    const Bounds list[R] = {b...};
    // Elements whose bytes a pointer difference can count, so that neither product can wrap.
    constexpr std::ptrdiff_t most = std::numeric_limits<std::ptrdiff_t>::max() / std::ptrdiff_t(sizeof(T));
    std::ptrdiff_t n = 1;
    bool empty = false, tooLarge = false;
    for (int d = 0; d < R; ++d) {
      lo_[d] = list[d].lo;
      hi_[d] = list[d].hi;
      stride_[d] = n;  // wrong after an overflow, which only an empty array survives: it is never subscripted
      const std::ptrdiff_t e = list[d].extent();
      empty = empty || e == 0;
      tooLarge = tooLarge || (e > 0 && n > most / e);
      if (!tooLarge) n *= e;
    }
    if ((tooLarge && !empty) || !tryAssign(data_, empty ? 0 : n)) {
      deallocate();
      return ERR_ALLOC;
    }
    allocated_ = true;
    return 0;
  }
  void deallocate() {
    std::vector<T>().swap(data_);
    allocated_ = false;
    for (int d = 0; d < R; ++d) lo_[d] = 0, hi_[d] = -1, stride_[d] = 0;
  }

  bool allocated() const { return allocated_; }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(data_.size()); }
  int lbound(int d) const { return lo_[d]; }
  int ubound(int d) const { return hi_[d]; }
  std::ptrdiff_t stride(int d) const { return stride_[d]; }
  const char* name() const { return name_; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

  template <class... I>
  T& operator()(I... i) {
    return data_[static_cast<std::size_t>(offset(i...))];
  }
  template <class... I>
  const T& operator()(I... i) const {
    return data_[static_cast<std::size_t>(offset(i...))];
  }
  // Offset of an element from data(), for hot loops that walk rows themselves.
  template <class... I>
  std::ptrdiff_t offset(I... i) const {
    static_assert(sizeof...(I) == R, "one subscript per dimension");
    const std::int64_t idx[R] = {static_cast<std::int64_t>(i)...};
    std::ptrdiff_t off = 0;
    for (int d = 0; d < R; ++d) {
#ifdef TSU_CHECKED
      if (idx[d] < lo_[d] || idx[d] > hi_[d]) subscriptFault(name_, d + 1, idx[d], lo_[d], hi_[d]);
#endif
      off += (idx[d] - lo_[d]) * stride_[d];
    }
    return off;
  }

 private:
  const char* name_ = "array";
  std::vector<T> data_;
  int lo_[R] = {};
  int hi_[R] = {};
  std::ptrdiff_t stride_[R] = {};
  bool allocated_ = false;
};

using Field2D = Array<double, 2>;             // (0:NX, 0:NY)
using Profile1D = Array<double, 1>;           // (0:N)
using StationCoords = Array<double, 2>;       // (1:NS, 1:2)
using StationSeries = Array<double, 2>;       // (0:NT, 1:NS)
using StationWindows = Array<double, 4>;      // (0:MX, 0:MY, 0:NT, 1:NS)
using AdjointField = Array<double, 3>;        // (0:NX, 0:NY, 0:2)
using SingularValueTable = Array<double, 2>;  // (0:NSV-1, 1:NK)
using IntArray1 = Array<std::int32_t, 1>;

}  // namespace tsu

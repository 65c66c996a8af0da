/*
 * Builds the messages for the two faults that stop a run from the array code and throws each as a
 * FatalError. A subscript outside its bounds is error 408, and an allocation that could not be had
 * is error 41. The allocation fault names its size either as an element count or as the bounds of
 * each dimension.
 */
#include "base/Array.hpp"

namespace tsu {

void subscriptFault(const char* name, int position, std::int64_t value, int lo, int hi) {
  const bool below = value < lo;
  throw FatalError(ERR_SUBSCRIPT, std::string("Subscript #") + std::to_string(position) + " of the array " +
                                      name + " has value " + std::to_string(value) + " which is " +
                                      (below ? "less than the lower bound of " + std::to_string(lo)
                                             : "greater than the upper bound of " + std::to_string(hi)));
}

namespace {

[[noreturn]] void outOfMemory(const char* name, const std::string& size) {
  throw FatalError(ERR_ALLOC, std::string("insufficient virtual memory to allocate the array ") + name + " (" + size +
                                  ")");
}

}  // namespace

void allocationFault(const char* name, std::ptrdiff_t count) {
  outOfMemory(name, std::to_string(count) + " elements");
}

void allocationFault(const char* name, std::initializer_list<Bounds> bounds) {
  std::string size;
  // Dimensions are joined as lo:hi pairs separated by a comma, so bounds {0,250} and {0,250} give
  // "0:250, 0:250".
  for (const Bounds& b : bounds)
    size += (size.empty() ? "" : ", ") + std::to_string(b.lo) + ":" + std::to_string(b.hi);
  outOfMemory(name, size);
}

}  // namespace tsu

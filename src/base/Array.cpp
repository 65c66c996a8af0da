#include "base/Array.hpp"

namespace tsu {

void subscriptFault(const char* name, int position, int value, int lo, int hi) {
  const bool below = value < lo;
  throw FatalError(ERR_SUBSCRIPT, std::string("Subscript #") + std::to_string(position) + " of the array " +
                                      name + " has value " + std::to_string(value) + " which is " +
                                      (below ? "less than the lower bound of " + std::to_string(lo)
                                             : "greater than the upper bound of " + std::to_string(hi)));
}

void allocationFault(const char* name, std::ptrdiff_t count) {
  throw FatalError(ERR_ALLOC, std::string("insufficient virtual memory to allocate the array ") + name + " (" +
                                  std::to_string(count) + " elements)");
}

}  // namespace tsu

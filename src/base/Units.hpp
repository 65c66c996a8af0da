#pragma once
// Model units and the sizes derived from the settings.
#include <cmath>

namespace tsu::units {

// True when q is finite and its truncation toward zero fits a 32-bit integer.
inline bool fitsInt32(double q) { return std::isfinite(q) && q > -2147483649.0 && q < 2147483648.0; }

}  // namespace tsu::units

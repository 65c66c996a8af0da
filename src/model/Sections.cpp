#include "model/Sections.hpp"

#include <string>

#include "base/FatalError.hpp"

namespace MFUNC {

namespace {
// A line that does not exist is a caller's fault: stop instead of reading beside the field.
void lineInGrid(const char* what, std::int32_t k, std::int32_t last, const tsu::Field2D& Q_) {
  if (k < 0 || k > last)
    throw tsu::FatalError(tsu::ERR_SUBSCRIPT, std::string("section of ") + Q_.name() + ": " + what + " " +
                                                  std::to_string(k) + " is outside 0.." + std::to_string(last));
}
}  // namespace

void SOLQ_1DX(std::int32_t NX, std::int32_t NY, const tsu::Field2D& Q_, std::int32_t J, tsu::Profile1D& Q1D_) {
  if (NX < 0) return;
  lineInGrid("row", J, NY, Q_);
  for (std::int32_t i = 0; i <= NX; ++i) Q1D_(i) = Q_(i, J);
}

void SOLQ_1DY(std::int32_t NX, std::int32_t NY, const tsu::Field2D& Q_, std::int32_t I, tsu::Profile1D& Q1D_) {
  if (NY < 0) return;
  lineInGrid("column", I, NX, Q_);
  for (std::int32_t j = 0; j <= NY; ++j) Q1D_(j) = Q_(I, j);
}

}  // namespace MFUNC

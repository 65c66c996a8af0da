/*
 * Lists the records of Input.ini in file order, each with its reading rule, its unit and a member
 * pointer into MDCMN::Settings, and converts the real settings into model units. real() sets only
 * the double pointer and integer() sets only the integer pointer, leaving the other null; the
 * title record has both null. toModelUnits rescales each Real member in place, so a second call
 * would scale it twice.
 */
#include "base/Settings.hpp"

namespace tsu::settings {

namespace {

using S = MDCMN::Settings;
using units::Unit;

constexpr Record real(const char* name, Unit unit, double S::*member) {
  return Record{name, Rule::Real, unit, member, nullptr};
}
constexpr Record integer(const char* name, std::int32_t S::*member) {
  return Record{name, Rule::Integer, Unit::None, nullptr, member};
}

}  // namespace

// Position is the record number: 37 entries, title sixth and NK last, so inserting or reordering
// one entry shifts every later record.
const Record kRecords[kRecordsBeforeK] = {
    real("LX", Unit::Km, &S::LX),
    real("LY", Unit::Km, &S::LY),
    real("TMAX", Unit::S, &S::TMAX),
    real("DX", Unit::M, &S::DX),
    real("DY", Unit::M, &S::DY),
    Record{"title", Rule::Text, Unit::None, nullptr, nullptr},
    real("SRC_AMP_UP", Unit::M, &S::SRC_AMP_UP),
    real("SRC_AMP_DOWN", Unit::M, &S::SRC_AMP_DOWN),
    real("SRC_WIDTH_UP", Unit::M, &S::SRC_WIDTH_UP),
    real("SRC_WIDTH_DOWN", Unit::M, &S::SRC_WIDTH_DOWN),
    real("SRC_Y_SOUTH", Unit::M, &S::SRC_Y_SOUTH),
    real("SRC_Y_NORTH", Unit::M, &S::SRC_Y_NORTH),
    real("SRC_Y_TAPER", Unit::M, &S::SRC_Y_TAPER),
    integer("SMOOTH_FLAG", &S::SMOOTH_FLAG),
    integer("DART_FLAG", &S::DART_FLAG),
    integer("DIRICHLET_FLAG", &S::DIRICHLET_FLAG),
    integer("COMMON_FLAG", &S::COMMON_FLAG),
    integer("NS", &S::NS),
    real("RWIN", Unit::M, &S::RWIN),
    real("DART_X1", Unit::Km, &S::DART_X1),
    real("DART_Y1", Unit::Km, &S::DART_Y1),
    real("DART_X2", Unit::Km, &S::DART_X2),
    real("DART_Y2", Unit::Km, &S::DART_Y2),
    real("X1", Unit::Km, &S::X1),
    real("Y1", Unit::Km, &S::Y1),
    real("X2", Unit::Km, &S::X2),
    real("Y2", Unit::Km, &S::Y2),
    integer("NOISE_PCT", &S::NOISE_PCT),
    real("APP_AMP_UP", Unit::M, &S::APP_AMP_UP),
    real("APP_AMP_DOWN", Unit::M, &S::APP_AMP_DOWN),
    real("APP_WIDTH_UP", Unit::M, &S::APP_WIDTH_UP),
    real("APP_WIDTH_DOWN", Unit::M, &S::APP_WIDTH_DOWN),
    real("APP_Y_SOUTH", Unit::M, &S::APP_Y_SOUTH),
    real("APP_Y_NORTH", Unit::M, &S::APP_Y_NORTH),
    real("APP_Y_TAPER", Unit::M, &S::APP_Y_TAPER),
    integer("MAXITER", &S::MAXITER),
    integer("NK", &S::NK),
};

void toModelUnits(MDCMN::Settings& G) {
  // Only Real records have a target and are rescaled; for example, LX 500 km becomes 50 and DX
  // 1000 m becomes 0.1.
  for (const Record& r : kRecords)
    if (r.rule == Rule::Real) G.*r.real = units::toModel(G.*r.real, r.unit);
}

}  // namespace tsu::settings

#pragma once
// The records of the settings file "Input.ini" in their order, with the rule each is read by and the
// unit of its value, and the one conversion of the settings into model units.
#include <cstdint>

#include "base/MDCMN.hpp"
#include "base/Units.hpp"

namespace tsu::settings {

enum class Rule {
  Real,     // the first value of the record, free format; the rest of the record is ignored
  Integer,  // columns 1-9 of the record, blanks ignored
  Text      // the whole record (the free title line, not used)
};

struct Record {
  const char* name;
  Rule rule;
  units::Unit unit;
  double MDCMN::Settings::*real;          // where a Real record goes
  std::int32_t MDCMN::Settings::*integer;  // where an Integer record goes
};

// Records 1 to 37, ending with NK; records 38 to 40 are the three K values of K_IND.
constexpr int kRecordsBeforeK = 37;
extern const Record kRecords[kRecordsBeforeK];

// Every real setting into model units, each by the one factor of its unit.
void toModelUnits(MDCMN::Settings& S);

// The data a run takes under its flags: the station records (DART_FLAG or COMMON_FLAG) and the
// final-time field (DIRICHLET_FLAG or COMMON_FLAG). One test each, for the run and its checks alike.
inline bool takesStationData(const MDCMN::Settings& S) { return S.DART_FLAG == 1 || S.COMMON_FLAG == 1; }
inline bool takesFinalTimeData(const MDCMN::Settings& S) { return S.DIRICHLET_FLAG == 1 || S.COMMON_FLAG == 1; }

}  // namespace tsu::settings

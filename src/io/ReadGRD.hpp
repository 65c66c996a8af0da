#pragma once
// Reader of "DSAA" text grid files (module READGRID).
#include <cstdint>
#include <string>

#include "base/MDCMN.hpp"

namespace READGRID {

// Reads the rows j = 0..NY of a text grid into ARRAY (0:NX, 0:NY), the caller's size (the file's
// node counts are not used), and stores the file's grid box in XMIN..YMAX, ZMIN, ZMAX of G, each pair
// only when its read succeeds. IERR: -1 when the open fails, else the IoStatus of the last read.
void READGRD(MDCMN::Shared& G, std::int32_t UNIT, const std::string& FILENAME, std::int32_t FILENAME_LEN,
             tsu::Field2D& ARRAY, std::int32_t NX, std::int32_t NY, std::int32_t& IERR);

}  // namespace READGRID

#pragma once
// Writer of grid files for contouring programs (module GRD): the "DSAA" text grid or a byte grid.
#include <cstdint>
#include <string>

#include "base/MDCMN.hpp"

namespace GRD {

// Writes ARRAY (0:NX, 0:NY) with the grid box XMIN..YMAX of G. MODE 1: a byte grid of 32-bit
// little-endian integers int(value * 1000), rows NY down to 0; any other MODE: a text grid whose
// value range is ZLO, ZHI when GIVENRANGE is not 0, else computed from ARRAY. IERR: IoStatus of the open.
void RECORDGRD(const MDCMN::Shared& G, std::int32_t UNIT, const std::string& FILENAME, std::int32_t FILENAME_LEN,
               std::int32_t& IERR, const tsu::Field2D& ARRAY, double ZLO, double ZHI, std::int32_t GIVENRANGE,
               std::int32_t NX, std::int32_t NY, std::int32_t MODE);

// The byte-grid value of v: int(v * 1000) truncated, saturated to the 32-bit range, NaN as 0.
std::int32_t scaledGridValue(double v);

}  // namespace GRD

#pragma once
// Readers of the settings file and the bathymetry file (module MREAD).
#include <cstdint>
#include <string>

#include "base/MDCMN.hpp"

namespace MREAD {

// Reads the 40 settings records into G, in the file's units, and allocates K_IND. A file that cannot
// be opened writes the console error line and stops the run with the IoStatus of the open.
void READINI(MDCMN::Shared& G, const std::string& FILENAME, std::int32_t FILENAME_LEN);

// Reads the depths (km) of the grid (0:NX, 0:NY) into ARRAY in model units. IERR: IoStatus of the open;
// FAULT, when given, gets the reason of a failed open.
void READGNUFILE(std::int32_t UNIT, const std::string& FILENAME, std::int32_t FILENAME_LEN, std::int32_t& IERR,
                 tsu::Field2D& ARRAY, std::int32_t NX, std::int32_t NY, std::string* FAULT = nullptr);

}  // namespace MREAD

/*
 * Loads the settings file into the shared data G and reads gridded (x, y, z) files into fields.
 * READINI repeats a pass over the settings records until the file ends. A second pass means the
 * file holds extra records: readPass refuses it once K_IND is already allocated, and READINI
 * rewords that failure to point at the first extra record.
 */
#include "io/ReadFile.hpp"

#include "base/FatalError.hpp"
#include "base/Records.hpp"
#include "base/Settings.hpp"

namespace MREAD {

using tsu::rec::Reader;
using tsu::rec::Writer;

namespace {

// Records 1 to 40, in order, each read starting at the next record.
void readPass(MDCMN::Shared& G, Reader& in, const std::string& name, std::string& title) {
  // Each record's rule picks the reader. Real and Integer write into the member of G that the
  // record names, while the Text record lands in title, which is overwritten on each pass and not
  // kept in G.
  for (const tsu::settings::Record& r : tsu::settings::kRecords) {
    switch (r.rule) {
      case tsu::settings::Rule::Real: in.list({G.*r.real}); break;
      case tsu::settings::Rule::Integer: in.i9(G.*r.integer); break;
      case tsu::settings::Rule::Text: in.text(title, 100); break;
    }
  }
  // The record number is taken after the last of the settings records has been read.
  const std::string where = "file '" + name + "', record " + std::to_string(in.recordNumber()) + ": ";
  // Only an earlier pass allocates K_IND, so reaching this point twice means the file holds extra
  // records.
  if (G.K_IND.allocated())
    throw tsu::FatalError(tsu::ERR_SETTINGS, where + "a second pass over the settings reached NK again");
  if (G.NK != 3)
    tsu::refuseSettings(where + "NK = " + std::to_string(G.NK) +
                        ", but the file holds exactly three K values, so NK must be 3");
  G.K_IND.allocate(tsu::Bounds{1, G.NK > 0 ? G.NK : 0});
  // The three K values are read from three records, one each.
  in.i9(G.K_IND(1));
  in.i9(G.K_IND(2));
  in.i9(G.K_IND(3));
}

}  // namespace

void READINI(MDCMN::Shared& G, const std::string& FILENAME, std::int32_t FILENAME_LEN) {
  const std::string name = tsu::sys::fileName(FILENAME, FILENAME_LEN);
  Reader in;
  const int st = in.open(name, tsu::sys::Share::DenyAll);
  Writer& con = Writer::console();
  if (st != 0) {
    con.list({"Error: *.ini file was not found or access denied"});
    // Every setting would stay 0 and the grid undefined: stop here instead of going on.
    throw tsu::FatalError(st, "cannot open the settings file '" + name + "': " + in.openFault());
  }
  con.list({"Processing INI-file"});
  con.list({"--------------------------------------"});

  std::string title;
  // firstExtra doubles as the flag that tells the first pass from a later one.
  long firstExtra = 0;  // the record a second pass starts at; 0 during the first
  while (!in.atEnd()) {
    try {
      readPass(G, in, name, title);
    } catch (const tsu::FatalError& e) {
      // A failure in the first pass goes out unchanged.
      if (firstExtra == 0) throw;
      // The pass can only fail: say what is wrong with the file before what the read found.
      throw tsu::FatalError(e.number(), "file '" + name + "' holds more than the 40 records of the settings: the " +
                                            "lines from record " + std::to_string(firstExtra) +
                                            " on are extra (an empty line counts as a record); reading them as a " +
                                            "second pass stopped: " + e.what());
    }
    firstExtra = in.recordNumber() + 1;
  }
  in.close();
}

void READGNUFILE(std::int32_t /*UNIT*/, const std::string& FILENAME, std::int32_t FILENAME_LEN, std::int32_t& IERR,
                 tsu::Field2D& ARRAY, std::int32_t NX, std::int32_t NY, std::string* FAULT) {
  Reader in;
  // On a nonzero IERR the function returns without touching ARRAY; FAULT is filled only when the
  // caller passes one.
  IERR = in.open(tsu::sys::fileName(FILENAME, FILENAME_LEN), tsu::sys::Share::DenyWriters);
  if (IERR != 0) {
    if (FAULT) *FAULT = in.openFault();
    return;
  }
  double x = 0, y = 0, z = 0;
  // The file is read with i outer and j inner, as blocks of NY+1 lines each, and one record is
  // skipped after each block. Only z is kept; x and y are read to step past them.
  for (std::int32_t i = 0; i <= NX; ++i) {
    for (std::int32_t j = 0; j <= NY; ++j) {
      in.list({x, y, z});
      ARRAY(i, j) = tsu::units::depthToModel(z);
    }
    in.skip();
  }
  in.close();
}

}  // namespace MREAD

#include "io/ReadFile.hpp"

#include "base/FatalError.hpp"
#include "base/Records.hpp"
#include "base/Settings.hpp"

namespace MREAD {

using tsu::rec::Reader;
using tsu::rec::Writer;

void READINI(MDCMN::Shared& G, const std::string& FILENAME, std::int32_t FILENAME_LEN) {
  const std::string name = tsu::sys::fileName(FILENAME, FILENAME_LEN);
  Reader in;
  const int st = in.open(name, tsu::sys::Share::DenyAll);
  Writer& con = Writer::console();
  if (st != 0) {
    con.list({"Error: *.ini file was not found or access denied"});
    // Every setting would stay 0 and the grid undefined: stop here instead of going on.
    throw tsu::FatalError(st, "cannot open the settings file '" + name + "': " + tsu::sys::openFault(st));
  }
  con.list({"Processing INI-file"});
  con.list({"--------------------------------------"});

  std::string title;
  while (!in.atEnd()) {
    for (const tsu::settings::Record& r : tsu::settings::kRecords) {
      switch (r.rule) {
        case tsu::settings::Rule::Real: in.list({G.*r.real}); break;
        case tsu::settings::Rule::Integer: in.i9(G.*r.integer); break;
        case tsu::settings::Rule::Text: in.text(title, 100); break;
      }
    }
    const std::string where = "file '" + name + "', record " + std::to_string(in.recordNumber()) + ": ";
    if (G.K_IND.allocated())
      throw tsu::FatalError(tsu::ERR_SETTINGS, where +
                                                   "a second pass over the settings reached NK again; the file "
                                                   "must hold exactly 40 records");
    if (G.NK != 3)
      tsu::refuseSettings(where + "NK = " + std::to_string(G.NK) +
                          ", but the file holds exactly three K values, so NK must be 3");
    G.K_IND.allocate(tsu::Bounds{1, G.NK > 0 ? G.NK : 0});
    in.i9(G.K_IND(1));
    in.i9(G.K_IND(2));
    in.i9(G.K_IND(3));
  }
  in.close();
}

void READGNUFILE(std::int32_t /*UNIT*/, const std::string& FILENAME, std::int32_t FILENAME_LEN, std::int32_t& IERR,
                 tsu::Field2D& ARRAY, std::int32_t NX, std::int32_t NY) {
  Reader in;
  IERR = in.open(tsu::sys::fileName(FILENAME, FILENAME_LEN), tsu::sys::Share::DenyWriters);
  if (IERR != 0) return;
  double x = 0, y = 0, z = 0;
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

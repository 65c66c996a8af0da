#include "io/ReadGRD.hpp"

#include <cstddef>

#include "base/Records.hpp"

namespace READGRID {

using tsu::rec::Reader;

namespace {

// One read of a pair into a and b, stored only when the read succeeds.
int readPair(Reader& in, double& a, double& b) {
  double u = a, v = b;
  const int st = in.readList({u, v});
  if (st == 0) {
    a = u;
    b = v;
  }
  return st;
}

}  // namespace

void READGRD(MDCMN::Shared& G, std::int32_t /*UNIT*/, const std::string& FILENAME, std::int32_t FILENAME_LEN,
             tsu::Field2D& ARRAY, std::int32_t NX, std::int32_t NY, std::int32_t& IERR) {
  Reader in;
  IERR = -1;
  if (in.open(tsu::sys::fileName(FILENAME, FILENAME_LEN), tsu::sys::Share::DenyWriters) != 0) return;
  IERR = 0;
  std::string header;
  double countX = 0, countY = 0;
  IERR = in.readList({{header, 10}});
  if (IERR == 0) IERR = in.readList({countX, countY});
  if (IERR == 0) IERR = readPair(in, G.XMIN, G.XMAX);
  if (IERR == 0) IERR = readPair(in, G.YMIN, G.YMAX);
  if (IERR == 0) IERR = readPair(in, G.ZMIN, G.ZMAX);
  // A row of no nodes still takes its record, as an empty read does.
  const std::size_t n = NX >= 0 ? static_cast<std::size_t>(NX) + 1 : 0;
  for (std::int32_t j = 0; IERR == 0 && j <= NY; ++j) {
    double* row = nullptr;
    if (n > 0) {
      (void)ARRAY.offset(NX, j);  // the whole row inside ARRAY (checked build)
      row = &ARRAY(0, j);
    }
    IERR = in.readRow(row, n);
  }
  in.close();
}

}  // namespace READGRID

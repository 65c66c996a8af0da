/*
 * Writes a field as a grid file for contouring programs in one of two layouts chosen by MODE: raw
 * 32-bit integers scaled by 1000 with rows from j = NY down to 0, or a DSAA text grid with a
 * header and rows from j = 0 up. scaledGridValue does the integer conversion of the byte layout
 * and is also declared for use outside this file.
 */
#include "io/RecordGRD.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "base/Records.hpp"

namespace GRD {

using tsu::rec::Writer;

std::int32_t scaledGridValue(double v) {
  const double s = v * 1000.0;
  // Converting a NaN or an out-of-range double to an integer is undefined: settle those first.
  if (std::isnan(s)) return 0;
  // Products at or beyond 2^31 saturate; the lower bound lets values just above -2^31 - 1 truncate
  // to the minimum on their own. Example: v = -1.5 gives -1500, and a product of -2.7 truncates to
  // -2.
  if (s >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (s <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

namespace {

void writeBytes(Writer& out, const tsu::Field2D& ARRAY, std::int32_t NX, std::int32_t NY) {
  std::string row;
  row.reserve(4 * (static_cast<std::size_t>(NX) + 1));
  for (std::int32_t j = NY; j >= 0; --j) {
    row.clear();
    for (std::int32_t i = 0; i <= NX; ++i) {
      const auto u = static_cast<std::uint32_t>(scaledGridValue(ARRAY(i, j)));
      // Four bytes per node, least significant first whatever the host's byte order; the cast to
      // unsigned keeps the two's-complement bits of negative values.
      for (int b = 0; b < 32; b += 8) row.push_back(static_cast<char>((u >> b) & 0xFFu));
    }
    out.bytes(row);
  }
}

void writeText(Writer& out, const MDCMN::Shared& G, const tsu::Field2D& ARRAY, double ZLO, double ZHI,
               std::int32_t GIVENRANGE, std::int32_t NX, std::int32_t NY) {
  double zlo = ZLO, zhi = ZHI;
  if (GIVENRANGE == 0) {
    zlo = zhi = ARRAY(0, 0);
    for (std::int32_t j = 0; j <= NY; ++j)
      for (std::int32_t i = 0; i <= NX; ++i) {
        const double v = ARRAY(i, j);
        if (v < zlo) zlo = v;
        if (v > zhi) zhi = v;
      }
    // A flat field would give an empty value range, so it is widened by 1 on each side: all values
    // 3 give 2..4.
    if (zlo == zhi) {
      zlo = zlo - 1.0;
      zhi = zhi + 1.0;
    }
  }
  out.record(tsu::rec::a4("DSAA"));
  out.list({NX + 1, NY + 1});
  out.list({G.XMIN, G.XMAX});
  out.list({G.YMIN, G.YMAX});
  out.list({zlo, zhi});
  // One blank before every f10.7 field: abutting fields run together for negative values and
  // values of 10 or more, and no free-format reader could split them again.
  std::string row;
  // Each node takes one blank plus a ten-character field.
  row.reserve(11 * (static_cast<std::size_t>(NX) + 1));
  for (std::int32_t j = 0; j <= NY; ++j) {
    row.clear();
    for (std::int32_t i = 0; i <= NX; ++i) {
      row.push_back(' ');
      row += tsu::rec::f10_7(ARRAY(i, j));
    }
    out.record(row);
  }
}

}  // namespace

void RECORDGRD(const MDCMN::Shared& G, std::int32_t /*UNIT*/, const std::string& FILENAME, std::int32_t FILENAME_LEN,
               std::int32_t& IERR, const tsu::Field2D& ARRAY, double ZLO, double ZHI, std::int32_t GIVENRANGE,
               std::int32_t NX, std::int32_t NY, std::int32_t MODE) {
  Writer out;
  IERR = out.open(tsu::sys::fileName(FILENAME, FILENAME_LEN));
  if (IERR != 0) return;
  if (MODE == 1)
    writeBytes(out, ARRAY, NX, NY);
  else
    writeText(out, G, ARRAY, ZLO, ZHI, GIVENRANGE, NX, NY);
  out.close();
}

}  // namespace GRD

/*
 * Checks a grid writer and reader against exact file contents. It covers the text layout (a header
 * word, node counts, the x, y and value ranges, then the rows from j = 0), the layout of 4-byte
 * scaled integers, how the value range is chosen, and how the reader treats odd, short or broken
 * files. The helpers build small fields from row-major lists. They wrap both calls with an error
 * code preset to 99, so a call that never sets it cannot pass as success.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "base/MDCMN.hpp"
#include "io/ReadGRD.hpp"
#include "io/RecordGRD.hpp"
#include "support/TestSupport.hpp"

using tsu::Bounds;
using tsu::Field2D;
using tsu::test::readFile;
using tsu::test::TempDir;
using tsu::test::writeFile;

namespace {

// Fills i fastest within each row j, so field(1, 1, {a, b, c, d}) gives a(0,0)=a, a(1,0)=b,
// a(0,1)=c and a(1,1)=d; nodes past the end of the list get 0, which lets {} make an all-zero
// field.
Field2D field(std::int32_t NX, std::int32_t NY, std::initializer_list<double> rowMajor) {
  Field2D a("ARRAY");
  a.allocate(Bounds{0, NX}, Bounds{0, NY});
  auto v = rowMajor.begin();
  for (std::int32_t j = 0; j <= NY; ++j)
    for (std::int32_t i = 0; i <= NX; ++i) a(i, j) = v == rowMajor.end() ? 0.0 : *v++;
  return a;
}

// Passes unit 20 and the field's upper bounds as NX and NY; zlo, zhi and given choose the value
// range (see ValueRange), and mode the layout: in these tests 1 gives the byte layout, 0 and 2 the
// text one.
std::int32_t writeGrid(const MDCMN::Shared& G, const std::string& path, const Field2D& a, double zlo, double zhi,
                       std::int32_t given, std::int32_t mode) {
  std::int32_t ierr = 99;
  GRD::RECORDGRD(G, 20, path, static_cast<std::int32_t>(path.size()), ierr, a, zlo, zhi, given, a.ubound(0),
                 a.ubound(1), mode);
  return ierr;
}

// Reads on unit 21 into a, whose upper bounds give the node counts; the counts in the file are not
// compared with them (see ReaderRowsAcrossRecords).
std::int32_t readGrid(MDCMN::Shared& G, const std::string& path, Field2D& a) {
  std::int32_t ierr = 99;
  READGRID::READGRD(G, 21, path, static_cast<std::int32_t>(path.size()), a, a.ubound(0), a.ubound(1), ierr);
  return ierr;
}

}  // namespace

TEST(GridFile, TextLayout) {
  TempDir dir;
  MDCMN::Shared G;
  G.XMAX = 2.0;
  G.YMAX = 1.5;
  // Rows j = 0, 1; the range is taken from the field: -0.5 .. 0.2.
  const Field2D a = field(1, 1, {0.1234567, 0.2, -0.5, -0.25});
  ASSERT_EQ(writeGrid(G, dir.file("g.grd"), a, 0, 0, 0, 2), 0);
  // Counts are NX + 1 and NY + 1, x and y start at 0 from a fresh Shared, values carry seven
  // decimals, and every record ends in CR LF.
  EXPECT_EQ(readFile(dir.file("g.grd")),
            "DSAA\r\n"
            "           2           2\r\n"
            "  0.000000000000000E+000   2.00000000000000     \r\n"
            "  0.000000000000000E+000   1.50000000000000     \r\n"
            " -0.500000000000000       0.200000000000000     \r\n"
            "  0.1234567  0.2000000\r\n"
            " -0.5000000 -0.2500000\r\n");
}

TEST(GridFile, ValueRange) {
  const struct {
    const char* what;
    Field2D a;
    double zlo, zhi;
    std::int32_t given;
    const char* record5;
  } cases[] = {
      {"constant field widened", field(1, 1, {0.5, 0.5, 0.5, 0.5}), 0, 0, 0,
       " -0.500000000000000        1.50000000000000     "},
      {"given range kept unwidened", field(1, 1, {0.5, 0.7, 0.1, 0.5}), 2.0, 2.0, 1,
       "   2.00000000000000        2.00000000000000     "},
      {"NaN never replaces an end", field(1, 1, {1.0, std::nan(""), 3.0, -2.0}), 0, 0, 0,
       "  -2.00000000000000        3.00000000000000     "},
  };
  TempDir dir;
  MDCMN::Shared G;
  for (const auto& c : cases) {
    ASSERT_EQ(writeGrid(G, dir.file("r.grd"), c.a, c.zlo, c.zhi, c.given, 0), 0) << c.what;
    EXPECT_EQ(tsu::test::crlfLines(readFile(dir.file("r.grd"))).at(4), c.record5) << c.what;
  }
}

TEST(GridFile, ByteLayout) {
  TempDir dir;
  MDCMN::Shared G;
  // Row j = 1 comes first; 1e10 and -1e10 saturate, NaN is 0.
  const Field2D a = field(2, 1, {1.2345, -1.2345, std::nan(""), 1e10, -1e10, 0.0});
  ASSERT_EQ(writeGrid(G, dir.file("b.grd"), a, 0, 0, 0, 1), 0);
  // The length 24 must be passed because the bytes hold zeros that would end a C string early; six
  // values of four bytes each.
  const std::string expected("\xFF\xFF\xFF\x7F" "\x00\x00\x00\x80" "\x00\x00\x00\x00"
                             "\xD2\x04\x00\x00" "\x2E\xFB\xFF\xFF" "\x00\x00\x00\x00",
                             24);
  EXPECT_EQ(readFile(dir.file("b.grd")), expected);
}

TEST(GridFile, ScaledValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::int32_t hi = std::numeric_limits<std::int32_t>::max(), lo = std::numeric_limits<std::int32_t>::min();
  const struct {
    double v;
    std::int32_t scaled;
  } cases[] = {
      {1.2345, 1234},  {-1.2345, -1234}, {0.0009, 0},          {-0.0009, 0},      {std::nan(""), 0},
      {inf, hi},       {-inf, lo},       {2147483.6475, hi},   {2147483.648, hi}, {-2147483.6485, lo},
      {-2147483.649, lo}, {1e300, hi},   {-2147483.6465, -2147483646},
  };
  // Each value is multiplied by 1000, cut toward zero and held to the int32 range, NaN giving 0:
  // -2147483.6465 gives -2147483646.5, cut to -2147483646, while 2147483.6475 gives 2147483647.5,
  // cut to the maximum.
  for (const auto& c : cases) EXPECT_EQ(GRD::scaledGridValue(c.v), c.scaled) << c.v;
}

TEST(GridFile, OpenFailures) {
  TempDir dir;
  MDCMN::Shared G;
  G.XMIN = 7;
  G.ZMAX = 8;
  const Field2D a = field(1, 1, {1, 2, 3, 4});
  // A path through folders that do not exist fails the open in both layouts.
  EXPECT_EQ(writeGrid(G, dir.file("no/such/folder.grd"), a, 0, 0, 0, 0), tsu::ERR_NOT_FOUND);
  EXPECT_EQ(writeGrid(G, dir.file("no/such/folder.grd"), a, 0, 0, 0, 1), tsu::ERR_NOT_FOUND);
  Field2D b = field(1, 1, {9, 9, 9, 9});
  // Only a regular file is read: a named pipe that no one writes would hold the open, an endless
  // device would never end its first record.
  ASSERT_EQ(::mkfifo(dir.file("pipe.grd").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("zero.grd").c_str()), 0);
  ::alarm(120);  // a read that hangs fails this test instead of holding the others
  for (const char* name : {"missing.grd", "pipe.grd", "zero.grd"}) {
    // Each failed open returns -1, and the checks below show that nothing reaches the box in G or
    // the field b.
    EXPECT_EQ(readGrid(G, dir.file(name), b), -1) << name;
    EXPECT_EQ(G.XMIN, 7) << name;
    EXPECT_EQ(G.ZMAX, 8) << name;
    EXPECT_EQ(b(0, 0), 9) << name;
  }
  ::alarm(0);
}

TEST(GridFile, RoundTripThroughReader) {
  TempDir dir;
  MDCMN::Shared G;
  G.XMIN = -1.25;
  G.XMAX = 3.5;
  G.YMIN = 0.5;
  G.YMAX = 2.0;
  Field2D a("ARRAY");
  a.allocate(Bounds{0, 4}, Bounds{0, 3});
  for (std::int32_t j = 0; j <= 3; ++j)
    for (std::int32_t i = 0; i <= 4; ++i) a(i, j) = 9.0 * std::sin(0.7 * i - 1.3 * j) + 0.5;
  // The widest values a text row holds.
  a(4, 0) = 99.9999999;
  a(0, 3) = -9.9999999;
  a(2, 2) = -0.0;
  const std::string path = dir.file("t.grd");
  ASSERT_EQ(writeGrid(G, path, a, 0, 0, 0, 0), 0);

  MDCMN::Shared R;
  Field2D b("B");
  b.allocate(Bounds{0, 4}, Bounds{0, 3});
  // The name is taken with its trailing blanks cut.
  std::int32_t ierr = 99;
  READGRID::READGRD(R, 21, path + "   ", static_cast<std::int32_t>(path.size()) + 3, b, 4, 3, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(R.XMIN, -1.25);
  EXPECT_EQ(R.XMAX, 3.5);
  EXPECT_EQ(R.YMIN, 0.5);
  EXPECT_EQ(R.YMAX, 2.0);
  double zlo = a(0, 0), zhi = a(0, 0);
  for (std::int32_t j = 0; j <= 3; ++j)
    for (std::int32_t i = 0; i <= 4; ++i) {
      // 0.5e-7 is half a unit in the seventh decimal, the most that rounding a text row can move a
      // value.
      EXPECT_NEAR(b(i, j), a(i, j), 0.5e-7) << i << "," << j;
      zlo = std::min(zlo, a(i, j));
      zhi = std::max(zhi, a(i, j));
    }
  // The range is written with fifteen significant digits, so it comes back within a relative 1e-14
  // of the true extremes.
  EXPECT_NEAR(R.ZMIN, zlo, 1e-14 * std::fabs(zlo));
  EXPECT_NEAR(R.ZMAX, zhi, 1e-14 * std::fabs(zhi));
}

TEST(GridFile, ReaderRowsAcrossRecords) {
  TempDir dir;
  // Header word and node counts are not checked; row 0 goes on into the next record, whose rest
  // is ignored, and row 1 starts on the record after it.
  writeFile(dir.file("h.grd"),
            "XXXX\n9 9\n0 1\n2 3\n-1 1\n"
            "1.5 2.5\n"
            "3.5 99 98\n"
            "4,5 6\n");
  MDCMN::Shared G;
  Field2D b = field(2, 1, {});
  // b is 2 by 1, so each row takes three values: record 6 gives 1.5 and 2.5, record 7 gives 3.5
  // and its 99 98 are dropped, and record 8 gives 4, 5 and 6 with the comma read as a separator.
  ASSERT_EQ(readGrid(G, dir.file("h.grd"), b), 0);
  const double want[] = {1.5, 2.5, 3.5, 4, 5, 6};
  // k % 3 is i and k / 3 is j, matching the row-major order of want.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(b(k % 3, k / 3), want[k]) << k;
  // YMAX is the second value of the y pair and ZMIN the first of the value pair.
  EXPECT_EQ(G.YMAX, 3);
  EXPECT_EQ(G.ZMIN, -1);
}

TEST(GridFile, ReaderFailures) {
  const struct {
    const char* what;
    const char* text;
    std::int32_t ierr;
    double xmin, ymax, zmax;  // the box after the read (before: 7, 8, 9)
    double row[6];            // the field after the read (before: all -7)
  } cases[] = {
      {"bad value in the x pair", "DSAA\n2 2\n1 x\n2 3\n4 5\n", 59, 7, 8, 9, {-7, -7, -7, -7, -7, -7}},
      {"ends after the y pair", "DSAA\n2 2\n1 2\n3 4\n", -1, 1, 4, 9, {-7, -7, -7, -7, -7, -7}},
      {"ends inside row 1", "DSAA\n2 2\n1 2\n3 4\n5 6\n0.5 1 2\n3\n", -1, 1, 4, 6, {0.5, 1, 2, 3, -7, -7}},
      // A value too wide for its field is written as asterisks and cannot be read back.
      {"asterisks in row 1", "DSAA\n3 2\n1 2\n3 4\n5 6\n 0.1000000 0.2000000 0.3000000\n 0.4000000 **********"
                             " 0.6000000\n", 59, 1, 4, 6, {0.1, 0.2, 0.3, 0.4, -7, -7}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeFile(dir.file("f.grd"), c.text);
    MDCMN::Shared G;
    G.XMIN = 7;
    G.YMAX = 8;
    G.ZMAX = 9;
    Field2D b = field(2, 1, {-7, -7, -7, -7, -7, -7});
    // The box is stored pair by pair. A failure in the x pair leaves 7, 8, 9, and a file that ends
    // after the y pair keeps x and y but not ZMAX. Values read before a failing one stay in b.
    EXPECT_EQ(readGrid(G, dir.file("f.grd"), b), c.ierr) << c.what;
    EXPECT_EQ(G.XMIN, c.xmin) << c.what;
    EXPECT_EQ(G.YMAX, c.ymax) << c.what;
    EXPECT_EQ(G.ZMAX, c.zmax) << c.what;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(b(k % 3, k / 3), c.row[k]) << c.what << " value " << k;
  }
}

TEST(GridFile, WideValuesWrittenAsAsterisksReadAsInputError) {
  TempDir dir;
  MDCMN::Shared G;
  const Field2D a = field(1, 1, {1.0, 2.0, 150.0, -10.0});
  ASSERT_EQ(writeGrid(G, dir.file("w.grd"), a, 0, 0, 0, 0), 0);
  // 150.0 and -10.0 do not fit the text field, so record 7, the row j = 1, is all asterisks.
  EXPECT_EQ(tsu::test::crlfLines(readFile(dir.file("w.grd"))).at(6), " ********** **********");
  Field2D b = field(1, 1, {});
  EXPECT_EQ(readGrid(G, dir.file("w.grd"), b), tsu::ERR_VALUE);
  // Row 0 is read before the failing row, so its values stay in b.
  EXPECT_EQ(b(1, 0), 2.0);
}

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/FatalError.hpp"
#include "io/RecordGNU.hpp"
#include "support/TestSupport.hpp"

using namespace tsu;
using tsu::test::crlfLines;
using tsu::test::readFile;
using tsu::test::TempDir;

namespace {

const std::string ZERO = "  0.000000000000000E+000";

MDCMN::Shared box(double lx, double ly) {
  MDCMN::Shared G;
  G.XMIN = 0.0;
  G.XMAX = lx;
  G.YMIN = 0.0;
  G.YMAX = ly;
  return G;
}

Field2D field(int nx, int ny, double v) { return tsu::test::filledField(nx, ny, v); }

}  // namespace

// Worked example: LX = 100 km, LY = 200 km, DX = DY = 3000 m, so NX = 33, NY = 66 and hx = hy = 10/33.
TEST(GridWindowFile, WindowOfTheWorkedExample) {
  const auto ri = MGNU::resizeWindow(0.0, 10.0, 33, 2.45);
  const auto rj = MGNU::resizeWindow(0.0, 20.0, 66, 4.5);
  EXPECT_EQ(ri.first, 8);
  EXPECT_EQ(ri.last, 23);  // i2 = 25, visited 8, 11, ..., 23
  EXPECT_EQ(rj.first, 18);
  EXPECT_EQ(rj.last, 48);  // j2 = 48

  TempDir d;
  const MDCMN::Shared G = box(10.0, 20.0);
  std::int32_t ierr = -7;
  MGNU::RECORDGNUFILERESIZEQ(G, 2, d.file("w.dat"), static_cast<int>(d.file("w.dat").size()), ierr, 2.45, 4.5,
                             field(33, 66, 0.5), 0.5, 33, 66);
  EXPECT_EQ(ierr, 0);
  const auto lines = crlfLines(readFile(d.file("w.dat")));
  ASSERT_EQ(lines.size(), 6u * 12u);  // 6 blocks of 11 records and a separator
  // x = 10 * (8 * 10/33) = 24.242424242424242, y = 10 * (18 * 20/66) = 54.54545454545455 (15 digits shown).
  EXPECT_EQ(lines[0], "   24.2424242424242        54.5454545454545     " + ZERO);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k % 12 == 11) {
      EXPECT_EQ(lines[k], " ") << k;
    } else {
      EXPECT_EQ(lines[k].size(), 72u) << k;
      EXPECT_EQ(lines[k].substr(48), ZERO) << k;  // a field at the rest level writes 0
    }
  }
  EXPECT_EQ(lines[12].substr(0, 24), "   33.3333333333333     ");  // block i = 11
}

TEST(GridWindowFile, GoldenSingleColumnWindow) {
  // Box 0..1 with 8 steps of 0.125 (exact): WX = 0 gives the one column i1 = 4 (x = 5 km);
  // WY = 0.25 gives j1 = 2, j2 = 7, rows 2 and 5 (y = 2.5 and 6.25 km).
  TempDir d;
  const MDCMN::Shared G = box(1.0, 1.0);
  Field2D q = field(8, 8, 0.5);
  q(4, 2) = 0.5 + 1.0 / 8192;  // 10000 * 2^-13 = 1.220703125 m exactly
  std::int32_t ierr = -1;
  MGNU::RECORDGNUFILERESIZEQ(G, 2, d.file("g.dat"), 200, ierr, 0.0, 0.25, q, 0.5, 8, 8);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(readFile(d.file("g.dat")),
            "   5.00000000000000        2.50000000000000        1.22070312500000     \r\n"
            "   5.00000000000000        6.25000000000000     " + ZERO + "\r\n"
            " \r\n");
}

TEST(GridWindowFile, AllNodesGolden) {
  // NX = 2, NY = 1: 3 blocks of 2 records, 9 records; coordinates in km, values times 10.
  TempDir d;
  const MDCMN::Shared G = box(0.5, 0.25);
  Field2D a("BATH", Bounds{0, 2}, Bounds{0, 1});
  a(0, 0) = 0.35;
  a(0, 1) = 0.0;
  a(1, 0) = -0.125;
  a(1, 1) = 0.25;
  a(2, 0) = 0.5;
  a(2, 1) = 1.0e-7;
  std::int32_t ierr = -1;
  MGNU::RECORDGNUFILESMALL(G, 1, d.file("b.dat"), 300, ierr, a, 2, 1);
  ASSERT_EQ(ierr, 0);
  const std::string x0 = ZERO, x1 = "   2.50000000000000     ", x2 = "   5.00000000000000     ";
  const std::string y0 = ZERO, y1 = "   2.50000000000000     ";
  EXPECT_EQ(readFile(d.file("b.dat")),
            x0 + y0 + "   3.50000000000000     \r\n" +  //
                x0 + y1 + ZERO + "\r\n \r\n" +            //
                x1 + y0 + "  -1.25000000000000     \r\n" +  //
                x1 + y1 + "   2.50000000000000     \r\n \r\n" + x2 + y0 + "   5.00000000000000     \r\n" + x2 + y1 +
                "  1.000000000000000E-006\r\n \r\n");
}

TEST(GridWindowFile, OpenFailureAndNameLength) {
  TempDir d;
  const MDCMN::Shared G = box(1.0, 1.0);
  const Field2D q = field(8, 8, 0.0);
  std::int32_t ierr = 0;
  MGNU::RECORDGNUFILERESIZEQ(G, 2, d.file("no/such/dir.dat"), 400, ierr, 0.0, 0.0, q, 0.0, 8, 8);
  EXPECT_EQ(ierr, ERR_NOT_FOUND);
  ierr = 0;
  MGNU::RECORDGNUFILESMALL(G, 2, d.file("no/such/dir.dat"), 400, ierr, q, 8, 8);
  EXPECT_EQ(ierr, ERR_NOT_FOUND);
  // Only the given number of characters is the name; trailing blanks are dropped.
  const std::string name = d.file("cut.dat");
  MGNU::RECORDGNUFILESMALL(G, 2, name + "   extra", static_cast<int>(name.size()) + 3, ierr, q, 8, 8);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(test::fileExists(name));
}

TEST(GridWindowFile, WindowOutsideTheGridStops) {
  // A 40 km by 80 km domain is too small for the 24.5 km by 45 km half-widths of the run's windows.
  TempDir d;
  const MDCMN::Shared G = box(4.0, 8.0);
  std::int32_t ierr = 0;
  try {
    MGNU::RECORDGNUFILERESIZEQ(G, 2, d.file("w.dat"), 300, ierr, 2.45, 4.5, field(40, 80, 0.0), 0.0, 40, 80);
    FAIL() << "no stop";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number(), ERR_SUBSCRIPT);
    EXPECT_NE(std::string(e.what()).find("plot window"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(MGNU::resizeWindow(0.0, 4.0, 40, 2.45).inside(40));
  EXPECT_TRUE(MGNU::resizeWindow(0.0, 5.0, 50, 2.45).inside(50));
}

TEST(ColumnTable, RowsOfFifteenColumnFields) {
  TempDir d;
  // NK = 3 columns, NSV = 34 rows: 34 records of 60 characters, the row number first.
  SingularValueTable sv("SV", Bounds{0, 33}, Bounds{1, 3});
  for (int r = 0; r <= 33; ++r)
    for (int k = 1; k <= 3; ++k) sv(r, k) = 1.0 / (r + k);
  sv(0, 1) = 0.4998;
  sv(0, 2) = 1.0e-5;
  sv(0, 3) = 0.0;
  MGNU::RECORDGNU2DFILEPACK(11, d.file("t.dat"), 300, sv, 33, 3);
  const auto lines = crlfLines(readFile(d.file("t.dat")));
  ASSERT_EQ(lines.size(), 34u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 60u);
  EXPECT_EQ(lines[0], "              0 0.49980000     0.10000000E-04  0.0000000    ");
  EXPECT_EQ(lines[33].substr(0, 15), "             33");

  // No value columns: the row numbers alone.
  MGNU::RECORDGNU2DFILEPACK(5, d.file("n.dat"), 300, sv, 1, 0);
  EXPECT_EQ(readFile(d.file("n.dat")), "              0\r\n              1\r\n");
}

TEST(StationList, RecordPerStationInModelUnits) {
  TempDir d;
  StationCoords xy("FCOORD", Bounds{1, 2}, Bounds{1, 2});
  xy(1, 1) = 1.0;
  xy(1, 2) = 0.5;
  xy(2, 1) = 12.5;
  xy(2, 2) = -0.25;
  MGNU::RECORDGNU2D_DART(3, d.file("s.dat"), 300, 0.5, xy, 2);
  EXPECT_EQ(readFile(d.file("s.dat")),
            "   1.00000000000000       0.500000000000000       0.500000000000000     \r\n"
            "   12.5000000000000      -0.250000000000000       0.500000000000000     \r\n");
  StationCoords none("FCOORD", Bounds{1, 0}, Bounds{1, 2});
  MGNU::RECORDGNU2D_DART(3, d.file("e.dat"), 300, 0.5, none, 0);
  EXPECT_EQ(readFile(d.file("e.dat")), "");
}

TEST(ProfileFile, RangeAndRecordsOfTheWorkedExample) {
  // LX = 100 km, NX = 33 (H = 10/33), widths 2000 m: XA = 4.7, XB = 5.3 give I1 = 15, I2 = 18.
  TempDir d;
  const MDCMN::Shared G = box(10.0, 20.0);
  Profile1D q("Q1D", Bounds{0, 33});
  q.fill(0.5);
  q(16) = 0.5 + 1.0 / 8192;
  const double XA = 10.0 * 0.5 - 1.5 * 0.2, XB = (10.0 * 0.5 + 0.2) + 0.5 * 0.2;
  const auto r = MGNU::profileRange(0.0, 10.0, 33, XA, XB);
  EXPECT_EQ(r.first, 15);
  EXPECT_EQ(r.last, 18);
  MGNU::RECORDGNU2D_Q1D(G, 9, d.file("p.dat"), 300, 10.0, XA, XB, 0.5, q, 33);
  // x = 45.45454545454546, 48.484848484848484, 51.515151515151516, 54.54545454545455 km.
  EXPECT_EQ(readFile(d.file("p.dat")),
            "   45.4545454545455     " + ZERO + "\r\n" +
                "   48.4848484848485        1.22070312500000     \r\n" +
                "   51.5151515151515     " + ZERO + "\r\n" +
                "   54.5454545454545     " + ZERO + "\r\n");
}

TEST(ProfileFile, EmptyAndOutsideRanges) {
  TempDir d;
  const MDCMN::Shared G = box(10.0, 20.0);
  Profile1D q("Q1D", Bounds{0, 33});
  q.fill(0.0);
  // XB below XA by more than a step: no record.
  MGNU::RECORDGNU2D_Q1D(G, 9, d.file("e.dat"), 300, 10.0, 5.0, 3.0, 0.0, q, 33);
  EXPECT_EQ(readFile(d.file("e.dat")), "");
  // A range past the last node stops the run instead of reading beside the profile.
  EXPECT_FALSE(MGNU::profileRange(0.0, 10.0, 33, 5.0, 10.2).inside(33));
  try {
    MGNU::RECORDGNU2D_Q1D(G, 9, d.file("o.dat"), 300, 10.0, 5.0, 10.2, 0.0, q, 33);
    FAIL() << "no stop";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number(), ERR_SUBSCRIPT);
  }
  EXPECT_FALSE(MGNU::profileRange(0.0, 10.0, 33, -0.5, 5.0).inside(33));
}

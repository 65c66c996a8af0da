#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/FatalError.hpp"
#include "model/Sections.hpp"
#include "model/Stations.hpp"

using tsu::Bounds;

TEST(Sections, RowsAndColumnsCopied) {
  tsu::Field2D q("Q", Bounds{0, 3}, Bounds{0, 2});
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 3; ++i) q(i, j) = 10.0 * i + j + 0.125;
  tsu::Profile1D row("Q1D", Bounds{0, 3}), col("Q1D", Bounds{0, 2});
  for (int J : {0, 2}) {
    MFUNC::SOLQ_1DX(3, 2, q, J, row);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(row(i), q(i, J));
  }
  MFUNC::SOLQ_1DY(3, 2, q, 3, col);
  for (int j = 0; j <= 2; ++j) EXPECT_EQ(col(j), q(3, j));
  // NX = 0 copies the single value of the row.
  tsu::Field2D one("Q", Bounds{0, 0}, Bounds{0, 2});
  one(0, 1) = 4.5;
  tsu::Profile1D p("Q1D", Bounds{0, 0});
  MFUNC::SOLQ_1DX(0, 2, one, 1, p);
  EXPECT_EQ(p(0), 4.5);
  // A line that does not exist stops instead of reading beside the field.
  EXPECT_THROW(MFUNC::SOLQ_1DX(3, 2, q, 3, row), tsu::FatalError);
  EXPECT_THROW(MFUNC::SOLQ_1DY(3, 2, q, -1, col), tsu::FatalError);
}

TEST(GetDart, StationsOnTheLine) {
  const struct {
    double x1, y1, x2, y2;
    int ns;
    std::vector<std::pair<double, double>> st;
  } cases[] = {
      {0, 0, 4, 2, 4, {{1, 0.5}, {2, 1}, {3, 1.5}, {4, 2}}},
      {1, 1, 3, 5, 1, {{3, 5}}},                          // one station at the second end point
      {4, 2, 0, 0, 2, {{2, 1}, {0, 0}}},                  // westward from the first end point
      {0, 0.75, 2, 0.75, 2, {{1, 0.75}, {2, 0.75}}},      // parallel to the x axis
  };
  for (const auto& c : cases) {
    tsu::StationCoords xy("FCOORD", Bounds{1, c.ns}, Bounds{1, 2});
    MFUNC::GETDART(c.x1, c.y1, c.x2, c.y2, c.ns, xy);
    for (int k = 1; k <= c.ns; ++k) {
      EXPECT_EQ(xy(k, 1), c.st[k - 1].first) << k;
      EXPECT_EQ(xy(k, 2), c.st[k - 1].second) << k;
    }
  }
  tsu::StationCoords none("FCOORD", Bounds{1, 0}, Bounds{1, 2});
  MFUNC::GETDART(0, 0, 0, 1, 0, none);  // no station: nothing to place, nothing divided
}

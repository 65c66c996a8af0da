#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "model/Geo.hpp"

using tsu::Bounds;
using tsu::Field2D;

TEST(Geo, GreatCircleDistance) {
  double d = -1;
  MFUNC::LATLNGTOXY(43.1, 131.9, 43.1, 131.9, d);
  EXPECT_EQ(d, 0.0);
  // On the equator the haversine gives back the angle: 1 degree is 0.017453 rad of a 6372.796875 km
  // radius, 111.2244 km (pi/180 would give 111.2265).
  MFUNC::LATLNGTOXY(0, 0, 0, 1, d);
  EXPECT_NEAR(d, 0.017453 * 6372.796875, 1e-9);
  EXPECT_NEAR(d, 111.2244, 1e-4);
  double back = -1;
  MFUNC::LATLNGTOXY(0, 1, 0, 0, back);
  EXPECT_EQ(back, d);
  // Along a meridian as well.
  MFUNC::LATLNGTOXY(10, 20, 12, 20, d);
  EXPECT_NEAR(d, 2 * 0.017453 * 6372.796875, 1e-9);
}

TEST(Geo, DimensionlessVariablesSampleTheDepth) {
  const struct {
    std::int32_t NX, NY, step, samples;
  } cases[] = {
      {25, 25, 10, 9},      // nodes 0, 10, 20 each way
      {200, 170, 100, 6},   // 0, 100, 200 in x; 0, 100 in y
      {159, 200, 10, 336},  // NX / 10 = 15: the fine step stays
      {160, 160, 100, 4},
  };
  for (const auto& c : cases) {
    Field2D startC("STARTC"), startQ("STARTQ"), endC("ENDC"), endQ("ENDQ");
    for (Field2D* f : {&startC, &startQ, &endC, &endQ}) f->allocate(Bounds{0, c.NX}, Bounds{0, c.NY});
    // Only the sampled nodes are numbers: a node sampled wrongly makes H0 a NaN, a wrong count misses 2.
    startC.fill(std::nan(""));
    std::int32_t sampled = 0;
    for (std::int32_t j = 0; j <= c.NY; j += c.step)
      for (std::int32_t i = 0; i <= c.NX; i += c.step, ++sampled) startC(i, j) = 2.0;
    ASSERT_EQ(sampled, c.samples) << c.NX << "x" << c.NY;
    startQ.fill(0.5);
    startQ(c.NX, c.NY) = -30.0;
    double LSCALE, RATIO, H0, LXN, LYN;
    MFUNC::DIMVARXY(c.NX, c.NY, 0, 0, 1, 1, startC, startQ, LSCALE, RATIO, H0, LXN, LYN, endC, endQ);
    EXPECT_EQ(H0, 2.0) << c.NX << "x" << c.NY;
    EXPECT_EQ(LSCALE, 10000.0);
    EXPECT_EQ(RATIO, 5000.0);
    EXPECT_EQ(endC(0, 0), 1.0);
    EXPECT_TRUE(std::isnan(endC(1, 1)));
    EXPECT_EQ(endQ(0, c.NY), 0.5 / 10000.0);
    EXPECT_EQ(endQ(c.NX, c.NY), -30.0 / 10000.0);
    // Half-extents of a 1 by 1 degree box at the equator, in units of 10 km.
    double ew, ns;
    MFUNC::LATLNGTOXY(0, 0, 0, 1, ew);
    MFUNC::LATLNGTOXY(0, 0, 1, 0, ns);
    EXPECT_EQ(LXN, (0.5 * (ew * 1000.0)) / 10000.0);
    EXPECT_EQ(LYN, (0.5 * (ns * 1000.0)) / 10000.0);
    EXPECT_NEAR(LXN, 5.5612, 1e-4);
  }
}

TEST(Geo, DimensionlessMeanIsSumOverCount) {
  // 25 by 25: nine samples 1..9 at nodes (0|10|20, 0|10|20), mean 5.
  Field2D startC("STARTC"), startQ("STARTQ"), endC("ENDC"), endQ("ENDQ");
  for (Field2D* f : {&startC, &startQ, &endC, &endQ}) f->allocate(Bounds{0, 25}, Bounds{0, 25});
  startC.fill(1000.0);
  double v = 1;
  for (int j = 0; j <= 20; j += 10)
    for (int i = 0; i <= 20; i += 10) startC(i, j) = v++;
  double LSCALE, RATIO, H0, LXN, LYN;
  MFUNC::DIMVARXY(25, 25, 10, 10, 11, 12, startC, startQ, LSCALE, RATIO, H0, LXN, LYN, endC, endQ);
  EXPECT_EQ(H0, 5.0);
  EXPECT_EQ(RATIO, 2000.0);
  EXPECT_EQ(endC(25, 25), 200.0);
}

TEST(Geo, Bilinear) {
  const struct {
    double x, y, want;
  } cases[] = {
      {1, 2, 10},  // each corner gives its own value
      {5, 2, 20},  //
      {1, 6, 30},  //
      {5, 6, 60},  //
      {3, 4, 30},  // the centre: the mean of the four
      {3, 2, 15},  // middle of the lower edge
      {9, 2, 30},  // outside: extrapolated along the edge
  };
  for (const auto& c : cases)
    EXPECT_EQ(MFUNC::BILINTERPOL(1, 2, 5, 6, 10, 20, 30, 60, c.x, c.y), c.want) << c.x << "," << c.y;
}

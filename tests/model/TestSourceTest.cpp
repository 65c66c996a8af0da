#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "base/FatalError.hpp"
#include "model/TestSource.hpp"

using namespace MFUNC;

TEST(RadialCap, ValuesInThePlaneAndAlongARadius) {
  const double LX = 4.0, LY = 3.0, ZMAX = 7.0, AMP = 0.8, R0 = 1.5;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x, y, expected;
  } plane[] = {
      {2.0, 1.5, AMP},        // centre (LX/2, LY/2)
      {2.75, 1.5, 0.5 * AMP},  // R0/2 from the centre: cos(pi/2) + 1 rounds to 1
      {2.0, 0.75, 0.5 * AMP},
      {2.0, 3.0, 0.0},  // exactly R0: the test is strict
      {3.5, 2.5, 0.0},  // outside
      {nan, 1.5, 0.0},  // both comparisons false for a NaN
  };
  for (const auto& c : plane)
    EXPECT_EQ(MODELINITSURF_NOISELEVXY(LX, LY, ZMAX, AMP, R0, c.x, c.y), c.expected) << c.x << "," << c.y;

  const struct {
    double r, expected;
  } radial[] = {{0.0, AMP}, {0.75, 0.5 * AMP}, {R0, 0.0}, {5.0, 0.0}, {nan, 0.0}};
  for (const auto& c : radial) EXPECT_EQ(MODELINITSURF_NOISELEVR(ZMAX, AMP, R0, c.r), c.expected) << c.r;

  // Order of operations: (0.5*AMP) * (cos((pi*r)/R0) + 1.0).
  const double r = 0.37;
  EXPECT_EQ(MODELINITSURF_NOISELEVR(ZMAX, AMP, R0, r), (0.5 * AMP) * (std::cos((3.141592653589793 * r) / R0) + 1.0));
  // A non-positive radius gives no cap anywhere.
  EXPECT_EQ(MODELINITSURF_NOISELEVR(ZMAX, AMP, 0.0, 0.0), 0.0);
  EXPECT_EQ(MODELINITSURF_NOISELEVXY(LX, LY, ZMAX, AMP, -1.0, 2.0, 1.5), 0.0);
}

TEST(GetRootJ0, ZerosCarryTheRoundingOfRepeatedSteps) {
  const double zeros[] = {2.404499999999846, 5.520500000000179, 8.653500000000642, 11.791499999998903,
                          14.930499999997163};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(GETROOTJ0(k), zeros[k]) << "K = " << k;
  EXPECT_EQ(GETROOTJ0(-1), -0.0005);  // no step taken
}

TEST(GetRootJ0, RefusesANumberThatWouldNeverBeReached) {
  try {
    GETROOTJ0(-2);
    FAIL() << "no error";
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), tsu::ERR_SETTINGS);
    EXPECT_NE(std::string(e.what()).find("K = -2"), std::string::npos) << e.what();
  }
}

// Each sequence starts from the generator's start state, as at the start of a process.
TEST(Random, SequencesFromTheStartState) {
  const struct {
    int seed;
    std::vector<int> numerators;  // value = numerator / 811
  } cases[] = {
      {1, {770, 59, 14, 237, 15, 196}},
      {0, {0, 0, 0}},
      {-5, {-606}},
      {200000, {-485}},  // wrapped product -410367296; the remainder is truncated toward zero
      {811, {0, 0}},     // reaches state 0, so the next call starts again from SEED
  };
  for (const auto& c : cases) {
    testonly::resetRandom();
    for (std::size_t i = 0; i < c.numerators.size(); ++i)
      EXPECT_EQ(RANDOM(c.seed), static_cast<double>(c.numerators[i]) / 811.0) << "SEED " << c.seed << " call " << i;
  }
  testonly::resetRandom();
  EXPECT_EQ(RANDOM(1), 0.9494451294697904);
  EXPECT_EQ(RANDOM(12345), 0.07274969173859433);  // the state is kept; a new SEED is ignored
  testonly::resetRandom();
}

#include <gtest/gtest.h>

#include "base/Array.hpp"

using tsu::Bounds;

TEST(Array, LayoutFirstIndexFastest) {
  tsu::Array<double, 3> a("A", Bounds{0, 2}, Bounds{1, 3}, Bounds{-1, 0});
  EXPECT_EQ(a.size(), 3 * 3 * 2);
  EXPECT_EQ(a.offset(1, 1, -1), 1);
  EXPECT_EQ(a.offset(0, 2, -1), 3);
  EXPECT_EQ(a.offset(0, 1, 0), 9);
  a(2, 3, 0) = 5.0;
  EXPECT_EQ(a.data()[a.size() - 1], 5.0);
  tsu::Array<int, 2> empty("E", Bounds{1, 0}, Bounds{1, 2});
  EXPECT_EQ(empty.size(), 0);
  EXPECT_TRUE(empty.allocated());
}

#ifdef TSU_CHECKED
TEST(Array, SubscriptOutsideItsBoundsIsFatal408) {
  tsu::Array<double, 2> a("ETA", Bounds{0, 4}, Bounds{1, 3});
  try {
    a(2, 4) = 1.0;
    FAIL();
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), 408);
    EXPECT_STREQ(e.what(),
                 "Subscript #2 of the array ETA has value 4 which is greater than the upper bound of 3");
  }
  try {
    (void)a(-1, 1);
    FAIL();
  } catch (const tsu::FatalError& e) {
    EXPECT_STREQ(e.what(), "Subscript #1 of the array ETA has value -1 which is less than the lower bound of 0");
  }
}
#endif

TEST(Array, AllocationThatCannotBeHad) {
  tsu::Array<double, 2> a("HUGE");
  EXPECT_EQ(a.tryAllocate(Bounds{0, 2000000000}, Bounds{0, 2000000000}), tsu::ERR_ALLOC);
  EXPECT_FALSE(a.allocated());
  try {
    a.allocate(Bounds{0, 2000000000}, Bounds{0, 2000000000});
    FAIL();
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), 41);
    EXPECT_NE(std::string(e.what()).find("HUGE"), std::string::npos);
  }
}

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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
  const struct {
    std::int64_t i, j;
    const char* message;
  } cases[] = {
      {2, 4, "Subscript #2 of the array ETA has value 4 which is greater than the upper bound of 3"},
      {-1, 1, "Subscript #1 of the array ETA has value -1 which is less than the lower bound of 0"},
      // Cut to 32 bits, these would land inside the bounds (2 and 1).
      {(std::int64_t{1} << 32) + 2, 1,
       "Subscript #1 of the array ETA has value 4294967298 which is greater than the upper bound of 4"},
      {0, -(std::int64_t{1} << 32) + 1,
       "Subscript #2 of the array ETA has value -4294967295 which is less than the lower bound of 1"},
  };
  for (const auto& c : cases) {
    try {
      a(c.i, c.j) = 1.0;
      ADD_FAILURE() << c.message;
    } catch (const tsu::FatalError& e) {
      EXPECT_EQ(e.number(), 408);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}
#endif

namespace {

// Both forms of allocation of an array of type T with the given bounds, which cannot be had.
template <class T, class... B>
void expectRefused(const char* name, const char* message, B... b) {
  tsu::Array<T, sizeof...(B)> a(name);
  a.allocate(((void)b, Bounds{1, 2})...);  // allocated first: the failure must leave it empty
  EXPECT_EQ(a.tryAllocate(b...), tsu::ERR_ALLOC) << message;
  EXPECT_FALSE(a.allocated()) << message;
  EXPECT_EQ(a.size(), 0) << message;
  try {
    a.allocate(b...);
    ADD_FAILURE() << message;
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), 41);
    EXPECT_STREQ(e.what(), message);
  }
}

}  // namespace

TEST(Array, AllocationThatCannotBeHad) {
  const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // More bytes than an address can count.
  expectRefused<double>("HUGE", "insufficient virtual memory to allocate the array HUGE (0:2000000000, 0:2000000000)",
                        Bounds{0, 2000000000}, Bounds{0, 2000000000});
  // Counts that wrap past 64 bits: 2^64 would wrap to no element at all.
  expectRefused<char>("WRAP", "insufficient virtual memory to allocate the array WRAP (-2147483648:2147483647, "
                              "-2147483648:2147483647)",
                      Bounds{lo, hi}, Bounds{lo, hi});
  expectRefused<double>("ETA", "insufficient virtual memory to allocate the array ETA (0:8, 0:8, 0:2147483000, "
                               "1:2147483000)",
                        Bounds{0, 8}, Bounds{0, 8}, Bounds{0, 2147483000}, Bounds{1, 2147483000});
  // An empty dimension leaves nothing to allocate, however large the others.
  tsu::Array<double, 4> empty("E", Bounds{lo, hi}, Bounds{lo, hi}, Bounds{lo, hi}, Bounds{1, 0});
  EXPECT_TRUE(empty.allocated());
  EXPECT_EQ(empty.size(), 0);
}

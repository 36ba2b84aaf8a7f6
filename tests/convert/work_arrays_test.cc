#include "convert/work_arrays.h"

#include <cstdint>
#include <gtest/gtest.h>

#include "common/failure.h"

namespace i2m {
namespace {

TEST(WorkArrays, LevelsAreContiguousSlabs) {
  WorkArrays w = make_work_arrays(4, 3, 2);
  EXPECT_EQ(w.nxy(), 12u);
  EXPECT_EQ(w.nlev(), 2u);
  EXPECT_EQ(w.level(w.ht(), 2), w.ht() + 12);
  EXPECT_EQ(w.level(w.slp(), 12), w.slp() + 132);
  // Every array is usable over its whole extent without overlapping the next.
  float* ends[][2] = {
      {w.ht(), w.tp()}, {w.tp(), w.uw()}, {w.rh(), w.slp()}, {w.slp(), w.dummy()}, {w.dummy(), w.pr()}};
  EXPECT_GE(ends[0][1] - ends[0][0], 24);
  EXPECT_GE(ends[2][1] - ends[2][0], 24);
  EXPECT_GE(ends[3][1] - ends[3][0], 144);
  EXPECT_GE(ends[4][1] - ends[4][0], 12);
  w.pr()[1] = 850.0f;
  w.ht()[23] = 1.0f;
  EXPECT_EQ(w.pr()[1], 850.0f);
}

TEST(WorkArrays, DimensionBelowOneGivesEmptyArrays) {
  WorkArrays w = make_work_arrays(5, 0, 3);
  EXPECT_EQ(w.nxy(), 0u);
  EXPECT_EQ(w.nlev(), 3u);
  w.pr()[2] = 1.0f;
  WorkArrays none = make_work_arrays(-1, -1, -1);
  EXPECT_EQ(none.nxy(), 0u);
  EXPECT_EQ(none.nlev(), 0u);
}

TEST(WorkArrays, ElementCountOfTwoToThe62IsOverflow) {
  // 2^31 - 1 cubed is past 2^64; 2^21 · 2^21 · 2^20 is exactly 2^62.
  EXPECT_THROW(make_work_arrays(INT32_MAX, INT32_MAX, INT32_MAX), OverflowError);
  EXPECT_THROW(make_work_arrays(1 << 21, 1 << 21, 1 << 20), OverflowError);
  // Just below: each array fits the count but not any memory.
  EXPECT_THROW(make_work_arrays(1 << 21, 1 << 21, (1 << 20) - 1), MemoryError);
}

TEST(WorkArrays, MemoryThatCannotBeHad) {
  try {
    make_work_arrays(1 << 20, 1 << 20, 64);
    FAIL() << "a 2^46-byte allocation succeeded";
  } catch (const MemoryError& e) {
    EXPECT_NE(std::string(e.what()).find(kMemoryMessage), std::string::npos);
  }
}

}  // namespace
}  // namespace i2m

#include "convert/work_arrays.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <utility>

#include "common/failure.h"
#include "format/input_records.h"

namespace i2m {
namespace {

TEST(WorkArrays, EveryArrayIsUsableOverItsWholeExtent) {
  WorkArrays w = make_work_arrays(4, 3, 7);
  EXPECT_EQ(w.nlev(), 7u);
  EXPECT_EQ(w.records(), 50u);
  EXPECT_EQ(w.piece_rows(), 3u);  // the whole grid in one piece
  // Written end to end, no array overwrites another.
  for (std::size_t a = 0; a < static_cast<std::size_t>(Array::count); ++a)
    for (std::size_t k = 0; k < 7; ++k) w[static_cast<Array>(a)][k] = static_cast<float>(100 * a + k);
  for (std::size_t k = 0; k < 7; ++k) w.rh_from()[k] = -1;
  for (std::size_t r = 0; r < w.records(); ++r) {
    w.record_offset()[r] = -2;
    w.record_word()[r] = 3;
  }
  for (Buffer b : {Buffer::kTemperature, Buffer::kHumidity, Buffer::kDerived})
    for (std::size_t n = 0; n < 12; ++n) w.buffer(b)[n] = static_cast<float>(b);
  for (std::size_t a = 0; a < static_cast<std::size_t>(Array::count); ++a)
    for (std::size_t k = 0; k < 7; ++k)
      ASSERT_EQ(w[static_cast<Array>(a)][k], static_cast<float>(100 * a + k));
  EXPECT_EQ(w.rh_from()[6], -1);
  EXPECT_EQ(w.record_offset()[49], -2);
  EXPECT_EQ(w.record_word()[0], 3u);
  EXPECT_EQ(w.buffer(Buffer::kTemperature)[11], 0.0f);
  EXPECT_EQ(w.buffer(Buffer::kDerived)[0], 2.0f);
}

// A field of 2^62 values or more cannot be counted in bytes; one just below
// is counted, and needs no more than a piece of it.
TEST(WorkArrays, ElementCountOfTwoToThe62IsOverflow) {
  EXPECT_THROW(make_work_arrays(INT32_MAX, INT32_MAX, INT32_MAX), OverflowError);
  EXPECT_THROW(make_work_arrays(1 << 21, 1 << 21, 1 << 20), OverflowError);
  EXPECT_THROW(make_work_arrays(1 << 30, 1 << 29, 1), OverflowError);  // the surface stack's 12 fields
  EXPECT_NO_THROW(make_work_arrays(1 << 21, 1 << 21, (1 << 20) - 1));
  EXPECT_NO_THROW(make_work_arrays(-1, INT32_MAX, 2));  // no values at all
}

// About 256 KiB of rows, at least one, at most the grid's and what one read
// takes.
TEST(WorkArrays, PieceRows) {
  const struct {
    int32_t nx, ny;
    std::size_t rows;
  } cases[] = {
      {1200, 1000, 54}, {1200, 20, 20}, {4, 100000, 512}, {65536, 9, 1}, {70001, 2, 1}, {1, 1, 1}, {0, 5, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(piece_rows(c.nx, c.ny), c.rows) << c.nx << " x " << c.ny;
}

// The memory grows with the levels and with a row, never with a whole
// field: 1200 × 1000 × 40 takes well under a megabyte.
TEST(WorkArrays, MemoryOfAPieceAndAFewValuesALevel) {
  EXPECT_LT(make_work_arrays(1200, 1000, 40).bytes(), 1u << 20);
  const std::size_t tall = make_work_arrays(1200, 1000, 4000).bytes();
  EXPECT_LT(tall, (1u << 20) + 4000 * 128);
  EXPECT_GT(make_work_arrays(70001, 1, 1).bytes(), 3u * 4 * 70001);
}

TEST(WorkArrays, DimensionBelowOneGivesEmptyArrays) {
  WorkArrays w = make_work_arrays(5, 0, 3);
  EXPECT_EQ(w.piece_rows(), 0u);
  EXPECT_EQ(w.nlev(), 3u);
  w.pr()[2] = 1.0f;
  WorkArrays none = make_work_arrays(-1, -1, -1);
  EXPECT_EQ(none.piece_rows(), 0u);
  EXPECT_EQ(none.nlev(), 0u);
  EXPECT_EQ(none.records(), static_cast<std::size_t>(input_record_count(0)));
}

// Fields too long for a record are refused by the input reader, which needs
// no piece to do so; the arrays of the levels are still there.
TEST(WorkArrays, FieldsTooLongForARecordGetNoPieces) {
  for (auto [nx, ny] : {std::pair{32768, 16384}, std::pair{536870912, 536870912}}) {
    WorkArrays w = make_work_arrays(nx, ny, 2);
    EXPECT_EQ(w.piece_rows(), 0u) << nx;
    EXPECT_LT(w.bytes(), 4096u) << nx;
  }
  EXPECT_EQ(make_work_arrays(32767, 16384, 2).piece_rows(), 2u);
}

// Under an address-space limit of 1 GiB, what 2^26 levels take (several GiB
// of level arrays and records) cannot be had: the exit status says how the
// child ended.
[[noreturn]] void make_under_limit() {
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
  setrlimit(RLIMIT_AS, &limit);
  try {
    make_work_arrays(1, 1, 1 << 26);
  } catch (const MemoryError& e) {
    std::exit(std::string(e.what()).find(kMemoryMessage) != std::string::npos ? 0 : 2);
  }
  std::exit(1);
}

// The address sanitizer reserves terabytes at start-up, so no such limit can
// be set in its builds.
TEST(WorkArrays, MemoryThatCannotBeHad) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "address sanitizer builds cannot run under an address-space limit";
#endif
  EXPECT_EXIT(make_under_limit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace i2m

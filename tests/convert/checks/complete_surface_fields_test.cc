#include "convert/checks/complete_surface_fields.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/checks/check_missing_data.h"
#include "format/constants.h"

namespace i2m {
namespace {

constexpr const char* kHeader = " going to use nsfcfld=           12\n";

std::vector<uint32_t> bits(const float* v, std::size_t n) {
  std::vector<uint32_t> b(n);
  std::memcpy(b.data(), v, n * sizeof(float));
  return b;
}

std::vector<uint32_t> bits(const std::vector<float>& v) { return bits(v.data(), v.size()); }

// A surface stack without empty cells, as the input reader delivers it:
// soil temperatures near 280 K, soil moisture from 0.1 to 0.5. Slots 7 to
// 10, which the file does not carry, take their neighbours. The stage plans
// from the values at (1, 1); what a slot holds after it is its source's
// values, moisture capped, filled as often as the plan says, as the work
// file's writer makes it.
struct Stack {
  RunConfig cfg;
  WorkArrays wa;
  std::vector<std::vector<float>> slots;  // slot s at s - 1

  Stack(int32_t nx, int32_t ny) : slots(kSlots) {
    cfg.nx = nx;
    cfg.ny = ny;
    cfg.nz = 1;
    wa = make_work_arrays(nx, ny, 1);
    for (int s = 1; s <= kSlots; ++s)
      for (std::size_t p = 0; p < nxy(); ++p)
        slots[s - 1].push_back(s % 2 == 0 && s >= kSoilm1 ? 0.1f + 0.05f * static_cast<float>(s - kSoilm1)
                                                          : 270.0f + static_cast<float>(s + p));
    for (auto [to, from] : {std::pair{kSoilt2, kSoilt1}, std::pair{kSoilm2, kSoilm1},
                            std::pair{kSoilt3, kSoilt4}, std::pair{kSoilm3, kSoilm4}})
      slots[to - 1] = slots[from - 1];
  }
  std::size_t nxy() const { return static_cast<std::size_t>(cfg.nx) * static_cast<std::size_t>(cfg.ny); }
  // Slot s as the file delivers it (s one of the slots the file carries).
  void set(int s, const std::vector<float>& v) {
    slots[s - 1] = v;
    for (auto [to, from] : {std::pair{kSoilt2, kSoilt1}, std::pair{kSoilm2, kSoilm1},
                            std::pair{kSoilt3, kSoilt4}, std::pair{kSoilm3, kSoilm4}})
      if (from == s) slots[to - 1] = v;
  }
  std::string run() {
    for (int s = 1; s <= kSlots; ++s) {
      wa.slot11()[s - 1] = slots[s - 1][0];
      wa.slot_source()[s - 1] = {s, 0};
    }
    for (auto [to, from] : {std::pair{kSoilt2, kSoilt1}, std::pair{kSoilm2, kSoilm1},
                            std::pair{kSoilt3, kSoilt4}, std::pair{kSoilm3, kSoilm4}})
      wa.slot_source()[to - 1].slot = from;
    std::ostringstream out;
    complete_surface_fields(cfg, wa, out);
    return out.str();
  }
  std::vector<float> slot(int s) const {
    const SlotSource& src = wa.slot_source()[s - 1];
    std::vector<float> v = slots[src.slot - 1];
    if (is_moisture(src.slot)) cap_moisture(v.data(), v.size());
    for (int n = 0; n < src.fills; ++n)
      fill_rows(v.data(), static_cast<std::size_t>(cfg.nx), static_cast<std::size_t>(cfg.ny));
    return v;
  }
  std::vector<uint32_t> slot_bits(int s) const { return bits(slot(s)); }
};

TEST(CompleteSurfaceFields, CompleteStackOnlyWritesTheHeader) {
  Stack st(3, 2);
  const auto before = st.slots;
  EXPECT_EQ(st.run(), kHeader);
  for (int s = 1; s <= kSlots; ++s) EXPECT_EQ(st.slot_bits(s), bits(before[s - 1])) << s;
}

TEST(CompleteSurfaceFields, MoistureAboveCapBecomesLowerValue) {
  const float nan = std::nanf("");
  const std::vector<float> in = {0.75f, 0.6f, std::nextafter(0.6f, 1.0f), 1.0e30f, nan,
                                 -5.0f, 0.3f, std::nextafter(0.6f, 0.0f)};
  const std::vector<float> out = {0.3f, 0.6f, 0.3f, 0.3f, nan, -5.0f, 0.3f, std::nextafter(0.6f, 0.0f)};
  Stack st(4, 2);
  for (int s : {kSoilm1, kSoilm4}) st.set(s, in);
  // Neither soil temperature nor slots 1 to 4 are capped or filled, whatever
  // they hold.
  st.set(kSoilt1, in);
  const std::vector<float> surface = {kMissing, 0.0f, 0.75f, 0.0f, 5.0f, -0.0f, 0.0f, 0.0f};
  for (int s = kLsm; s <= kTopo; ++s) st.set(s, surface);

  EXPECT_EQ(st.run(), kHeader);
  for (int s : {kSoilm1, kSoilm2, kSoilm3, kSoilm4}) EXPECT_EQ(st.slot_bits(s), bits(out)) << s;
  EXPECT_EQ(st.slot_bits(kSoilt2), bits(in));
  for (int s = kLsm; s <= kTopo; ++s) EXPECT_EQ(st.slot_bits(s), bits(surface)) << s;
  EXPECT_EQ(st.wa.slot_source()[kSoilt1 - 1].fills, 1);
  EXPECT_EQ(st.wa.slot_source()[kTopo - 1].fills, 0);
}

// A flagged field of the file flags both slots that take it.
TEST(CompleteSurfaceFields, FlaggedSlotIsReportedAndDeepLayersReplaced) {
  struct Case {
    int flagged;          // the slot of the file's field
    const char* console;  // after the header
    bool replaced;        // the deep layers become copies of the second
  };
  const Case cases[] = {
      {kSoilt1, " SURFACE DATA MISSING...            5\n SURFACE DATA MISSING...            7\n", false},
      {kSoilm1, " SURFACE DATA MISSING...            6\n SURFACE DATA MISSING...            8\n", false},
      {kSoilt4,
       " SURFACE DATA MISSING...            9\n filling soil temp data...\n"
       " SURFACE DATA MISSING...           11\n filling soil temp data...\n",
       true},
      {kSoilm4,
       " SURFACE DATA MISSING...           10\n filling soil moisture data...\n"
       " SURFACE DATA MISSING...           12\n filling soil moisture data...\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flagged);
    Stack st(3, 2);
    // The second layers are themselves capped and row-filled before they
    // are copied.
    st.set(kSoilt1, {281.0f, 0.0f, 283.0f, 284.0f, 285.0f, 286.0f});
    st.set(kSoilm1, {0.75f, 0.2f, 0.0f, 0.4f, 0.0f, 0.0f});
    // A flag is an ordinary non-empty value to the row fill.
    const std::vector<float> flagged = {kMissing, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f};
    st.set(c.flagged, flagged);
    std::vector<float> kept_soilt2 = {281.0f, 283.0f, 283.0f, 284.0f, 285.0f, 286.0f};
    std::vector<float> kept_soilm2 = {0.3f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f};
    const std::vector<float> filled_flag = {kMissing, kMissing, kMissing, 0.4f, 0.4f, 0.4f};
    if (c.flagged == kSoilt1) kept_soilt2 = filled_flag;
    if (c.flagged == kSoilm1) kept_soilm2 = filled_flag;

    EXPECT_EQ(st.run(), std::string(kHeader) + c.console);
    EXPECT_EQ(st.slot_bits(kSoilt2), bits(kept_soilt2));
    EXPECT_EQ(st.slot_bits(kSoilm2), bits(kept_soilm2));
    if (!c.replaced) {
      EXPECT_EQ(st.slot_bits(c.flagged), bits(filled_flag));
      continue;
    }
    const int second = c.flagged == kSoilt4 ? kSoilt2 : kSoilm2;
    for (int s : {c.flagged - 2, c.flagged}) {
      EXPECT_EQ(st.slot_bits(s), st.slot_bits(second)) << s;
      EXPECT_EQ(st.wa.slot_source()[s - 1].fills, 2) << s;  // the second layer's fill, then its own
    }
  }
}

TEST(CompleteSurfaceFields, FlagAwayFromFirstCellIsNotMissing) {
  Stack st(3, 2);
  std::vector<float> t4 = st.slots[kSoilt4 - 1], m4 = st.slots[kSoilm4 - 1];
  t4[1] = kMissing;
  m4[3] = kMissing;
  st.set(kSoilt4, t4);
  st.set(kSoilm4, m4);
  EXPECT_EQ(st.run(), kHeader);
  EXPECT_EQ(st.slot(kSoilt3)[1], kMissing);
  EXPECT_EQ(st.slot(kSoilt3)[0], 270.0f + static_cast<float>(kSoilt4));
  EXPECT_EQ(st.slot(kSoilm4)[3], kMissing);
}

TEST(CompleteSurfaceFields, RowFillFillsEmptyCellsFromTheirNeighbours) {
  struct Case {
    const char* what;
    std::vector<float> in;
    std::vector<float> out;
  };
  const float nan = std::nanf("");
  std::vector<float> leading_in(20, 0.0f), leading_out(5, 0.0f);
  leading_in.push_back(4.0f);
  leading_out.resize(21, 4.0f);
  std::vector<float> negzero_in(16, -0.0f), negzero_out{-0.0f};
  negzero_in.push_back(2.0f);
  negzero_out.resize(17, 2.0f);
  const Case cases[] = {
      {"runs inside and at the ends", {0, 0, 5, 0, 0, 7, 0}, {5, 5, 5, 5, 7, 7, 7}},
      {"single cell takes its right neighbour", {3, 0, 9}, {3, 9, 9}},
      {"last cell takes its left neighbour", {3, 9, 0}, {3, 9, 9}},
      {"leading run fills 15 cells", leading_in, leading_out},
      {"negative zero is empty and keeps its sign", negzero_in, negzero_out},
      {"negative zero between values", {-0.0f, 5, -0.0f, 6}, {5, 5, 6, 6}},
      {"not a number is a value", {0, nan, 0}, {nan, nan, nan}},
      {"flag is a value", {0, kMissing, 0}, {kMissing, kMissing, kMissing}},
      {"empty row stays empty", {0, -0.0f, 0}, {0, -0.0f, 0}},
  };
  for (const Case& c : cases) {
    Stack st(static_cast<int32_t>(c.in.size()), 1);
    st.set(kSoilt1, c.in);
    st.run();
    EXPECT_EQ(st.slot_bits(kSoilt1), bits(c.out)) << c.what;
  }
}

TEST(CompleteSurfaceFields, RowsNeverExchangeValues) {
  Stack st(3, 4);
  st.set(kSoilt1, {0, 0, 0, 0, 0, 6, 0, 0, 0, 8, 0, 0});
  st.set(kSoilm4, {0.2f, 0, 0, 0, 0, 0, 0, 0, 0.3f, 0, 0, 0});
  st.run();
  EXPECT_EQ(st.slot_bits(kSoilt1), bits({0, 0, 0, 6, 6, 6, 0, 0, 0, 8, 8, 8}));
  EXPECT_EQ(st.slot_bits(kSoilm3), bits({0.2f, 0.2f, 0.2f, 0, 0, 0, 0.3f, 0.3f, 0.3f, 0, 0, 0}));
}

TEST(CompleteSurfaceFields, SingleColumnGridIsNotFilled) {
  Stack st(1, 4);
  const std::vector<float> column = {0.0f, 0.5f, -0.0f, 0.0f};
  for (int s = kSoilt1; s <= kSoilm4; ++s) st.set(s, column);
  EXPECT_EQ(st.run(), kHeader);
  for (int s = kSoilt1; s <= kSoilm4; ++s) EXPECT_EQ(st.slot_bits(s), bits(column)) << s;
}

// The row fill as stated: 15 sweeps, each a pass from the right over all rows
// and then a pass from the left over all rows.
void reference_fill(std::vector<float>& v, std::size_t nx, std::size_t ny) {
  for (int sweep = 0; sweep < 15; ++sweep) {
    for (std::size_t j = 0; j < ny; ++j)
      for (std::size_t i = 0; i + 1 < nx; ++i)
        if (v[j * nx + i] == 0.0f && v[j * nx + i + 1] != 0.0f) v[j * nx + i] = v[j * nx + i + 1];
    for (std::size_t j = 0; j < ny; ++j)
      for (std::size_t i = 1; i < nx; ++i)
        if (v[j * nx + i] == 0.0f && v[j * nx + i - 1] != 0.0f) v[j * nx + i] = v[j * nx + i - 1];
  }
}

TEST(CompleteSurfaceFields, RowFillMatchesFifteenSweepsOnRandomRows) {
  constexpr std::size_t nx = 48, ny = 64;
  std::mt19937 gen(20261218);
  std::uniform_int_distribution<int> pick(0, 99);
  const float values[] = {1.0f, 2.0f, -3.0f, kMissing, std::nanf("")};
  std::vector<float> field(nx * ny);
  for (std::size_t j = 0; j < ny; ++j) {
    // Row j starts with at least j % (nx + 1) empty cells, so that leading
    // runs of every length up to the whole row occur; the rest is mostly empty.
    for (std::size_t i = 0; i < nx; ++i) {
      const int r = pick(gen);
      const bool empty = i < j % (nx + 1) || r < 60;
      field[j * nx + i] = empty ? (r % 2 == 0 ? 0.0f : -0.0f) : values[r % 5];
    }
  }
  Stack st(nx, ny);
  st.set(kSoilt1, field);
  st.run();
  reference_fill(field, nx, ny);
  EXPECT_EQ(st.slot_bits(kSoilt1), bits(field));
}

}  // namespace
}  // namespace i2m

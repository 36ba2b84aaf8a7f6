#include "inspect/input/grid_point.h"

#include <gtest/gtest.h>

namespace i2m::inspect {
namespace {

// nx x ny points from (lat1, lon1) by (dlat, dlon), all millidegrees.
GridInfo grid(int32_t nx, int32_t ny, int32_t lat1, int32_t lon1, int32_t dlat, int32_t dlon) {
  GridInfo g;
  g.kgds[2] = nx, g.kgds[3] = ny, g.kgds[4] = lat1, g.kgds[5] = lon1;
  g.kgds[7] = lat1 + (ny - 1) * dlat, g.kgds[8] = lon1 + (nx - 1) * dlon;
  g.kgds[9] = dlon, g.kgds[10] = dlat;
  return g;
}

TEST(GridPoint, CoordinatesRunSouthToNorthAndWestToEast) {
  const GridInfo g = grid(4, 3, 10000, -20000, 1000, 1000);
  EXPECT_DOUBLE_EQ(latitude(g, 1), 10.0);
  EXPECT_DOUBLE_EQ(latitude(g, 3), 12.0);
  EXPECT_DOUBLE_EQ(longitude(g, 1), -20.0);
  EXPECT_DOUBLE_EQ(longitude(g, 4), -17.0);
  // A step across the date line keeps growing eastward.
  EXPECT_DOUBLE_EQ(longitude(grid(3, 1, 0, 179500, 500, 500), 3), 180.5);
}

TEST(GridPoint, NearestPointWithinHalfAStep) {
  const GridInfo g = grid(4, 3, 10000, -20000, 1000, 1000);
  const GridInfo ring = grid(360, 2, 0, 0, 1000, 1000);  // all the way round
  const struct {
    const GridInfo& g;
    double lat, lon;
    int32_t i, j;  // 0: outside
  } cases[] = {
      {g, 10.0, -20.0, 1, 1},    {g, 12.0, -17.0, 4, 3},     {g, 11.4, -18.6, 2, 2},
      {g, 11.5, -18.5, 3, 3},  // halves go north and east
      {g, 9.5, -20.5, 1, 1},     {g, 9.49, -20.0, 0, 0},     {g, 12.5, -17.0, 0, 0},
      {g, 10.0, -16.51, 4, 1},   {g, 10.0, -16.5, 0, 0},     {g, 10.0, 340.0, 1, 1},
      {g, 10.0, -379.0, 2, 1},   {g, 10.0, 160.0, 0, 0},     {ring, 0.0, 359.6, 1, 1},
      {ring, 0.0, -0.6, 360, 1}, {ring, 1.0, 359.4, 360, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    auto p = nearest_point(c.g, c.lat, c.lon);
    if (c.i == 0) {
      EXPECT_FALSE(p);
    } else {
      ASSERT_TRUE(p);
      EXPECT_EQ(p->i, c.i);
      EXPECT_EQ(p->j, c.j);
    }
  }
}

TEST(GridPoint, LastPointIsCrossCheckedAgainstTheSteps) {
  GridInfo g = grid(4, 3, 10000, -20000, 1000, 1000);
  EXPECT_TRUE(corner_mismatches(g).empty());
  g.kgds[8] = 343000;  // the same meridian as -17000
  EXPECT_TRUE(corner_mismatches(g).empty());
  g.kgds[7] = 8000, g.kgds[8] = -16000;
  const auto m = corner_mismatches(g);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, "kgds(7) = 8000 is not kgds(4) + (ny - 1) * kgds(10) = 12000");
  EXPECT_EQ(m[0].off, 4000);
  EXPECT_EQ(m[0].step, 1000);
  EXPECT_EQ(m[1].text, "kgds(8) = -16000 is not kgds(5) + (nx - 1) * kgds(9) = -17000 (modulo 360 degrees)");
  EXPECT_EQ(m[1].off, 1000);
  // The shorter way round the circle.
  g.kgds[8] = -18000 + 360000;
  EXPECT_EQ(corner_mismatches(g).at(1).off, 1000);
}

}  // namespace
}  // namespace i2m::inspect

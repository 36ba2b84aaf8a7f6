#include "grib2input/read/window.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "grib2input/errors.h"

namespace i2m::grib {
namespace {

constexpr int64_t M = kMicro;

// A value that tells its grid point apart: latitude and longitude (0 to 360)
// of the point, in degrees.
float mark(double lat, double lon) {
  double l = std::fmod(std::fmod(lon, 360.0) + 360.0, 360.0);
  return static_cast<float>(lat * 1000.0 + l);
}

// A source field of g whose every point holds mark() of its position.
std::vector<double> field_of(const LatLonGrid& g) {
  std::vector<double> v;
  for (int64_t r = 0; r < g.nj; ++r)
    for (int64_t c = 0; c < g.ni; ++c) {
      double lat = (g.lat_first + (g.lat_last - g.lat_first) * r / (g.nj - 1)) / 1e6;
      double step = 360.0 / static_cast<double>(g.ni);  // global grids only
      double lon = g.lon_first / 1e6 + (g.i_negative ? -step : step) * static_cast<double>(c);
      v.push_back(mark(lat, lon));
    }
  return v;
}

std::vector<float> cut_field(const LatLonGrid& g, const Cut& c) {
  std::vector<double> src = field_of(g);
  std::vector<float> out(c.nx() * c.ny());
  apply_cut(c, g.ni, src.data(), out.data(), [](double x) { return static_cast<float>(x); });
  return out;
}

// The field a window must give: rows north to south, columns west to east
// from the window's first column, on a grid of `step` degrees.
std::vector<float> expected(double north, double west, std::size_t nx, std::size_t ny, double step) {
  std::vector<float> v;
  for (std::size_t m = 0; m < ny; ++m)
    for (std::size_t n = 0; n < nx; ++n)
      v.push_back(mark(north - step * static_cast<double>(m), west + step * static_cast<double>(n)));
  return v;
}

// GFS's 2.5 degree grid: rows from 90 N to 90 S, columns from 0 E eastward.
const LatLonGrid kGfs{144, 73, 90 * M, -90 * M, 0, 357500000, false};

struct WindowCase {
  std::string name;
  LatLonGrid grid;
  Window window;
  double south, north, west, east;  // corner points expected, degrees
  std::size_t nx, ny;
};

void PrintTo(const WindowCase& w, std::ostream* os) { *os << w.name; }

class WindowCut : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowCut, TakesThePointsInsideRowsNorthToSouth) {
  const WindowCase& w = GetParam();
  Cut c = cut_window(w.grid, w.window);
  EXPECT_EQ(c.nx(), w.nx);
  EXPECT_EQ(c.ny(), w.ny);
  EXPECT_EQ(c.lat_south, std::llround(w.south * M));
  EXPECT_EQ(c.lat_north, std::llround(w.north * M));
  EXPECT_EQ(c.lon_west, std::llround(w.west * M));
  EXPECT_EQ(c.lon_east, std::llround(w.east * M));
  EXPECT_EQ(c.dlat, 2500000);
  EXPECT_EQ(c.dlon, 2500000);
  EXPECT_EQ(cut_field(w.grid, c), expected(w.north, w.west, w.nx, w.ny, 2.5));
}

const LatLonGrid kSouthFirst{144, 73, -90 * M, 90 * M, 0, 357500000, false};
const LatLonGrid kFromDateLine{144, 73, 90 * M, -90 * M, -180 * M, 177500000, false};
const LatLonGrid kWestward{144, 73, 90 * M, -90 * M, 357500000, 0, true};

INSTANTIATE_TEST_SUITE_P(
    Grids, WindowCut,
    ::testing::Values(
        WindowCase{"NorthFirstAcrossZero", kGfs, {20, 60, -30, 40}, 20, 60, -30, 40, 29, 17},
        WindowCase{"SouthFirstAcrossZero", kSouthFirst, {20, 60, -30, 40}, 20, 60, -30, 40, 29, 17},
        WindowCase{"EdgesBetweenPointsSnapInward", kGfs, {21, 59, -29, 39}, 22.5, 57.5, -27.5, 37.5, 27, 15},
        WindowCase{"AcrossDateLineEastBelowWest", kGfs, {-10, 10, 170, -170}, -10, 10, 170, 190, 9, 9},
        WindowCase{"AcrossDateLineEastAbove180", kGfs, {-10, 10, 170, 190}, -10, 10, 170, 190, 9, 9},
        WindowCase{"DateLineGridAcross180", kFromDateLine, {-10, 10, 170, -170}, -10, 10, 170, 190, 9, 9},
        WindowCase{"DateLineGridAcrossZero", kFromDateLine, {-10, 10, -10, 10}, -10, 10, -10, 10, 9, 9},
        WindowCase{"WestwardColumns", kWestward, {-10, 10, -10, 10}, -10, 10, -10, 10, 9, 9},
        WindowCase{"SouthFirstAcross180", kSouthFirst, {-90, -80, 175, -175}, -90, -80, 175, 185, 5, 5},
        WindowCase{"WholeCircle", kGfs, {0, 0, -180, 180}, 0, 0, -180, 177.5, 144, 1}),
    [](const auto& info) { return info.param.name; });

TEST(WindowCut, WithoutWindowTakesTheWholeGrid) {
  Cut c = cut_window(kGfs, std::nullopt);
  EXPECT_EQ(c.nx(), 144u);
  EXPECT_EQ(c.ny(), 73u);
  EXPECT_EQ(c.lat_north, 90 * M);
  EXPECT_EQ(c.lat_south, -90 * M);
  EXPECT_EQ(c.lon_west, 0);
  EXPECT_EQ(c.lon_east, 357500000);
  EXPECT_EQ(cut_field(kGfs, c), expected(90, 0, 144, 73, 2.5));
}

TEST(WindowCut, RegionalGridKeepsItsIncrementExact) {
  // 0.25 degrees over 30 W to 60 E and 0 to 70 N, rows north to south.
  LatLonGrid g{361, 281, 70 * M, 0, -30 * M, 60 * M, false};
  Cut c = cut_window(g, Window{35.1, 35.6, -0.3, 0.3});
  EXPECT_EQ(c.dlon, 250000);
  EXPECT_EQ(c.dlat, 250000);
  EXPECT_EQ(c.lat_south, 35250000);
  EXPECT_EQ(c.lat_north, 35500000);
  EXPECT_EQ(c.lon_west, -250000);
  EXPECT_EQ(c.lon_east, 250000);
  EXPECT_EQ(c.rows, (std::vector<int64_t>{138, 139}));
  EXPECT_EQ(c.cols, (std::vector<int64_t>{119, 120, 121}));
}

TEST(WindowCut, RefusesWindowsThatDoNotFit) {
  LatLonGrid regional{181, 141, 70 * M, 0, -30 * M, 60 * M, false};  // 0.5 degrees
  struct Bad {
    LatLonGrid g;
    Window w;
    const char* says;
  };
  for (const Bad& b : std::vector<Bad>{
           {regional, {10, 20, -40, 0}, "reaches outside the grid's longitudes"},
           {regional, {10, 20, 50, 70}, "reaches outside the grid's longitudes"},
           {regional, {10, 20, 170, -170}, "reaches outside the grid's longitudes"},
           {regional, {-10, 20, 0, 10}, "reaches outside the grid's latitudes"},
           {regional, {60, 80, 0, 10}, "reaches outside the grid's latitudes"},
           {kGfs, {21, 22, 0, 10}, "holds no grid row"},
           {kGfs, {20, 30, 1, 2}, "holds no grid column"},
           {kGfs, {20, 30, 0, 400}, "wider than the full circle"},
           {kGfs, {30, 20, 0, 10}, "lies north of"},
       }) {
    try {
      cut_window(b.g, b.w);
      ADD_FAILURE() << "no error for window " << b.w.south << "," << b.w.north << "," << b.w.west << ","
                    << b.w.east;
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace i2m::grib

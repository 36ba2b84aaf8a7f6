#include "grib2input/e2e/e2e_support.h"

#include <bit>
#include <cstdio>
#include <eccodes.h>
#include <filesystem>
#include <map>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace i2m::grib::testing {

RunResult run(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
              const std::string& stdin_path) {
  namespace fs = std::filesystem;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  const std::string input = stdin_path == "/dev/null" ? std::string() : i2m::testing::read_file(stdin_path);
  RunResult child = i2m::testing::run_binary(program, input, args);
  fs::current_path(cwd);
  return child;
}

std::optional<std::string> sample(const std::string& name) {
  std::string p = std::string(I2M_GRIB_SAMPLES) + "/" + name;
  if (!std::filesystem::exists(p)) return std::nullopt;
  return p;
}

namespace {

// Every message of a file, read once per test program: the tests look up
// dozens of fields in the same few files.
struct Cache {
  std::map<std::string, std::vector<codes_handle*>> files;
  ~Cache() {
    for (auto& [path, handles] : files)
      for (codes_handle* h : handles) codes_handle_delete(h);
  }
};

const std::vector<codes_handle*>& messages_of(const std::string& path) {
  static Cache cache;
  auto [it, fresh] = cache.files.try_emplace(path);
  if (!fresh) return it->second;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ADD_FAILURE() << "cannot open " << path;
    return it->second;
  }
  codes_grib_multi_support_on(nullptr);
  int err = 0;
  while (codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err))
    it->second.push_back(h);
  codes_grib_multi_support_reset_file(nullptr, f);
  std::fclose(f);
  return it->second;
}

}  // namespace

GribField read_grib(const std::string& path, const Select& select) {
  GribField out;
  int found = 0;
  for (codes_handle* h : messages_of(path)) {
    bool match = true;
    for (const auto& [key, want] : select) {
      char buf[256];
      std::size_t len = sizeof buf;
      match = match && codes_get_string(h, key.c_str(), buf, &len) == CODES_SUCCESS && want == buf;
    }
    if (!match) continue;
    ++found;
    codes_set_double(h, "missingValue", kBitmapMissing);
    std::size_t n = 0;
    codes_get_size(h, "values", &n);
    out.values.resize(n);
    codes_get_double_array(h, "values", out.values.data(), &n);
    codes_get_long(h, "Ni", &out.ni);
    codes_get_long(h, "Nj", &out.nj);
  }
  std::string what;
  for (const auto& [key, want] : select) what += key + "=" + want + " ";
  EXPECT_EQ(found, 1) << what << "in " << path;
  return out;
}

void set_grid(codes_handle* h, const GridKeys& g) {
  ASSERT_EQ(codes_set_long(h, "Ni", g.ni), 0);
  ASSERT_EQ(codes_set_long(h, "Nj", g.nj), 0);
  ASSERT_EQ(codes_set_long(h, "jScansPositively", g.lat_first < g.lat_last ? 1 : 0), 0);
  ASSERT_EQ(codes_set_double(h, "latitudeOfFirstGridPointInDegrees", g.lat_first), 0);
  ASSERT_EQ(codes_set_double(h, "latitudeOfLastGridPointInDegrees", g.lat_last), 0);
  ASSERT_EQ(codes_set_double(h, "longitudeOfFirstGridPointInDegrees", g.lon_first), 0);
  ASSERT_EQ(codes_set_double(h, "longitudeOfLastGridPointInDegrees", g.lon_last), 0);
  ASSERT_EQ(codes_set_double(h, "iDirectionIncrementInDegrees", g.step), 0);
  ASSERT_EQ(codes_set_double(h, "jDirectionIncrementInDegrees", g.step), 0);
}

FieldFile::FieldFile(const std::string& path, std::size_t nx, std::size_t ny)
    : bytes_(i2m::testing::read_file(path)), nx_(nx), ny_(ny) {
  std::size_t rec = 4 * nx * ny + 8;
  EXPECT_EQ(bytes_.size() % rec, 0u) << path;
  records_ = bytes_.size() / rec;
}

float FieldFile::at(std::size_t r, std::size_t m, std::size_t n) const {
  std::size_t off = r * (4 * nx_ * ny_ + 8) + 4 + 4 * (m * nx_ + n);
  uint32_t w = 0;
  for (std::size_t b = 0; b < 4; ++b) w = w << 8 | static_cast<unsigned char>(bytes_.at(off + b));
  return std::bit_cast<float>(w);
}

::testing::AssertionResult same_bits(float got, float want) {
  if (std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want)) return ::testing::AssertionSuccess();
  char buf[128];
  std::snprintf(buf, sizeof buf, "got %.9g (0x%08x), want %.9g (0x%08x)", static_cast<double>(got),
                std::bit_cast<uint32_t>(got), static_cast<double>(want), std::bit_cast<uint32_t>(want));
  return ::testing::AssertionFailure() << buf;
}

}  // namespace i2m::grib::testing

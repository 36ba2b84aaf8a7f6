// Writes the family of cases on which two builds of the converter are
// compared (compare_builds.py): one folder per case with the control file,
// the date file, the input field file and stdin.txt, the standard input of
// its run, each small and each showing one thing: every data stop, every
// case of the humidity patch, flags and not-a-numbers at grid point (1, 1)
// and elsewhere, the completion of the soil, damaged files, faults of the
// control file, the date file and standard input, earlier outputs.
//   make_compare_cases DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/fdio.h"
#include "format/chain_names.h"
#include "format/constants.h"
#include "format/control_file.h"
#include "format/input_writer.h"
#include "helper_cli/helper_cli.h"
#include "samplecase/sample_case.h"

namespace {

namespace fs = std::filesystem;
using i2m::SampleCase;

constexpr const char* kUsage =
    "usage: make_compare_cases DIR\n"
    "Writes into DIR (created) one folder per case of the family on which two builds of\n"
    "Input2ModelData are compared: the case's files and stdin.txt, its standard input.\n";

constexpr float kFlag = i2m::kUpstreamFlag;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void put(const std::string& path, const std::string& bytes) {
  i2m::UniqueFd fd = i2m::open_for_writing(path);
  i2m::write_all(fd.get(), bytes.data(), bytes.size(), path);
  i2m::close_checked(fd, path);
}

std::string be32(uint32_t v) {
  unsigned char b[4];
  i2m::store_be32(b, v);
  return {reinterpret_cast<const char*>(b), 4};
}

class Family {
 public:
  explicit Family(std::string root) : root_(std::move(root)) { fs::create_directories(root_); }

  // A case made from a sample case, changed by `spoil` before it is written.
  void add(const std::string& name, SampleCase c, const std::function<void(SampleCase&)>& spoil = {}) {
    if (spoil) spoil(c);
    i2m::write_case(c, dir(name), "anl.bin");
  }

  // A case whose files are then changed in its folder by `after`, run with
  // the folder as the working directory.
  void add_then(const std::string& name, const SampleCase& c, const std::function<void()>& after) {
    add(name, c);
    const fs::path here = fs::current_path();
    fs::current_path(dir(name));
    after();
    fs::current_path(here);
  }

 private:
  std::string dir(const std::string& name) const { return root_ + "/" + name; }
  std::string root_;
};

// The value at point (i, j) of level k (from 1) of a field of the case.
float& at(SampleCase& c, std::vector<float>& f, int i, int j, int k = 1) {
  return f[static_cast<std::size_t>(((k - 1) * c.ny + (j - 1)) * c.nx + (i - 1))];
}

// The sample case with every soil cell present: nothing to fill.
SampleCase clean(int32_t nx, int32_t ny, int32_t nz) {
  SampleCase c = i2m::make_sample_case(nx, ny, nz);
  for (std::vector<float>* soil : {&c.soilt12, &c.soilt34, &c.soilm12, &c.soilm34})
    for (float& v : *soil)
      if (v == 0.0f) v = 0.25f;
  return c;
}

void sizes(Family& f) {
  const int32_t grids[][3] = {{4, 3, 0},    {4, 3, 1},     {4, 3, 2},    {5, 4, 4},     {5, 4, 5},
                              {5, 4, 6},    {7, 5, 12},    {1, 1, 3},    {1, 4, 2},     {6, 1, 2},
                              {36, 28, 16}, {300, 250, 3}, {3, 1100, 1}, {70001, 2, 1}, {13, 17, 30}};
  for (const auto& g : grids) {
    const std::string size = std::to_string(g[0]) + "x" + std::to_string(g[1]) + "x" + std::to_string(g[2]);
    f.add("sample_" + size, i2m::make_sample_case(g[0], g[1], g[2]));
    f.add("clean_" + size, clean(g[0], g[1], g[2]));
  }
}

void data_stops(Family& f) {
  const SampleCase c = clean(4, 3, 8);  // q on levels 1 to 3
  const struct {
    const char* name;
    std::vector<float> SampleCase::*field;
    int level;
  } stops[] = {
      {"ht_1", &SampleCase::ht, 1}, {"ht_4", &SampleCase::ht, 4}, {"ht_8", &SampleCase::ht, 8},
      {"tp_1", &SampleCase::tp, 1}, {"tp_8", &SampleCase::tp, 8}, {"uw_2", &SampleCase::uw, 2},
      {"uw_8", &SampleCase::uw, 8}, {"vw_1", &SampleCase::vw, 1}, {"vw_5", &SampleCase::vw, 5},
      {"q_1", &SampleCase::q, 1},   {"q_3", &SampleCase::q, 3},
  };
  for (const auto& s : stops) {
    f.add(std::string("stop_") + s.name, c, [&](SampleCase& x) { at(x, x.*s.field, 1, 1, s.level) = kFlag; });
    // The system's own missing value in the file stops as well.
    f.add(std::string("stop_literal_") + s.name, c,
          [&](SampleCase& x) { at(x, x.*s.field, 1, 1, s.level) = i2m::kMissing; });
  }
  // The first test that holds decides; levels are taken from the bottom up.
  f.add("stop_tp_then_ht", c, [](SampleCase& x) {
    at(x, x.tp, 1, 1, 2) = kFlag;
    at(x, x.ht, 1, 1, 2) = kFlag;
    at(x, x.ht, 1, 1, 3) = kFlag;
  });
  f.add("stop_uw_vw_q", c, [](SampleCase& x) {
    at(x, x.uw, 1, 1, 2) = kFlag;
    at(x, x.vw, 1, 1, 2) = kFlag;
    at(x, x.q, 1, 1, 2) = kFlag;
  });
  // Flags and not-a-numbers anywhere but (1, 1), and a not-a-number there,
  // never stop.
  f.add("nostop_elsewhere", c, [](SampleCase& x) {
    for (auto* v : {&x.ht, &x.tp, &x.uw, &x.vw, &x.rh, &x.q}) {
      at(x, *v, 2, 1, 1) = kFlag;
      at(x, *v, 4, 3, 2) = kNaN;
    }
  });
  f.add("nostop_nan_at_first_point", c, [](SampleCase& x) {
    for (auto* v : {&x.ht, &x.tp, &x.uw, &x.vw, &x.rh, &x.q}) at(x, *v, 1, 1, 1) = kNaN;
  });
  // The q of the top five levels is not in the file; a flag above nz - 5
  // would be another record's.
  f.add("q_top_of_file", c, [](SampleCase& x) { at(x, x.q, 1, 1, 3) = -1.0f; });
}

void humidity_patch(Family& f) {
  const std::vector<std::vector<int>> flagged = {{1},
                                                 {1, 2},
                                                 {8},
                                                 {7, 8},
                                                 {1, 8},
                                                 {1, 2, 7, 8},
                                                 {3},
                                                 {1, 4},
                                                 {4, 8},
                                                 {1, 2, 3, 4, 5, 6, 7, 8},
                                                 {1, 2, 3, 4, 5, 6, 7},
                                                 {2, 3, 4, 5, 6, 7, 8},
                                                 {2, 3, 4, 5, 6, 7}};
  for (const std::vector<int>& levels : flagged) {
    std::string name = "patch";
    for (int k : levels) {
      name += '_';  // appended: g++ 12 misreports a prepended literal here
      name += std::to_string(k);
    }
    f.add(name, clean(4, 3, 8), [&](SampleCase& x) {
      for (int k : levels) at(x, x.rh, 1, 1, k) = kFlag;
    });
  }
  f.add("patch_nz1", clean(4, 3, 1), [](SampleCase& x) { at(x, x.rh, 1, 1, 1) = kFlag; });
  f.add("patch_nz2_top", clean(4, 3, 2), [](SampleCase& x) { at(x, x.rh, 1, 1, 2) = kFlag; });
  f.add("patch_nz2_bottom", clean(4, 3, 2), [](SampleCase& x) { at(x, x.rh, 1, 1, 1) = kFlag; });
  // The patched level's other checks are skipped; a later level's are not.
  f.add("patch_skips_level", clean(4, 3, 8), [](SampleCase& x) {
    at(x, x.rh, 1, 1, 1) = kFlag;
    at(x, x.uw, 1, 1, 1) = kFlag;
    at(x, x.q, 1, 1, 1) = kFlag;
  });
  f.add("patch_then_stop", clean(4, 3, 8), [](SampleCase& x) {
    at(x, x.rh, 1, 1, 1) = kFlag;
    at(x, x.uw, 1, 1, 2) = kFlag;
  });
  // The whole level is copied, flags and not-a-numbers of the source too.
  f.add("patch_copies_whole_level", clean(5, 4, 8), [](SampleCase& x) {
    at(x, x.rh, 1, 1, 8) = kFlag;
    at(x, x.rh, 3, 2, 8) = 0.5f;
    at(x, x.rh, 2, 2, 7) = kFlag;
    at(x, x.rh, 4, 4, 7) = kNaN;
    at(x, x.rh, 1, 1, 1) = kFlag;
    at(x, x.rh, 5, 4, 2) = kNaN;
  });
  f.add("patch_odd_pressures", clean(4, 3, 3), [](SampleCase& x) {
    x.levels = {1000.4f, 912.5f, 0.49999997f};
    at(x, x.rh, 1, 1, 1) = kFlag;
    at(x, x.rh, 1, 1, 3) = kFlag;
  });
}

void values(Family& f) {
  const SampleCase c = i2m::make_sample_case(6, 5, 7);
  f.add("values_near_flag", c, [](SampleCase& x) {
    for (auto* v : {&x.ht, &x.tp, &x.uw, &x.vw, &x.rh, &x.topo, &x.psfc, &x.mslp, &x.soilt12, &x.soilm34}) {
      (*v)[3] = std::nextafter(kFlag, INFINITY);
      (*v)[4] = std::nextafter(kFlag, 0.0f);
      (*v)[5] = kFlag;
    }
  });
  f.add("values_humidity_edges", c, [](SampleCase& x) {
    const std::size_t n = x.tp.size();
    for (std::size_t p = 1; p < n; ++p) {
      switch (p % 9) {
        case 0: x.rh[p] = 1.5f; break;
        case 1: x.rh[p] = -0.2f; break;
        case 2: x.tp[p] = 120.0f; break;  // below the table
        case 3: x.tp[p] = 460.0f; break;  // above it
        case 4: x.tp[p] = 400.0f; break;  // saturation above the level's pressure up high
        case 5: x.rh[p] = 0.0f; break;
        case 6: x.tp[p] = INFINITY; break;
        case 7: x.rh[p] = -0.0f; break;
        default: x.tp[p] = 273.15f; break;
      }
    }
    x.levels.back() = 10.0f;
  });
  f.add("values_subnormal_and_huge", c, [](SampleCase& x) {
    x.uw[1] = 1e-40f;
    x.vw[2] = -3e38f;
    x.ht[3] = -0.0f;
    x.mslp[4] = 1e-45f;
  });
  f.add("values_scattered_flags", i2m::make_sample_case(40, 30, 9), [](SampleCase& x) {
    for (auto* v : {&x.ht, &x.tp, &x.uw, &x.vw, &x.rh, &x.q, &x.topo, &x.lsm, &x.psfc, &x.mslp, &x.soilt12,
                    &x.soilt34, &x.soilm12, &x.soilm34, &x.unused})
      for (std::size_t p = 7; p < v->size(); p += 13)
        if (p % 1200 != 0) (*v)[p] = p % 2 ? kFlag : kNaN;
  });
}

void soil(Family& f) {
  const SampleCase c = i2m::make_sample_case(20, 6, 2);
  const struct {
    const char* name;
    std::vector<float> SampleCase::*field;
  } layers[] = {{"t12", &SampleCase::soilt12},
                {"t34", &SampleCase::soilt34},
                {"m12", &SampleCase::soilm12},
                {"m34", &SampleCase::soilm34}};
  for (const auto& l : layers) {
    f.add(std::string("soil_missing_") + l.name, c, [&](SampleCase& x) { (x.*l.field)[0] = i2m::kMissing; });
    f.add(std::string("soil_flag_first_") + l.name, c, [&](SampleCase& x) { (x.*l.field)[0] = kFlag; });
  }
  f.add("soil_missing_all", c, [](SampleCase& x) {
    for (auto* v : {&x.soilt12, &x.soilt34, &x.soilm12, &x.soilm34}) (*v)[0] = i2m::kMissing;
  });
  f.add("soil_deep_missing_second_empty", c, [](SampleCase& x) {
    x.soilt34[0] = i2m::kMissing;
    x.soilm34[0] = i2m::kMissing;
    for (int i = 1; i <= 20; ++i) {
      at(x, x.soilt12, i, 2) = 0.0f;
      if (i < 18) at(x, x.soilm12, i, 3) = 0.0f;
    }
  });
  f.add("soil_runs", i2m::make_sample_case(40, 4, 1), [](SampleCase& x) {
    for (int i = 1; i <= 40; ++i) {
      at(x, x.soilt12, i, 1) = i > 25 ? 280.0f : 0.0f;  // a leading run longer than 15
      at(x, x.soilt12, i, 2) = i % 3 == 0 ? 281.0f : -0.0f;
      at(x, x.soilt12, i, 3) = 0.0f;  // an empty row
      at(x, x.soilm34, i, 4) = i == 40 ? 0.7f : 0.0f;
      at(x, x.soilm12, i, 1) = i % 2 ? 0.65f : 0.0f;
    }
    at(x, x.soilt34, 5, 2) = kNaN;
    at(x, x.soilt34, 7, 2) = kFlag;
  });
  f.add("soil_single_column", i2m::make_sample_case(1, 6, 1));
  f.add("mask_values", i2m::make_sample_case(8, 2, 1), [](SampleCase& x) {
    const float v[] = {0.05f, 0.1f, std::nextafter(0.1f, 0.0f), kFlag, kNaN, -3.0f, 7.0f, -0.0f};
    for (int i = 0; i < 8; ++i) x.lsm[static_cast<std::size_t>(i)] = v[i];
  });
}

void damaged(Family& f) {
  const SampleCase c = clean(4, 3, 6);
  const std::string good = i2m::encode_input_file(c);
  const std::size_t rec = 56, n = good.size() / rec;  // 44 records of 48 bytes
  const auto with_word = [](std::string s, std::size_t at, uint32_t v) { return s.replace(at, 4, be32(v)); };
  const auto write_input = [](const std::string& bytes) { return [bytes] { put("anl.bin", bytes); }; };
  for (std::size_t r : {std::size_t{1}, std::size_t{5}, std::size_t{27}, n}) {
    const std::size_t start = (r - 1) * rec;
    const std::string tag = "cut_record_" + std::to_string(r);
    f.add_then(tag + "_before", c, write_input(good.substr(0, start)));
    f.add_then(tag + "_length", c, write_input(good.substr(0, start + 2)));
    f.add_then(tag + "_payload_before_point", c, write_input(good.substr(0, start + 4 + 20)));
    f.add_then(tag + "_payload_at_point", c, write_input(good.substr(0, start + 4 + 32 + 2)));
    f.add_then(tag + "_payload_after_point", c, write_input(good.substr(0, start + 4 + 40)));
    f.add_then(tag + "_trailer", c, write_input(good.substr(0, start + 4 + 48 + 3)));
  }
  f.add_then("bad_trailer", c, write_input(with_word(good, 9 * rec + 52, 47)));
  f.add_then("bad_negative_length", c, write_input(with_word(good, 3 * rec, 0xfffffff0u)));
  f.add_then("bad_short_length", c, write_input(with_word(good, 0, 44)));
  f.add_then("bad_huge_length", c, write_input(with_word(good, 0, 0x7fffffffu)));
  f.add_then("bad_huge_length_last", c, write_input(with_word(good, (n - 1) * rec, 0x7fffffffu)));
  f.add_then("bad_zeros", c, write_input(std::string(good.size(), '\0')));
  f.add_then("bad_empty", c, write_input(""));
  std::string little = good;
  for (std::size_t p = 0; p < little.size(); p += 4) {
    std::swap(little[p], little[p + 3]);
    std::swap(little[p + 1], little[p + 2]);
  }
  f.add_then("bad_little_endian", c, write_input(little));
  // Longer payloads, records after the last, junk at the end: warnings.
  std::vector<std::string> records = i2m::encode_records(c);
  for (std::string& p : records) p += std::string(12, '\x7f');
  records.push_back(std::string(48, '\x01'));
  f.add_then("extra_values_and_records", c, write_input(i2m::frame_records(records) + "junk"));
  // A control file of fewer levels or a smaller grid than the file's.
  f.add_then("control_fewer_levels", c, [c] {
    SampleCase fewer = c;
    fewer.nz = 4;
    fewer.levels.resize(4);
    put(std::string(i2m::kControlFileName), i2m::control_file_text(fewer));
  });
  f.add_then("control_more_levels", c, [c] {
    SampleCase more = c;
    more.nz = 7;
    more.levels.push_back(400.0f);
    put(std::string(i2m::kControlFileName), i2m::control_file_text(more));
  });
  f.add_then("control_narrower_grid", c, [c] {
    SampleCase narrow = c;
    narrow.nx = 3;
    put(std::string(i2m::kControlFileName), i2m::control_file_text(narrow));
  });
  f.add_then("input_missing", c, [] { fs::remove("anl.bin"); });
  f.add_then("input_directory", c, [] {
    fs::remove("anl.bin");
    fs::create_directory("anl.bin");
  });
}

void configuration(Family& f) {
  const SampleCase c = clean(4, 3, 2);
  const auto control = [](const std::string& text) {
    return [text] { put(std::string(i2m::kControlFileName), text); };
  };
  const auto date = [](const std::string& text) {
    return [text] { put(std::string(i2m::kDateFileName), text); };
  };
  const auto input_lines = [](const std::string& text) {
    return [text] { put(i2m::kStandardInputFileName, text); };
  };
  const std::string head = "Tiny case\n";
  const std::string rest = "0\n35000\n-10000\n36000\n-8500\n500\n500\n1000\n975\n";
  f.add_then("control_missing", c, [] { fs::remove(std::string(i2m::kControlFileName)); });
  f.add_then("control_empty", c, control(""));
  f.add_then("control_not_an_integer", c, control(head + "4.5 3 2\n" + rest));
  f.add_then("control_past_32_bits", c, control(head + "4 3 2\n0\n2147483648\n" + rest.substr(8)));
  f.add_then("control_too_few_levels", c,
             control(head + "4 3 2\n0\n35000\n-10000\n36000\n-8500\n500\n500\n1000\n"));
  f.add_then("control_level_not_a_number", c,
             control(head + "4 3 2\n" + rest.substr(0, rest.size() - 4) + "9e\n"));
  f.add_then("control_nul", c, control(std::string("Tiny case\n4 3\0 2\n", 17) + rest));
  f.add_then("control_binary", c,
             control(std::string("\x7f"
                                 "ELF\x02\x01\x01\0\0\0",
                                 10)));
  f.add_then("control_long_line", c, control(head + std::string(1100000, '7') + "\n"));
  f.add_then("control_crlf", c, [c] {
    std::string crlf;
    for (char ch : i2m::control_file_text(c)) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    put(std::string(i2m::kControlFileName), crlf);
  });
  f.add_then("control_nx_zero", c, control(head + "0 3 2\n" + rest));
  f.add_then("control_nz_negative", c, control(head + "4 3 -1\n" + rest));
  f.add_then("control_most_negative", c, control(head + "-2147483648 -2147483648 -2147483648\n" + rest));
  f.add_then("control_remarks_and_commas", c,
             control("Tiny case\n4,3,2  nx ny nz\n0 gridtype\n35000\n-10000\n36000\n-8500\n500\n500\n1.0E3 "
                     "bottom\n9.75d2\n"));
  f.add_then("control_split_dimensions", c, control(head + "4 3\n2\n" + rest));
  f.add_then("control_limits_in_kgds", c,
             control(head + "4 3 2\n2147483647\n-2147483648\n-10000\n36000\n-8500\n500\n500\n1000\n975\n"));
  f.add_then("control_unequal_steps", i2m::make_sample_case(5, 3, 2),
             control("Unequal steps\n5 3 2\n0\n20000\n-30000\n25000\n-26000\n1000\n2500\n1000\n975\n"));
  f.add_then("control_label_long", c, control("ABCDEFGHIJKLMNOPQRSTUVWXYZ\n4 3 2\n" + rest));
  f.add_then("control_label_blank", c, control(" leading blank\n4 3 2\n" + rest));
  f.add_then("date_missing", c, [] { fs::remove(std::string(i2m::kDateFileName)); });
  f.add_then("date_empty", c, date(""));
  f.add_then("date_crlf", c, date("2024011512\r\n"));
  f.add_then("date_short", c, date("2024\n"));
  f.add_then("stdin_empty", c, input_lines(""));
  f.add_then("stdin_one_line", c, input_lines("anl.bin\n"));
  f.add_then("stdin_no_line_feed", c, input_lines("anl.bin\nsecond"));
  f.add_then("stdin_crlf", c, input_lines("anl.bin\r\n\r\n"));
  f.add_then("stdin_words_after_name", c, input_lines("anl.bin and more words\n\n"));
  f.add_then("stdin_leading_blank", c, input_lines(" anl.bin\n\n"));
  f.add_then("stdin_no_blank", c, input_lines(std::string(300, 'a') + "\n\n"));
  f.add_then("stdin_carriage_return_inside", c, input_lines("anl.bin\r\r\n\n"));
  f.add_then("stdin_nul", c, input_lines(std::string("anl\0.bin\n\n", 10)));
  for (std::size_t stem : {239, 240, 247, 248}) {
    const std::string name(stem, 'p');
    f.add_then("stdin_stem_" + std::to_string(stem), c, [name] {
      fs::rename("anl.bin", name);
      put(i2m::kStandardInputFileName, name + "\n\n");
    });
  }
  f.add_then("stdin_subfolder", c, [] {
    fs::create_directory("data");
    fs::rename("anl.bin", "data/anl.bin");
    put(i2m::kStandardInputFileName, "data/anl.bin\n\n");
  });
}

void earlier_outputs(Family& f) {
  const SampleCase c = clean(4, 3, 2);
  f.add_then("earlier_pair_replaced", c, [] {
    put("anl.bin.MULwrk", std::string(5000, 'x'));
    put("anl.bin.MULwrk.gdsinfo", "earlier");
  });
  f.add_then("earlier_pair_kept_on_stop", c, [c] {
    SampleCase s = c;
    at(s, s.ht, 1, 1, 2) = kFlag;
    put("anl.bin", i2m::encode_input_file(s));
    put("anl.bin.MULwrk", "earlier");
    put("anl.bin.MULwrk.gdsinfo", "earlier");
  });
  f.add_then("earlier_pair_kept_on_damage", c, [c] {
    put("anl.bin", i2m::encode_input_file(c).substr(0, 500));
    put("anl.bin.MULwrk", "earlier");
    put("anl.bin.MULwrk.gdsinfo", "earlier");
  });
  f.add_then("gds_name_a_directory", c, [] { fs::create_directory("anl.bin.MULwrk.gdsinfo"); });
  f.add_then("work_name_a_directory", c, [] { fs::create_directory("anl.bin.MULwrk"); });
  f.add_then("work_name_a_symlink_to_input", c, [] { fs::create_symlink("anl.bin", "anl.bin.MULwrk"); });
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = i2m::answer_help_or_version(argc, argv, "make_compare_cases", kUsage)) return *status;
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    Family f(argv[1]);
    sizes(f);
    data_stops(f);
    humidity_patch(f);
    values(f);
    soil(f);
    damaged(f);
    configuration(f);
    earlier_outputs(f);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_compare_cases: %s\n", e.what());
    return 2;
  }
  return 0;
}

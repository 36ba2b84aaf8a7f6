/* The least grib2input's work can cost on one thread: read every message of a
 * GRIB file with ecCodes, decode the values of those the gfs table uses and
 * sum them, so that the decoding cannot be optimised away.
 *
 *     grib_floor FILE
 *
 * Prints the number of messages read, of those decoded and the sum. */
#include <eccodes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The (shortName, typeOfLevel) pairs of share/tables/gfs.table. */
static const char* const kUsed[][2] = {
    {"u", "isobaricInhPa"},     {"v", "isobaricInhPa"},     {"gh", "isobaricInhPa"},
    {"t", "isobaricInhPa"},     {"r", "isobaricInhPa"},     {"q", "isobaricInhPa"},
    {"orog", "surface"},        {"lsm", "surface"},         {"sp", "surface"},
    {"prmsl", "meanSea"},       {"msl", "meanSea"},         {"t", "depthBelowLandLayer"},
    {"soilw", "depthBelowLandLayer"},
};

static int used(codes_handle* h) {
  char name[64], level[64];
  size_t n = sizeof name, l = sizeof level;
  if (codes_get_string(h, "shortName", name, &n) != 0 || codes_get_string(h, "typeOfLevel", level, &l) != 0)
    return 0;
  for (size_t i = 0; i < sizeof kUsed / sizeof kUsed[0]; ++i)
    if (strcmp(name, kUsed[i][0]) == 0 && strcmp(level, kUsed[i][1]) == 0) return 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: grib_floor FILE\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) {
    perror(argv[1]);
    return 2;
  }
  codes_grib_multi_support_on(NULL);
  size_t messages = 0, decoded = 0, cap = 0;
  double sum = 0, *values = NULL;
  int err = 0;
  codes_handle* h;
  while ((h = codes_handle_new_from_file(NULL, f, PRODUCT_GRIB, &err)) != NULL) {
    ++messages;
    if (used(h)) {
      size_t n = 0;
      if (codes_get_size(h, "values", &n) != 0) return 1;
      if (n > cap) {
        free(values);
        values = malloc(n * sizeof *values);
        if (!values) return 1;
        cap = n;
      }
      if (codes_get_double_array(h, "values", values, &n) != 0) return 1;
      for (size_t i = 0; i < n; ++i) sum += values[i];
      ++decoded;
    }
    codes_handle_delete(h);
  }
  if (err != 0) {
    fprintf(stderr, "%s: %s\n", argv[1], codes_get_error_message(err));
    return 1;
  }
  printf("%zu messages read, %zu decoded, sum %.17g\n", messages, decoded, sum);
  free(values);
  fclose(f);
  return 0;
}

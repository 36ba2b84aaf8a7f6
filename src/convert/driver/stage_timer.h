// Wall time of each conversion stage on standard error, in builds made with
// I2M_STAGE_TIMES (the benchmark's); in every other build it costs nothing.
#pragma once

#ifdef I2M_STAGE_TIMES
#include <chrono>
#include <cstdio>

namespace i2m {

class StageTimer {
 public:
  explicit StageTimer(const char* stage) : stage_(stage), start_(std::chrono::steady_clock::now()) {}
  ~StageTimer() {
    std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start_;
    std::fprintf(stderr, "stage %-26s %10.3f ms\n", stage_, ms.count());
  }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  const char* stage_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace i2m

#define I2M_STAGE(name, ...)              \
  do {                                    \
    ::i2m::StageTimer stage_timer_(name); \
    __VA_ARGS__;                          \
  } while (0)
#else
#define I2M_STAGE(name, ...) \
  do {                       \
    __VA_ARGS__;             \
  } while (0)
#endif

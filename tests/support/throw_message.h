// One way to assert what a failure says: the message of the exception of
// type E that a statement throws.
#pragma once

#include <gtest/gtest.h>
#include <string>

namespace i2m::testing {

// The what() of the E that `f` throws; a note when it throws none.
template <typename E, typename F>
std::string thrown_message(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

}  // namespace i2m::testing

#define EXPECT_THROW_MSG(statement, exception, message) \
  EXPECT_EQ(::i2m::testing::thrown_message<exception>([&] { statement; }), message)

#include "inspect/reports/json_writer.h"

#include <gtest/gtest.h>
#include <limits>
#include <sstream>

namespace i2m::inspect {
namespace {

TEST(JsonWriter, CommasAndNesting) {
  std::ostringstream s;
  JsonWriter j(s);
  j.begin_object()
      .key("a")
      .integer(-3)
      .key("b")
      .begin_array()
      .boolean(true)
      .null()
      .begin_object()
      .end_object();
  j.end_array().key("c").begin_array().end_array().end_object();
  EXPECT_EQ(s.str(), R"({"a":-3,"b":[true,null,{}],"c":[]})");
}

TEST(JsonWriter, NumbersReadBackAndOnlyFiniteOnes) {
  std::ostringstream s;
  JsonWriter j(s);
  j.begin_array().real(0.1f).real(-99999.0f).number(0.1).real(9.999e20f).number(-0.0);
  j.real(std::numeric_limits<float>::quiet_NaN()).number(std::numeric_limits<double>::infinity()).end_array();
  EXPECT_EQ(s.str(), "[0.1,-99999,0.1,9.999e+20,-0,null,null]");
}

TEST(JsonWriter, StringsAreEscapedAndAlwaysUtf8) {
  EXPECT_EQ(json_quoted("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(json_quoted(std::string("\n\t\r\x01\x1f\x7f", 6)), R"("\n\t\u000d\u0001\u001f\u007f")");
  EXPECT_EQ(json_quoted(std::string("\0", 1)), R"("\u0000")");
  EXPECT_EQ(json_quoted("K\xc3\xb6ln \xe2\x82\xac \xf0\x9f\x8c\x8d"),
            "\"K\xc3\xb6ln \xe2\x82\xac \xf0\x9f\x8c\x8d\"");
  // A stray continuation byte, a cut sequence, an overlong form, a surrogate.
  EXPECT_EQ(json_quoted("\x80 \xc3 \xc0\xaf \xed\xa0\x80"),
            R"("\ufffd \ufffd \ufffd\ufffd \ufffd\ufffd\ufffd")");
}

}  // namespace
}  // namespace i2m::inspect

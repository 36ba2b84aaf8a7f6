// A JSON document written as it goes (RFC 8259): objects, arrays, strings and
// numbers, with the commas placed by the writer. A number that is not finite
// is written as null; a string is escaped and, where its bytes are not UTF-8,
// holds U+FFFD in their place, so that the document always parses.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace i2m::inspect {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The name of the next member of the open object.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view s);
  JsonWriter& integer(int64_t v);
  // The shortest text that reads back as the same float or double.
  JsonWriter& real(float v);
  JsonWriter& number(double v);
  JsonWriter& boolean(bool v);
  JsonWriter& null();

 private:
  void separate();
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);

  std::ostream& out_;
  std::vector<bool> empty_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

// `s` as a JSON string, quotes included.
std::string json_quoted(std::string_view s);

}  // namespace i2m::inspect

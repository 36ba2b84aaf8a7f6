#include "format/chain_names.h"

namespace i2m {

std::string field_file_name(std::string_view valid_time) {
  return "fields_" + std::string(valid_time) + ".bin";
}

std::string work_file_name(std::string_view input_name) { return std::string(input_name) + '.' + kOutputTag; }

std::string grid_description_name(std::string_view work_name) {
  return std::string(work_name) + kGridDescriptionSuffix;
}

}  // namespace i2m

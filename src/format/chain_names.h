// The names the chain's programs agree on: grib2input writes a case of a
// control file, a date file, an input field file and the converter's
// standard input; Input2ModelData writes beside the input field file the work
// file and its grid description file; each program writes under a temporary
// name of its own tag first. tests/format/chain_names.tsv holds the same
// facts for every side of the chain, the Python programs' included.
#pragma once

#include <string>
#include <string_view>

namespace i2m {

// grib2input's case, and what the converter reads from its working directory.
inline constexpr char kControlFileName[] = "InputModelInf.txt";
inline constexpr char kDateFileName[] = "adate.txt";
inline constexpr char kStandardInputFileName[] = "stdin.txt";

// The input field file of a valid time YYYYMMDDHH[MM]: fields_TIME.bin.
std::string field_file_name(std::string_view valid_time);

// The work file is its input field file's name, a dot and this tag.
inline constexpr char kOutputTag[] = "MULwrk";
std::string work_file_name(std::string_view input_name);

// The grid description file is its work file's name and this suffix.
inline constexpr char kGridDescriptionSuffix[] = ".gdsinfo";
std::string grid_description_name(std::string_view work_name);

// Each program's temporaries are .TAG.XXXXXX beside the name they will take.
inline constexpr char kConverterTemporaryTag[] = "MULwrk";
inline constexpr char kFrontEndTemporaryTag[] = "case";

}  // namespace i2m

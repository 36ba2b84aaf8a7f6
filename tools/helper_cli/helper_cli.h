// The command line every helper program of the build tree shares with the
// installed tools: -h or --help prints the usage and --version the name and
// the version, each on standard output with status 0, before the helper
// looks at any other argument (so neither ever names a file or a folder).
#pragma once

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/version.h"

namespace i2m {

// The status to end with when the sole argument asks for the usage or the
// version (2 when standard output cannot take the answer); none otherwise.
inline std::optional<int> answer_help_or_version(int argc, char** argv, const char* name, const char* usage) {
  if (argc != 2) return std::nullopt;
  const char* a = argv[1];
  if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0)
    std::fputs(usage, stdout);
  else if (std::strcmp(a, "--version") == 0)
    std::printf("%s %s\n", name, kVersion);
  else
    return std::nullopt;
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
}

}  // namespace i2m

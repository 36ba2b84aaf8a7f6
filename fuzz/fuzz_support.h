// Shared pieces of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace i2m::fuzz {

// An in-memory file holding the bytes, positioned at its start.
int memory_file(const uint8_t* data, std::size_t size);

// Makes a fresh private directory under $TMPDIR (or /tmp) the working
// directory, once per process.
void enter_scratch_dir();

// Replaces `path` in the working directory by the bytes.
void put_file(const std::string& path, const uint8_t* data, std::size_t size);

// Aborts unless `report` starts with `prefix` and is one line of printable
// text (bytes from 0x80 on allowed), as every error report must be.
void check_report(const std::string& report, const std::string& prefix);

}  // namespace i2m::fuzz

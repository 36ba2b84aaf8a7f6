// The exit statuses of the chain's C++ programs, each program's named by what
// it means there; tests/format/chain_names.tsv holds them for every side of
// the chain. Across the programs a name keeps its meaning: failed, the files
// could be read but are found wanting; trouble, the program could not do its
// work.
#pragma once

namespace i2m {

// Input2ModelData's.
namespace converter_status {
inline constexpr int kComplete = 0;
inline constexpr int kMemory = 1;    // the work arrays do not fit in memory
inline constexpr int kIo = 2;        // a file fault, bad input or a command-line argument
inline constexpr int kDataStop = 3;  // a level missing that cannot be repaired
}  // namespace converter_status

// grib2input's.
namespace front_end_status {
inline constexpr int kOk = 0;       // the case is written (with --list-times: every file listed)
inline constexpr int kMemory = 1;   // not enough memory
inline constexpr int kTrouble = 2;  // a usage error, a file fault or GRIB data that cannot serve
}  // namespace front_end_status

// inspect_work_file's, as cmp's and diff's: every check passes (the files
// are the same); the files can be read but a check fails, of the layout, the
// size or the content (they differ); a usage error, an invalid request or a
// file that cannot be read.
namespace inspect_status {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kTrouble = 2;
}  // namespace inspect_status

}  // namespace i2m

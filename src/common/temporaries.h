// The temporary output files of a program, removed by the handler of SIGINT,
// SIGTERM and SIGHUP before the signal ends the process as it would have.
#pragma once

#include <csignal>

namespace i2m {

// Installs the handler for each of the three signals that is not ignored
// (a signal ignored by the parent, as for a background job or a run under
// nohup, stays ignored).
void install_signal_cleanup();

// From now on the three signals no longer end the program: those the
// handler took over are ignored, and one held by a SignalBlock is dropped.
// For the moment an earlier set of files starts to give way to the new one,
// after which an end by a signal would no longer mean "the earlier files are
// as they were".
void end_signal_cleanup();

// Blocks the three signals for its lifetime, so that recording, renaming and
// removing a temporary is never cut in half by the handler.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_;
};

// Records a temporary's path for the handler; returns its slot. Throws
// IoError when no slot is free or the path does not fit. Call under a
// SignalBlock.
int record_temporary(const char* path);

// Records a directory the program made for its outputs, which the handler
// removes once the temporaries are gone, if it is empty then; returns its
// slot, to be forgotten as a temporary's. Throws as record_temporary.
int record_temporary_directory(const char* path);

// Forgets the slot; the handler no longer touches that path. Call under a
// SignalBlock.
void forget_temporary(int slot);

}  // namespace i2m

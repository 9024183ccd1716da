// The library's exit handlers, run in one fixed order however the modules
// happened to be first used: journals close (and release their locks) before
// zone.inf leaves keep mode, both before the binary data files are written
// and closed, and lock files still held are removed last.
#pragma once

enum ExitStage {
  EXIT_JOURNALS = 0,
  EXIT_ZONE = 1,
  EXIT_BINFILES = 2,
  EXIT_LOCKS = 3,
  EXIT_STAGE_COUNT
};

// Registers a handler for a stage; registering the same handler twice keeps
// one. The first call installs the library's single atexit handler.
void exit_register(ExitStage stage, void (*handler)());

// Common ground of the fuzz harnesses: a private workzone per process, a
// guard that turns the library's deliberate exits into a normal end of an
// input, input splitting, and the seed writer hook.
//
// A harness is one source file fuzz_<name>.cpp:
//
//   #include "fuzz/fuzzkit.h"
//   FUZZ_SEEDS(out) { out.add(bytes written by the project's own writers); }
//   FUZZ_INPUT(data, size) {
//     const auto parts = fuzzkit::split(data, size, 2);
//     fuzzkit::put("base.dim", parts[0]);
//     FUZZ_GUARDED({ ... call the reader ... });
//   }
//
// Every input starts and ends with a fresh workzone (fresh_zone). Started
// with TVR_FUZZ_SEEDS=<dir> in the environment, the harness writes its seeds
// into <dir> and ends; otherwise libFuzzer runs it. A file fuzz/<name>.dict
// beside it is the harness's dictionary.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzkit {

// The private directories, made at the first call: root, workzone (TVRZONE),
// its temporary directory (TVRTMPDIR), the home of the configuration
// (TVRHOME, with config/environ.cfg and txt/), the counter directory
// (TVRCONF). Every variable that would make a run depend on the caller's
// environment is unset.
const std::string& root();
const std::string& zone();
const std::string& home();
std::string zone_file(std::string_view name);

// Empties the workzone and its temporary directory, closes every unit of
// the binary files and of the record layer and forgets the library's
// caches, so that each input starts from the same state (called before and
// after every input).
void fresh_zone();

// Writes a file (a relative name is taken in the workzone).
void put(std::string_view name, std::string_view bytes);
std::string get(std::string_view name);  // the file's bytes, empty when none

// Splits an input at the separator into at most n parts (the last part
// keeps the rest); missing parts are empty.
constexpr std::string_view SEP = "\n@@\n";
std::vector<std::string_view> split(const std::uint8_t* data, std::size_t size, std::size_t n);
// Joins parts with the separator (for seeds).
std::string join(const std::vector<std::string>& parts);

// The reader is run inside this guard: an exit of the library (a fatal
// error, a failed record transfer without its error branch, a stop) comes
// back here instead of ending the process, and the memory that the skipped
// frames held is not reported as a leak.
sigjmp_buf& guard_point();
void guard_enter();
void guard_leave();
bool guard_exited();  // the last guarded block ended through an exit

// Seeds of a harness.
struct Seeds {
  std::vector<std::string> inputs;
  void add(std::string s) { inputs.push_back(std::move(s)); }
};

}  // namespace fuzzkit

#define FUZZ_GUARDED(block)                                     \
  do {                                                          \
    if (sigsetjmp(fuzzkit::guard_point(), 0) == 0) {            \
      fuzzkit::guard_enter();                                   \
      block;                                                    \
    }                                                           \
    fuzzkit::guard_leave();                                     \
  } while (0)

void fuzz_seeds(fuzzkit::Seeds& out);
void fuzz_input(const std::uint8_t* data, std::size_t size);

#define FUZZ_SEEDS(out) void fuzz_seeds(fuzzkit::Seeds& out)
#define FUZZ_INPUT(data, size) void fuzz_input(const std::uint8_t* data, std::size_t size)

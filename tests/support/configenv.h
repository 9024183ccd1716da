// A clean configuration for the tests of messages, variables, name
// expansion and file search: a fresh scratch directory, a list of process
// environment variables that start unset and get their earlier values back
// at the end, the library's configuration caches forgotten at both ends, and
// the warning and trace sinks captured in order.
//
//   tvrtest::ConfigEnv env("expand", {"TVRHOME", "ENVPATH", "A"});
//   setenv("A", "x", 1);              // listed: restored afterwards
//   env.warnings(), env.traces()     // the texts the library sent
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tempdir.h"

namespace tvrtest {

class ConfigEnv {
 public:
  ConfigEnv(const std::string& prefix, const std::vector<std::string>& vars);
  ~ConfigEnv();
  ConfigEnv(const ConfigEnv&) = delete;
  ConfigEnv& operator=(const ConfigEnv&) = delete;

  const std::filesystem::path& root() const { return root_; }

  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::vector<std::string>& traces() const { return traces_; }
  void clear_messages();
  // True when some trace is exactly text.
  bool traced(const std::string& text) const;

 private:
  static void keep_warning(const char* text);
  static void keep_trace(const char* text);

  TempDir dir_;
  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
  std::vector<std::string> warnings_, traces_;
  void (*old_warning_)(const char*);
  void (*old_trace_)(const char*);
};

// Writes a whole file (bytes as given), making its directories first.
void put_file(const std::filesystem::path& path, const std::string& bytes);
// The whole file, "" when it cannot be read.
std::string get_file(const std::filesystem::path& path);
// The text, or "<null>" for NULL, for comparisons of optional results.
std::string str_or_null(const char* text);

}  // namespace tvrtest

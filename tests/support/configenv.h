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
#include <optional>
#include <string>
#include <vector>

#include "tests/support/envguard.h"
#include "tests/support/files.h"
#include "tests/support/messagelog.h"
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
  TempDir dir_;
  std::filesystem::path root_;
  EnvGuard vars_;
  std::vector<std::string> warnings_, traces_;
  std::optional<SinkCapture> capture_;
};

// The text, or "<null>" for NULL, for comparisons of optional results.
std::string str_or_null(const char* text);

}  // namespace tvrtest

// Process environment variables changed for one test and given their earlier
// values (or their absence) back afterwards.
//
//   tvrtest::EnvGuard vars;
//   vars.set("TVRZONE", dir);      // the value seen first is the one restored
//   vars.unset("TXTPATH");
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvrtest {

class EnvGuard {
 public:
  EnvGuard() = default;
  ~EnvGuard() { restore(); }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  // Notes the variable's present value, once, without changing it.
  void keep(const std::string& name);
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);
  // Puts every noted variable back, latest noted first, and forgets them.
  void restore();

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tvrtest

// Saving and restoring environment variables in tests.
#include "tests/support/envguard.h"

#include <cstdlib>

namespace tvrtest {

void EnvGuard::keep(const std::string& name) {
  // A name already noted is skipped, so set("A", "1") followed by set("A", "2") still restores
  // what A held before the first call.
  for (const auto& s : saved_)
    if (s.first == name) return;
  const char* v = std::getenv(name.c_str());
  // The text is copied because a later setenv may invalidate getenv's pointer; nullopt keeps an
  // absent variable distinct from an empty one.
  saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
}

void EnvGuard::set(const std::string& name, const std::string& value) {
  keep(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void EnvGuard::unset(const std::string& name) {
  keep(name);
  unsetenv(name.c_str());
}

void EnvGuard::restore() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
    else unsetenv(it->first.c_str());
  }
  saved_.clear();
}

}  // namespace tvrtest

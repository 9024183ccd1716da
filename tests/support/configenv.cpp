// Clean configuration states for the configuration tests.
#include "tests/support/configenv.h"

#include "foundation/environ.h"

namespace tvrtest {

ConfigEnv::ConfigEnv(const std::string& prefix, const std::vector<std::string>& vars)
    : dir_("tvr-" + prefix), root_(dir_.path()) {
  for (const std::string& v : vars) vars_.unset(v);
  environ_reset_for_tests();
  capture_.emplace(&warnings_, &traces_);
}

// The sinks come back first, then the configuration is forgotten, then the
// variables get their earlier values.
ConfigEnv::~ConfigEnv() {
  capture_.reset();
  environ_reset_for_tests();
  vars_.restore();
}

void ConfigEnv::clear_messages() {
  warnings_.clear();
  traces_.clear();
}

bool ConfigEnv::traced(const std::string& text) const {
  for (const std::string& t : traces_)
    if (t == text) return true;
  return false;
}

std::string str_or_null(const char* text) { return text ? std::string(text) : std::string("<null>"); }

}  // namespace tvrtest

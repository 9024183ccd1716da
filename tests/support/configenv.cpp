// Clean configuration states for the configuration tests.
#include "tests/support/configenv.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/environ.h"
#include "foundation/tvrerr.h"

namespace tvrtest {

namespace {
ConfigEnv* active = nullptr;
}  // namespace

ConfigEnv::ConfigEnv(const std::string& prefix, const std::vector<std::string>& vars)
    : dir_("tvr-" + prefix), root_(dir_.path()) {
  for (const std::string& v : vars) {
    const char* old = std::getenv(v.c_str());
    saved_.push_back({v, {old != nullptr, old ? old : ""}});
    unsetenv(v.c_str());
  }
  environ_reset_for_tests();
  old_warning_ = err_warning_slot;
  old_trace_ = err_trace_slot;
  active = this;
  err_warning_slot = keep_warning;
  err_trace_slot = keep_trace;
}

ConfigEnv::~ConfigEnv() {
  err_warning_slot = old_warning_;
  err_trace_slot = old_trace_;
  active = nullptr;
  environ_reset_for_tests();
  for (const auto& [name, old] : saved_) {
    if (old.first) setenv(name.c_str(), old.second.c_str(), 1);
    else unsetenv(name.c_str());
  }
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

void ConfigEnv::keep_warning(const char* text) {
  if (active) active->warnings_.emplace_back(text ? text : "");
}

void ConfigEnv::keep_trace(const char* text) {
  if (active) active->traces_.emplace_back(text ? text : "");
}

void put_file(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string get_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string str_or_null(const char* text) { return text ? std::string(text) : std::string("<null>"); }

}  // namespace tvrtest

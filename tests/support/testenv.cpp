// Throw-away workzones for tests.

#include "tests/support/testenv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/environ.h"
#include "foundation/tvrerr.h"
#include "partdata/chtexg.h"
#include "partdata/litext.h"
#include "partdata/liunite.h"

namespace {

// Variables of the caller's environment that would change what a run does.
const char* const cleared[] = {"TVRLANG",  "TVRUNITS", "TVRNULL",  "TVRDATA",  "TVRTMP",
                               "TVRTMPDIR", "TVRCONF", "TXTPATH", "ENVPATH", "CFGPATH",
                               "EXEPATH",  "TVRZONE", "TVRHOME"};

}  // namespace

TestEnv::TestEnv(const std::string& install_dir, bool own_tmpdir) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tvrtest-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  root_ = made ? made : pattern;

  zone_ = root_ + "/zone";
  conf_ = root_ + "/conf";
  home_ = install_dir;
  fs::create_directories(zone_);
  fs::create_directories(conf_);
  tvrtest::write_file(conf_ + "/workzone.num", "00000000\n");

  for (const char* name : cleared) remember(name);
  for (const char* name : cleared) unsetenv(name);

  setenv("TVRHOME", home_.c_str(), 1);
  setenv("TVRZONE", zone_.c_str(), 1);
  setenv("TVRCONF", conf_.c_str(), 1);
  if (own_tmpdir) {
    tmp_ = root_ + "/tmp";
    fs::create_directories(tmp_);
    setenv("TVRTMPDIR", tmp_.c_str(), 1);
  } else {
    setenv("TVRTMP", (root_ + "/tmproot").c_str(), 1);
  }
  reset_caches();
}

TestEnv::~TestEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second.first)
      setenv(it->first.c_str(), it->second.second.c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
  reset_caches();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void TestEnv::remember(const char* name) {
  for (const auto& s : saved_)
    if (s.first == name) return;
  const char* v = getenv(name);
  saved_.push_back({name, {v != nullptr, v ? v : ""}});
}

void TestEnv::set(const char* name, const std::string& value) {
  remember(name);
  setenv(name, value.c_str(), 1);
  reset_caches();
}

void TestEnv::unset(const char* name) {
  remember(name);
  unsetenv(name);
  reset_caches();
}

std::string TestEnv::make_text_dir() {
  const std::string txt = root_file("txt");
  std::filesystem::create_directories(txt);
  set("TXTPATH", txt);
  return txt;
}

void TestEnv::reset_caches() {
  environ_reset_for_tests();
  liunit_reset_for_tests();
  lilabel_reset_for_tests();
  chtext_reset_for_tests();
}

namespace tvrtest {

namespace {
WarningLog* active_log = nullptr;
}  // namespace

WarningLog::WarningLog() : saved_(err_warning_slot) {
  active_log = this;
  err_warning_slot = keep;
}

WarningLog::~WarningLog() {
  err_warning_slot = saved_;
  active_log = nullptr;
}

void WarningLog::keep(const char* text) {
  if (active_log) active_log->texts_.emplace_back(text ? text : "");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool path_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void redirect_stdout(const std::string& path) {
  std::fflush(stdout);
  if (!std::freopen(path.c_str(), "wb", stdout)) std::abort();
}

}  // namespace tvrtest

// Fixtures of the record file tests: a fresh directory per test (tests run
// in parallel), whole-file helpers and the capture of a death-test child's
// output. Every record unit is closed when the test ends.
//
// Workzone adds a configuration made inside that directory: a workzone
// <dir>/zone (TVRZONE), an installation root <dir>/home with an empty
// environ.cfg (TVRHOME, ENVPATH) and a temporary directory <dir>/tmp
// (TVRTMPDIR), set before the first lookup; the variables are restored and
// the configuration forgotten afterwards.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/environ.h"
#include "recio/unit.h"
#include "tests/support/envguard.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
  }
  void TearDown() override {
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string put(const std::string& name, const std::string& bytes) const {
    tvrtest::write_file(path(name), bytes);
    return path(name);
  }
  std::string bytes(const std::string& name) const { return tvrtest::read_file(path(name)); }
  bool present(const std::string& name) const { return tvrtest::path_exists(path(name)); }

  // In the child of a death test: standard output (or error) into a file
  // of the test directory, read by the parent afterwards with bytes().
  void stdout_to(const std::string& name) const {
    std::fflush(stdout);
    if (!std::freopen(path(name).c_str(), "w", stdout)) std::_Exit(3);
  }
  void stderr_to(const std::string& name) const {
    if (!std::freopen(path(name).c_str(), "w", stderr)) std::_Exit(3);
  }

  tvrtest::TempDir tmp_{"recio"};
  std::string dir_;
};

class Workzone : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    for (const char* d : {"zone", "home", "home/config", "tmp"}) ASSERT_EQ(mkdir(path(d).c_str(), 0755), 0);
    put("home/config/environ.cfg", "");
    vars_.set("TVRHOME", path("home"));
    vars_.set("ENVPATH", path("home/config"));  // no layer beyond the installation's
    vars_.set("TVRZONE", path("zone"));
    vars_.set("TVRTMPDIR", path("tmp"));
    environ_reset_for_tests();
  }
  void TearDown() override {
    Scratch::TearDown();
    vars_.restore();
    environ_reset_for_tests();
  }

  // A file of the workzone directory.
  std::string zone(const std::string& name) const { return path("zone/" + name); }

 private:
  tvrtest::EnvGuard vars_;
};

// A throw-away workzone for tests: a fresh directory tree under /tmp (a
// TempDir) with a workzone (TVRZONE), its temporary directory
// (TVRTMPDIR, or numbering under TVRTMP), a private copy of the shared
// workzone counter (TVRCONF) and TVRHOME pointing at an installation tree.
// Variables that would make a run depend on the caller's environment are
// unset. Everything is restored and removed when the object goes away.
//
//   TestEnv env(TVR_SOURCE_DIR "/install");
//   tvrtest::write_file(env.zone_file("outil7.par"), "...");
#pragma once

#include <string>

#include "tests/support/envguard.h"
#include "tests/support/files.h"
#include "tests/support/messagelog.h"
#include "tests/support/tempdir.h"

class TestEnv {
 public:
  // install_dir: the installation tree that TVRHOME names. With
  // own_tmpdir, TVRTMPDIR names <root>/tmp; without it, TVRTMP names
  // <root>/tmproot and the temporary directory is found through the
  // workzone number, drawn from the private counter <root>/conf.
  explicit TestEnv(const std::string& install_dir, bool own_tmpdir = true);
  ~TestEnv();
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  const std::string& root() const { return root_; }
  const std::string& zone() const { return zone_; }
  const std::string& tmp() const { return tmp_; }    // empty without own_tmpdir
  const std::string& home() const { return home_; }
  const std::string& conf() const { return conf_; }

  std::string zone_file(const std::string& name) const { return zone_ + "/" + name; }
  std::string tmp_file(const std::string& name) const { return tmp_ + "/" + name; }
  std::string root_file(const std::string& name) const { return root_ + "/" + name; }

  // Makes <root>/txt and points TXTPATH at it, for tests that bring their
  // own text files; returns the directory.
  std::string make_text_dir();

  // Sets or unsets a process environment variable until the object goes
  // away (the first value seen is the one restored), and forgets the
  // library's cached configuration so that the change is seen.
  void set(const char* name, const std::string& value);
  void unset(const char* name);

  // Forgets every process-wide cache of the library that depends on the
  // environment or the workzone (configuration, length factor, text tables).
  static void reset_caches();

 private:
  tvrtest::TempDir dir_{"tvrtest"};
  std::string root_, zone_, tmp_, home_, conf_;
  tvrtest::EnvGuard vars_;
};

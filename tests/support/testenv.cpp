// Throw-away workzones for tests.

#include "tests/support/testenv.h"

#include <filesystem>

#include "foundation/environ.h"
#include "partdata/chtexg.h"
#include "partdata/litext.h"
#include "partdata/liunite.h"

namespace {

// Variables of the caller's environment that would change what a run does.
const char* const cleared[] = {"TVRLANG",  "TVRUNITS", "TVRNULL",  "TVRDATA",  "TVRTMP",
                               "TVRTMPDIR", "TVRCONF", "TXTPATH", "ENVPATH", "CFGPATH",
                               "EXEPATH",  "TVRZONE", "TVRHOME"};

}  // namespace

TestEnv::TestEnv(const std::string& install_dir, bool own_tmpdir) : root_(dir_.path()) {
  namespace fs = std::filesystem;
  zone_ = root_ + "/zone";
  conf_ = root_ + "/conf";
  home_ = install_dir;
  fs::create_directories(zone_);
  fs::create_directories(conf_);
  tvrtest::write_file(conf_ + "/workzone.num", "00000000\n");

  // The clearing has to come before the sets below: TVRHOME, TVRZONE and TVRCONF are in the list
  // too and would be lost the other way round.
  for (const char* name : cleared) vars_.unset(name);

  vars_.set("TVRHOME", home_);
  vars_.set("TVRZONE", zone_);
  vars_.set("TVRCONF", conf_);
  if (own_tmpdir) {
    tmp_ = root_ + "/tmp";
    fs::create_directories(tmp_);
    vars_.set("TVRTMPDIR", tmp_);
  } else {
    // TVRTMPDIR stays unset from the loop above and tmp_ stays empty, so tmp_file() gives no
    // usable path in this mode. The directory tmproot is only named here, not made.
    vars_.set("TVRTMP", root_ + "/tmproot");
  }
  reset_caches();
}

// The variables come back before the caches are forgotten; the directory
// goes with dir_.
TestEnv::~TestEnv() {
  // Restored by hand because members are destroyed only after this body, which would be too late
  // for the reset that follows.
  vars_.restore();
  reset_caches();
}

void TestEnv::set(const char* name, const std::string& value) {
  vars_.set(name, value);
  reset_caches();
}

void TestEnv::unset(const char* name) {
  vars_.unset(name);
  reset_caches();
}

std::string TestEnv::make_text_dir() {
  const std::string txt = root_file("txt");
  // An existing directory is no error here, so a test may call this more than once.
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

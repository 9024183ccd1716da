// The texts of the windowed programs' library variants: the loader's
// whole-sentence errors, the environment loading traces and the "$$"
// report, each selected by its process switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/messages.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::put_file;

// Sets a switch for the test's life and puts the old value back.
class Switch {
 public:
  Switch(int (*fn)(int), int value) : fn_(fn), old_(fn(value)) {}
  ~Switch() { fn_(old_); }

 private:
  int (*fn_)(int);
  int old_;
};

class WindowedTexts : public ::testing::Test {
 protected:
  WindowedTexts() : env_("wintexts", {"TVRHOME", "ENVPATH", "TVRZONE", "TVRTMP", "TVRCONF",
                                      "TVRTMPDIR", "TVRNULL"}),
                    root_(env_.root()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    put_file(root_ / "home" / "config" / "environ.cfg",
             "[var]\nX = 12345\n[path]\nENV = " + (root_ / "home" / "config").string() + "\n");
    setenv("TVRHOME", (root_ / "home").c_str(), 1);
  }
  tvrtest::ConfigEnv env_;
  fs::path root_;
};

// Each loader failure, in the library's wording and in the windowed
// programs' whole sentences; both end the run with exit code -1 (255).
TEST_F(WindowedTexts, LoaderErrorsInBothWordings) {
  struct Case {
    const char* what;
    const char* base;     // the file loaded first, into a new database ("" none)
    const char* content;  // the file that fails (null: a directory of that name)
    const char* library;  // regular expressions of the texts
    const char* windowed;
  };
  const Case cases[] = {
      {"unknown keyword", "", "[s]\n/bogus\n",
       "load_messages: file '.*bad.txt', line 2 : Unknown keyword : '/bogus'",
       "load_messages: file '.*bad.txt', line 2: Unknown keyword : '/bogus'\n"},
      {"else without if", "", "[s]\nK = v\n/else\n",
       "load_messages: file '.*bad.txt', line 3 : '/else' without '/if'",
       "load_messages: file '.*bad.txt', line 3: '/else' without '/if'\n"},
      {"file that cannot be opened", "", nullptr,
       "load_messages: file '.*bad.txt', line 0 : Error opening file - currently used\\?",
       "load_messages: Error opening file '.*bad.txt', currently used \\?"},
      {"message line on top of a database", "[s]\nK = v\n", "[s]\nplain line\n",
       "load_messages: file '.*bad.txt', line 0 : Error loading file.",
       "fatal error loading file .*bad.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path bad = root_ / c.what / "bad.txt";
    const fs::path base = root_ / c.what / "base.txt";
    if (c.content) put_file(bad, c.content);
    else fs::create_directories(bad);
    if (*c.base) put_file(base, c.base);
    auto load = [&] {
      msgdb* db = *c.base ? load_messages(nullptr, base.c_str()) : nullptr;
      load_messages(db, bad.c_str());
    };
    EXPECT_EXIT(load(), ::testing::ExitedWithCode(255), c.library);
    EXPECT_EXIT(
        {
          msg_sentence_errors(1);
          load();
        },
        ::testing::ExitedWithCode(255), c.windowed);
  }
}

// The windowed environment loading traces its first line with the programs'
// own spelling and no per-file line; an unreadable workzone.num gets their
// text.
TEST_F(WindowedTexts, EnvironmentLoadingTraces) {
  const fs::path home = root_ / "home";
  put_file(home / "config" / "environ.cfg", "[var]\nX = 12345\n[path]\nENV = " + (root_ / "layer").string() + "\n");
  put_file(root_ / "layer" / "environ.cfg", "[var]\nY = 2\n");
  {
    Switch on(env_windowed_texts, 1);
    load_environ();
  }
  EXPECT_TRUE(env_.traced("LOADING ENVIRONNMENT FILES ...."));
  for (const std::string& t : env_.traces())
    EXPECT_EQ(t.find("loading configuration file"), std::string::npos) << t;
  EXPECT_EQ(tvrtest::str_or_null(getvar("Y")), "2");

  const fs::path zone = root_ / "zone";
  put_file(zone / "workzone.num", "");
  setenv("TVRZONE", zone.c_str(), 1);
  setenv("TVRTMP", (root_ / "tmp").c_str(), 1);
  EXPECT_EXIT(
      {
        env_windowed_texts(1);
        getvar("TMP");
      },
      ::testing::ExitedWithCode(255), "Error reading '.*zone/workzone.num' file\n");
}

// A "$$" that finds no room: the library's own warning, or the windowed
// programs' report shaped like the "??" one.
TEST_F(WindowedTexts, DollarReportWithoutRoom) {
  // $X fills the room of the 6-character field (5 characters): no room is
  // left for the "$" of "$$".
  auto expand = [] {
    char field[] = "$X$$  ";
    int status = 0;
    expchaine(field, &status, 6);
    return status;
  };
  EXPECT_EQ(expand(), -32);
  ASSERT_EQ(env_.warnings().size(), 1u);
  EXPECT_EQ(env_.warnings()[0], " expchaine($X$$...) : buffer too small !");
  env_.clear_messages();
  {
    Switch on(expand_windowed_reports, 1);
    EXPECT_EQ(expand(), -32);
  }
  ASSERT_EQ(env_.warnings().size(), 1u);
  EXPECT_EQ(env_.warnings()[0], " expchaine($X$$) : buffer too small !");
}

}  // namespace

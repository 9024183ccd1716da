// The windowed programs' library mode: every switch set by the one routine,
// and a malformed message file ending the run in the windowed wording.
#include "gui/common/winmode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/dirfuns.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/malloc.h"
#include "foundation/messages.h"
#include "gui/common/strtable.h"
#include "tests/support/configenv.h"

namespace fs = std::filesystem;

namespace {

struct Switches {
  int digit_runs, sentences, env_texts, dollar, short_memory;
};

// Reads every switch by setting it off, and leaves them all off.
Switches read_and_clear() {
  return {wildmatch_digit_runs(0), msg_sentence_errors(0), env_windowed_texts(0),
          expand_windowed_reports(0), mem_short_messages(0)};
}

TEST(WindowedMode, SetsEverySwitchOfTheProgram) {
  read_and_clear();
  windowed_library_mode(false);  // yesnobox
  Switches s = read_and_clear();
  EXPECT_EQ(s.digit_runs, 1);
  EXPECT_EQ(s.sentences, 1);
  EXPECT_EQ(s.env_texts, 1);
  EXPECT_EQ(s.dollar, 1);
  EXPECT_EQ(s.short_memory, 0);
  windowed_library_mode(true);  // zonelaunch
  s = read_and_clear();
  EXPECT_EQ(s.digit_runs + s.sentences + s.env_texts + s.dollar, 4);
  EXPECT_EQ(s.short_memory, 1);
}

// A program that loads a malformed message file ends with exit code -1 (seen
// as 255) and the windowed wording of the loader's error.
TEST(WindowedMode, MalformedMessageFileEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tvrtest::ConfigEnv env("winmode", {"TXTPATH", "TVRHOME", "ENVPATH"});
  const fs::path txt = env.root() / "txt";
  tvrtest::put_file(txt / "bad.txt", "[dialog]\n/oops\nYes = Oui\n");
  setenv("TXTPATH", txt.c_str(), 1);
  EXPECT_EXIT(
      {
        windowed_library_mode(false);
        TextTable texts("bad.txt");
      },
      ::testing::ExitedWithCode(255),
      "^load_messages: file '.*/txt/bad.txt', line 2: Unknown keyword : '/oops'\n");
  read_and_clear();
}

}  // namespace

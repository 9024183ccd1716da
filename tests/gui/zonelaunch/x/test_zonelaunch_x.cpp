// The real zonelaunch on a virtual display of its own per test, driven by
// xdotool: a typed path accepted and the program started in it, Cancel, and
// the box for a missing program over the chooser. Screenshots land in
// <build>/screenshots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/screenshots.h"
#include "tests/support/tempdir.h"
#include "tests/support/xdisplay.h"
#include "tests/support/zonehome.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::shot_path;

// Gives each test a fresh zone home and a virtual display, then lets a shell script play the user.
class Launched : public ::testing::Test {
 protected:
  Launched() : dir_("zonelaunch-x") {
    root_ = dir_.path();
    tvrtest::make_zone_home(root_);
    // The program notes its first argument and TVRZONE in a .part file and renames it, so a test
    // that sees "ran" can read it whole.
    tvrtest::write_file(root_ + "/exe/fake",
                        "#!/bin/sh\nexec >/dev/null 2>&1\n"
                        "printf '%s|%s\\n' \"$1\" \"$TVRZONE\" > '" + root_ + "/ran.part'\n"
                        "mv '" + root_ + "/ran.part' '" + root_ + "/ran'\n");
    chmod((root_ + "/exe/fake").c_str(), 0755);
  }
  // Checked here and not in the constructor, because a fatal failure in SetUp keeps the test body
  // from running.
  void SetUp() override { ASSERT_TRUE(x_.ok()) << "Xvfb did not start"; }

  // Starts zonelaunch with the program argument in the zones directory,
  // waits for the window titled title; at(X10 Y10) clicks a spot given in
  // tenths of a cell of the 90 x 19 chooser.
  tvrtest::RunResult drive(const std::string& program, const std::string& title,
                           const std::string& steps) {
    // The launcher runs in the background under a 40 second limit while xdotool waits for its
    // window. "set -e" stops at a failing step, but it is lifted before the wait: an exit code of
    // 255 would otherwise end the script before the echo that reports it.
    const std::string script =
        "set -e\ncd '" + root_ + "/zones'\n"
        "timeout 40 " TVR_BINARY_DIR "/zonelaunch " + program + " & P=$!\n"
        "W=$(xdotool search --sync --onlyvisible --name '^" + title + "$' | head -n 1)\n"
        "sleep 0.4\n"
        "eval $(xdotool getwindowgeometry --shell $W)\n"
        "at() { xdotool mousemove --window $W $((WIDTH * $1 / 900)) $((HEIGHT * $2 / 190)) click 1; }\n"
        "shot() { xwd -silent -id $1 | xwdtopnm 2>/dev/null | pnmtopng > \"$2\" 2>/dev/null; }\n" +
        steps + "set +e\nwait $P\necho \"exit $?\"\n";
    tvrtest::RunRequest r;
    r.program = "/bin/sh";
    r.args = {"-c", script};
    r.set_env = {{"DISPLAY", x_.name()}, {"TVRHOME", root_ + "/home"}, {"EXEPATH", root_ + "/exe"},
                 {"TVRLANG", "en"}};
    // With no user, group or host level the record lands in client/instsite, where the tests look
    // for it.
    r.unset_env = {"TVRUSER", "TVRGROUP", "TVRHOST", "TVRZONE", "ENHANCEDSO", "BLOCKDSO"};
    return tvrtest::run_program(r);
  }

  tvrtest::TempDir dir_;
  std::string root_;
  tvrtest::XDisplay x_;
};

// drive() puts this between ^ and $ in the window search, so it has to be the whole title.
const char* kTitle = "Choose a workzone directory";

TEST_F(Launched, ATypedPathIsAcceptedAndTheProgramStarted) {
  const std::string png = shot_path("zonelaunch_chooser");
  // A picture from an earlier run would satisfy the existence check at the end.
  fs::remove(png);
  const std::string zone = root_ + "/zones/zone1";
  // The click comes first so that the keys reach the text field, and ctrl+a selects what is there,
  // so that typing replaces it. The last click, at cell 76 across and 15.5 down, accepts.
  tvrtest::RunResult r = drive("fake", kTitle,
                               "xdotool mousemove --window $W $((WIDTH * 200 / 900)) $((HEIGHT * 175 / 190)) click 1\n"
                               "xdotool key ctrl+a\n"
                               "xdotool type --delay 20 '" + zone + "'\n"
                               "xdotool key Return\nsleep 0.5\n"
                               "shot $W " + png + "\n"
                               "at 760 155\n");
  // Standard output must hold the echoed status and nothing else, so output from the launcher
  // itself would fail the test too.
  EXPECT_EQ(r.out, "exit 0\n") << r.err;
  // The launcher exits without waiting for the program, whose file may therefore turn up later;
  // the loop allows about 5 seconds.
  for (int i = 0; i < 100 && !tvrtest::path_exists(root_ + "/ran"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(tvrtest::read_file(root_ + "/ran"), "-z" + zone + "|" + zone + "\n");
  EXPECT_EQ(tvrtest::read_file(root_ + "/home/client/instsite/workzone.dat"), zone + "\n");
  EXPECT_TRUE(fs::exists(png));
}

TEST_F(Launched, CancelEndsWithMinusOne) {
  // Two cells below the spot that accepts in the test above.
  tvrtest::RunResult r = drive("fake", kTitle, "at 760 175\n");
  EXPECT_EQ(r.out, "exit 255\n") << r.err;
  EXPECT_FALSE(tvrtest::path_exists(root_ + "/home/client/instsite/workzone.dat"));
  EXPECT_FALSE(tvrtest::path_exists(root_ + "/ran"));
}

TEST_F(Launched, AMissingProgramShowsTheBoxOverTheChooser) {
  const std::string png = shot_path("zonelaunch_missing");
  fs::remove(png);
  // The script waits for the box as a second window and photographs the root window, since a
  // picture of one window would not show the box over the chooser. The pointer then moves into the
  // box before Return dismisses it.
  tvrtest::RunResult r = drive("nosuch", kTitle,
                               "B=$(xdotool search --sync --onlyvisible --name '^Error$' | head -n 1)\n"
                               "sleep 0.4\n"
                               "xwd -silent -root | xwdtopnm 2>/dev/null | pnmtopng > '" + png +
                                   "' 2>/dev/null\n"
                               "xdotool mousemove --window $B 10 10 key Return\n");
  EXPECT_EQ(r.out, "exit 255\n") << r.err;
  EXPECT_TRUE(fs::exists(png));
}

// Needs no fixture: without DISPLAY the launcher ends before there is a window to drive.
TEST(NoDisplay, ExitsWithMinusOne) {
  tvrtest::RunRequest r;
  r.program = TVR_BINARY_DIR "/zonelaunch";
  r.unset_env = {"DISPLAY"};
  tvrtest::RunResult res = tvrtest::run_program(r);
  EXPECT_EQ(res.exit_code, 255);
  EXPECT_EQ(res.err, "zonelaunch: cannot open the display\n");
}

}  // namespace

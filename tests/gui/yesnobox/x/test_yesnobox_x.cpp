// The real yesnobox on a virtual display of its own per test, driven by
// xdotool from a shell script that starts it, acts on its window and
// reports its exit code; screenshots land in <build>/screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/screenshots.h"
#include "tests/support/tempdir.h"
#include "tests/support/xdisplay.h"

namespace fs = std::filesystem;

namespace {

using tvrtest::shot_path;

// The start of every driver: runs yesnobox with the arguments in the
// background (killed after 40 s at the latest), waits for its window titled
// TITLE, and defines at(COLUMN10 ROW10): a click on the middle of the cell
// position given in tenths of a cell (the client area is 50 x 8 cells).
std::string start(const std::string& args, const std::string& title) {
  return "set -e\n"
         "timeout 40 " TVR_BINARY_DIR "/yesnobox " + args + " & P=$!\n"
         "W=$(xdotool search --sync --onlyvisible --name '^" + title + "$' | head -n 1)\n"
         "sleep 0.3\n"
         "eval $(xdotool getwindowgeometry --shell $W)\n"
         "at() { xdotool mousemove --window $W $((WIDTH * $1 / 500)) $((HEIGHT * $2 / 80)) click 1; }\n"
         "key() { xdotool mousemove --window $W 5 5 key $1; }\n"
         "shot() { xwd -silent -id $W | xwdtopnm 2>/dev/null | pnmtopng > \"$1\" 2>/dev/null; }\n";
}
const char* kFinish = "set +e\nwait $P\necho \"exit $?\"\n";
const char* kYes = "at 150 65\n";
const char* kNo = "at 350 65\n";
const char* kPause = "at 370 45\n";

class Shown : public ::testing::Test {
 protected:
  tvrtest::RunResult drive(const std::string& script) {
    tvrtest::RunRequest r;
    r.program = "/bin/sh";
    r.args = {"-c", script};
    r.set_env = {{"DISPLAY", x_.name()}, {"TZ", "UTC"}};
    return tvrtest::run_program(r);
  }
  void SetUp() override { ASSERT_TRUE(x_.ok()) << "Xvfb did not start"; }
  tvrtest::XDisplay x_;
};

TEST_F(Shown, ReturnGivesTheDefaultAnswer) {
  const std::string png = shot_path("yesnobox_question");
  fs::remove(png);
  tvrtest::RunResult r = drive(start("-tt Question -q 'Go on, %D at %T?'", "Question") +
                               "shot " + png + "\nkey Return\n" + kFinish);
  EXPECT_EQ(r.out, "exit 0\n") << r.err;
  EXPECT_TRUE(fs::exists(png));
  r = drive(start("-tt Question -def n", "Question") + "key Return\n" + kFinish);
  EXPECT_EQ(r.out, "exit 1\n") << r.err;
}

TEST_F(Shown, ClicksOnTheButtons) {
  tvrtest::TempDir dir("yesnobox-x");
  const std::string rf = dir.file("answer");
  tvrtest::RunResult r = drive(start("-tt Q", "Q") + kNo + kFinish);
  EXPECT_EQ(r.out, "exit 1\n") << r.err;
  r = drive(start("-tt Q -def n -rf " + rf, "Q") + kYes + kFinish);
  EXPECT_EQ(r.out, "exit 0\n") << r.err;
  EXPECT_TRUE(tvrtest::path_exists(rf));
  EXPECT_EQ(tvrtest::read_file(rf), "");
}

TEST_F(Shown, TheCountdownEndsAndPauseHoldsIt) {
  tvrtest::RunResult r = drive(start("-tt Count -to 2 -def n", "Count") + kFinish);
  EXPECT_EQ(r.out, "exit 1\n") << r.err;

  const std::string png = shot_path("yesnobox_paused");
  fs::remove(png);
  r = drive(start("-tt Count -to 3 -def n", "Count") + kPause +
            "sleep 4\n"
            "kill -0 $P && echo 'still asking'\n"
            "shot " + png + "\n" + kPause + kFinish);
  EXPECT_EQ(r.out, "still asking\nexit 1\n") << r.err;
  EXPECT_TRUE(fs::exists(png));
}

TEST_F(Shown, TheCloseMessageGivesTheDefault) {
  tvrtest::RunResult r =
      drive(start("-tt Closing -def n", "Closing") + TVR_WMCLOSE " $W\n" + kFinish);
  EXPECT_EQ(r.out, "exit 1\n") << r.err;
  r = drive(start("-tt Closing", "Closing") + TVR_WMCLOSE " $W\n" + kFinish);
  EXPECT_EQ(r.out, "exit 0\n") << r.err;
}

TEST(NoDisplay, ExitsWithOne) {
  tvrtest::RunRequest r;
  r.program = TVR_BINARY_DIR "/yesnobox";
  r.args = {"-q", "anyone?"};
  r.unset_env = {"DISPLAY"};
  tvrtest::RunResult res = tvrtest::run_program(r);
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_EQ(res.err, "yesnobox: cannot open the display\n");
  EXPECT_EQ(res.out, "");
}

}  // namespace

// Drilling point and spiral steps, run as the program runs them.

#include "parmprep/drill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parmprep/dispatch.h"
#include "tests/support/progrunner.h"
#include "tests/support/stepinputs.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// Runs the parmprep program with the percage and spiral keywords and compares the files it leaves.
// A test writes the parameter set and the view, drilling point or outilper.cal input first and
// starts the program last, since the files are its only input besides the keyword. percage
// produces outilper.cal and spiral reads it, but each step is tested alone with input written by
// hand. The last test calls rows_drill directly, without a run.
const char kStop[] = "Stop - Program terminated.\n";

class Drill : public ::testing::Test {
 protected:
  Drill() : env(TVR_SOURCE_DIR "/install") {}
  tvrtest::RunResult run(const char* keyword) {
    return tvrtest::run_program(tvrtest::program_path("parmprep"), {keyword}, env.root());
  }
  std::string marker() const { return env.tmp_file("erreur.tmp"); }
  // ASSERT_TRUE needs a void function and leaves only set() when it fails, so the calling test
  // goes on after the failure is recorded.
  void set(const tvrtest::ParValues& par) { ASSERT_TRUE(tvrtest::write_par(par)); }
  TestEnv env;
};

TEST_F(Drill, PercageTakesThePointsIntoTheCalculationFrame) {
  tvrtest::ParValues par;
  // Item 2 is the tool path number and has to match the number given to write_mul and write_per.
  par[2] = 3;
  set(par);
  // The translation is subtracted from each point: 15 - 10 = 5 and 25 - 20 = 5, then -2.5 - 10 =
  // -12.5 and 20 - 20 = 0. The third value passes through unchanged here.
  tvrtest::write_mul(env, 3, tvrtest::mul_translation(10, 20, 0, {0, 100, 0, 100}));
  tvrtest::write_per(env, 3, {{15, 25, 1}, {-2.5f, 20, 0}});
  // The table holds the keyword in lower case, so this run also checks that case does not matter.
  const tvrtest::RunResult r = run("PERCAGE");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(env.tmp_file("outilper.cal")),
            "         5.00000        5.00000        1.00000\r\n"
            "        -12.5000       0.000000       0.000000\r\n");
  EXPECT_FALSE(path_exists(marker()));
}

TEST_F(Drill, PercageScalesTheFrameByTheLengthFactor) {
  tvrtest::zone_factor(2.0f);
  tvrtest::ParValues par;
  par[2] = 4;
  set(par);
  tvrtest::write_mul(env, 4, tvrtest::mul_translation(10, 0, 0, {0, 1, 0, 1}));
  tvrtest::write_per(env, 4, {{30, 0, 0}});
  EXPECT_EQ(run("percage").exit_code, 0);
  // (30 - 10) in file units is 40 in working units.
  EXPECT_EQ(read_file(env.tmp_file("outilper.cal")), "         40.0000       0.000000       0.000000\r\n");
}

TEST_F(Drill, PercageWithoutDrillingPointKeepsAnOlderFile) {
  tvrtest::ParValues par;
  par[2] = 3;
  set(par);
  // No drilling point file is written for tool path 3, so the step has to leave this content as it
  // is and end without the error marker.
  write_file(env.tmp_file("outilper.cal"), " 1. 2. 3.\r\n");
  const tvrtest::RunResult r = run("percage");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(env.tmp_file("outilper.cal")), " 1. 2. 3.\r\n");
  EXPECT_FALSE(path_exists(marker()));
}

// spiral.dat for step 2, window (-10, 10, -5, 5) around (0, 0): D = sqrt(125).
std::string spiral_dat(const char* direction, const char* i77, const char* item9) {
  return std::string("         2.00000\r\n           6\r\n") + direction + "\r\n" + i77 + "\r\n" + item9 + "\r\n";
}

TEST_F(Drill, SpiralTurnsAndDirection) {
  struct Case {
    float i34, i32, i77;
    const char* direction;
    const char* i77text;
  };
  // The rows fit a sign that starts at 1 for item 34 = 2 and at -1 otherwise, and is turned by
  // item 32 = 4 and again by item 77 = 1. The first row goes 1, -1, 1.
  const Case cases[] = {
      {2, 4, 1, "           1", "           1"},  // turned over twice
      {2, 0, 0, "           1", "           0"},
      {1, 0, 0, "          -1", "           0"},
      {1, 4, 0, "           1", "           0"},
      {2.7f, 4.2f, 1.9f, "           1", "           1"},  // int() of each item
      {0, 0, 3, "          -1", "           3"},
  };
  for (const Case& c : cases) {
    tvrtest::ParValues par;
    par[2] = 6;
    par[7] = 2;
    par[9] = 0.25f;
    par[13] = 100;  // replaced by the view file's window
    par[34] = c.i34;
    par[32] = c.i32;
    par[77] = c.i77;
    set(par);
    tvrtest::write_mul(env, 6, tvrtest::mul_translation(0, 0, 0, {-10, 10, -5, 5}));
    // The first point is the centre. Measured from (50, 50), the corner (-10, -5) would be about
    // 81.4 away and give 41 turns instead of 6.
    write_file(env.tmp_file("outilper.cal"), "  0.0 0.0 7.0\r\n 50 50 0\r\n");
    const tvrtest::RunResult r = run("spiral");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(env.tmp_file("spiral.dat")), spiral_dat(c.direction, c.i77text, "        0.250000"))
        << c.i34 << " " << c.i32 << " " << c.i77;
  }
}

TEST_F(Drill, SpiralCentreOffTheMiddle) {
  tvrtest::ParValues par;
  par[2] = 6;
  par[7] = 3;
  par[13] = 0;
  par[14] = 4;
  par[15] = 0;
  par[16] = 3;
  set(par);  // no view file: the window of items 13 to 16
  write_file(env.tmp_file("outilper.cal"), " 4. 3. 0.\r\n");
  // The first 32 bytes are the step record (16 + 2) and the turns record (12 + 2), so direction
  // and the later records are not compared here.
  EXPECT_EQ(run("spiral").exit_code, 0);
  // The farthest corner (0, 0) is 5 away: int(5 / 3) + 1 = 2 turns.
  EXPECT_EQ(read_file(env.tmp_file("spiral.dat")).substr(0, 32), "         3.00000\r\n           2\r\n");
}

// Item 7, the step that divides the distance, is not set here. The program stops in a controlled
// way: exit code 0, the stop text, the marker and no spiral.dat.
TEST_F(Drill, SpiralStepZeroStops) {
  tvrtest::ParValues par;
  par[2] = 6;
  set(par);
  write_file(env.tmp_file("outilper.cal"), " 0. 0. 0.\r\n");
  const tvrtest::RunResult r = run("spiral");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kStop);
  EXPECT_FALSE(path_exists(env.tmp_file("spiral.dat")));
  EXPECT_TRUE(path_exists(marker()));
}

TEST_F(Drill, SpiralWithoutDrillingPointsEndsTheRun) {
  tvrtest::ParValues par;
  par[2] = 6;
  par[7] = 2;
  set(par);
  const tvrtest::RunResult r = run("spiral");
  EXPECT_EQ(r.exit_code, 1);
  // rfind with position 0 tests for a prefix, so the rest of the message may vary. Unlike a stop,
  // a missing outilper.cal gives exit code 1.
  EXPECT_EQ(r.err.rfind("run-time error ", 0), 0u);
  EXPECT_TRUE(path_exists(marker()));
  EXPECT_FALSE(path_exists(env.tmp_file("spiral.dat")));
}

TEST(DrillRows, KeywordsAndOrder) {
  KeywordTable t;
  rows_drill(t);
  // ASSERT ends the test on a wrong count, before the indexing below could run past the rows.
  ASSERT_EQ(t.rows().size(), 2u);
  EXPECT_STREQ(t.rows()[0].keyword, "spiral");
  EXPECT_EQ(t.rows()[0].order, 55);
  EXPECT_STREQ(t.rows()[1].keyword, "percage");
  EXPECT_EQ(t.rows()[1].order, 57);
}

}  // namespace

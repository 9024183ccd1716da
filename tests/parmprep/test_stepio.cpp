// Conventions of the steps: control-file records against the layouts, the
// open forms, flags, stops on values with no real result, the parameter set
// copy, the view window and the side-file names.

#include "parmprep/stepio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "numeric/trterror.h"
#include "recio/unit.h"
#include "tests/support/stepinputs.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// Checks the shared helpers the steps are built on: writing control files in fixed and list
// layouts, creating flag files, turning numbers into integers, and reading, changing and writing
// the parameter set. The tests call the helpers directly in a temporary installation and compare
// the resulting bytes. Cases that end the program run in a child process, whose effects are read
// back from disk. The destructor closes every unit before the environment goes away, so a unit
// left open by one test cannot disturb the next.
class Steps : public ::testing::Test {
 protected:
  Steps() : env(TVR_SOURCE_DIR "/install") { GTEST_FLAG_SET(death_test_style, "fast"); }
  ~Steps() override {
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
  }
  std::string tmp(const char* name) const { return env.tmp_file(name); }
  std::string out_file() const { return env.root_file("console.out"); }
  TestEnv env;
};

TEST_F(Steps, FormattedRecordsOfTheControlFiles) {
  struct Case {
    const char* format;
    std::initializer_list<CtlValue> values;
    const char* record;
  };
  // A value too wide for its field fills it with asterisks: 1.0e9 with two decimals needs 13
  // columns and gets ten stars, and 12345 in an i4 field gets four. 12.345f is stored slightly
  // above 12.345, so it rounds up to 12.35.
  const Case cases[] = {
      {"(2f10.2,2i4)", {0.5f, 0.01f, 1, 0}, "      0.50      0.01   1   0"},
      {"(2f10.3,2i4)", {1.25f, 0.05f, 0, 0}, "     1.250     0.050   0   0"},
      {"(f10.2,2i4,2f10.2)", {6.0f, 2, 999, 0.8f, 12.345f}, "      6.00   2 999      0.80     12.35"},
      {"(f10.3,2i4,2f10.3)", {-2.5f, 0, 0, -2.5f, -2.5f}, "    -2.500   0   0    -2.500    -2.500"},
      {"(2f10.2,2i4)", {1.0e9f, 0.01f, 12345, 0}, "**********      0.01****   0"},
  };
  for (const Case& c : cases) {
    const recio::Format f(c.format);
    ctl_formatted(10, "$TMP/opt01", Open::Wopen, f, c.values);
    EXPECT_EQ(read_file(tmp("opt01")), std::string(c.record) + "\r\n") << c.format;
  }
  // Two fields of ten and two of four columns: 2 * 10 + 2 * 4 = 28.
  EXPECT_EQ(std::string("      0.50      0.01   1   0").size(), 28u);
}

TEST_F(Steps, ListDirectedRecords) {
  // A list record begins with one blank, then gives 15 columns to a real and 11 to an integer.
  // Reals show six significant digits; 0.015 and 1.0e7 take the exponent form, 250.5 does not.
  ctl_list(10, "$TMP/dmax.dat", Open::Direct, {0.015f, 40});
  EXPECT_EQ(read_file(tmp("dmax.dat")), "    0.150000E-01         40\r\n");
  ctl_list(12, "$TMP/opt01", Open::Wopen, {2.5f, 0.01f, 1, 0});
  EXPECT_EQ(read_file(tmp("opt01")), "         2.50000   0.100000E-01          1          0\r\n");
  // Unlike ctl_list, which puts all values on one line, this writes a record for each value.
  ctl_records(11, "$TMP/fenetre", Open::Direct, {-10.0f, 250.5f, 0.0f, 1.0e7f});
  EXPECT_EQ(read_file(tmp("fenetre")),
            "        -10.0000\r\n         250.500\r\n        0.000000\r\n    0.100000E+08\r\n");
  ctl_records(10, "$TMP/spiral.dat", Open::Wopen, {2.0f, 6, -1, 0, 0.01f});
  EXPECT_EQ(read_file(tmp("spiral.dat")),
            "         2.00000\r\n           6\r\n          -1\r\n           0\r\n    0.100000E-01\r\n");
  // A whole file is replaced, never appended to.
  ctl_list(10, "$TMP/dmax.dat", Open::Wopen, {7});
  EXPECT_EQ(read_file(tmp("dmax.dat")), "           7\r\n");
}

TEST_F(Steps, FlagsAreDeletedFirst) {
  struct Case {
    bool before, test, after;
  };
  // The second and fourth cases start without a file. When both before and test are true the flag
  // must come out empty, which shows that the old file is removed and not merely kept.
  const Case cases[] = {{true, false, false}, {false, true, true}, {true, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    if (c.before) write_file(tmp("level.tmp"), "old marker");
    ctl_flag_if(11, "$TMP/level.tmp", Open::Direct, c.test);
    EXPECT_EQ(path_exists(tmp("level.tmp")), c.after) << c.before << c.test;
    if (c.after) {
      EXPECT_EQ(read_file(tmp("level.tmp")), "");
    }
    std::remove(tmp("level.tmp").c_str());
  }
  ctl_flag(10, "$TMP/nocentre.tmp", Open::Wopen);
  EXPECT_TRUE(path_exists(tmp("nocentre.tmp")));
}

TEST_F(Steps, FailedOpenSkipsTheFileAndTheStepGoesOn) {
  // A directory under the file's name makes the open fail whatever the user's rights are.
  std::filesystem::create_directories(tmp("opt02"));
  testing::internal::CaptureStdout();
  ctl_list(10, "$TMP/opt02", Open::Wopen, {1.0f, 2});
  ctl_list(11, "$TMP/opt02", Open::Direct, {1.0f, 2});  // silent
  ctl_list(10, "$TMP/opt01", Open::Wopen, {3});
  std::fflush(stdout);
  // Wopen reports the failure with the name as passed, $TMP not expanded, and Direct says nothing.
  // The write to opt01 reuses unit 10, so a failed open must not leave the unit connected.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " erreur dans WOPEN de parmprep\n $TMP/opt02\n");
  EXPECT_EQ(read_file(tmp("opt01")), "           3\r\n");
  EXPECT_FALSE(recio::connected(10));
  EXPECT_FALSE(recio::connected(11));
}

TEST_F(Steps, ValuesWithNoRealResultStop) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The older content must survive although the first value of the list is valid: the values are
  // checked before the file is replaced.
  write_file(tmp("opt01"), "older\r\n");
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out_file());
        ctl_list(10, "$TMP/opt01", Open::Wopen, {1.0f, nan});
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(out_file()), "Stop - Program terminated.\n");
  EXPECT_EQ(read_file(tmp("opt01")), "older\r\n");
  EXPECT_EXIT(step_int(inf), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(step_int(nan), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(step_div(5, 0), ::testing::ExitedWithCode(0), "");
  // The set is not written when one of its items has no value.
  tvrtest::ParValues par;
  par[2] = 4;
  ASSERT_TRUE(tvrtest::write_par(par));
  const std::string before = read_file(tmp("outil.par"));
  EXPECT_EXIT(
      {
        StepSet set;
        set.read();
        set.item(7) = inf;
        set.write();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(tmp("outil.par")), before);
}

TEST(StepNumbers, TruncationSaturatesAndDivisions) {
  struct Case {
    double x;
    int i;
  };
  // Finite values out of range are held at the nearest int limit, whereas infinity and NaN stop
  // the program. The lowest int is written as -2147483647 - 1 because 2147483648 is not an int
  // literal.
  const Case cases[] = {{2.9, 2}, {-2.9, -2}, {0.0, 0}, {-0.5, 0}, {3e9, 2147483647}, {-3e9, -2147483647 - 1},
                        {2147483647.5, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(step_int(c.x), c.i) << c.x;
  EXPECT_EQ(step_int(2.5f), 2);
  // Division drops the fraction toward zero, so -3.5 gives -3 and not -4.
  EXPECT_EQ(step_div(7, -2), -3);
  // The true quotient, 2147483648, does not fit an int and the plain C++ division would be
  // undefined, so the result is held at the upper limit.
  EXPECT_EQ(step_div(-2147483647 - 1, -1), 2147483647);
  EXPECT_EQ(step_count(5000000000LL), 2147483647);
  EXPECT_EQ(step_count(-12), -12);
}

TEST_F(Steps, ParameterSetCopy) {
  StepSet empty;
  EXPECT_FALSE(empty.loaded());
  empty.read();  // no outil.par: item 1 = 0, the copy stays zeroed
  EXPECT_FALSE(empty.loaded());
  for (int k = 1; k <= PAR_ITEMS; ++k) EXPECT_EQ(empty.item(k), 0.0f) << k;
  EXPECT_EQ(std::string(empty.labels, 80), std::string(80, ' '));

  tvrtest::zone_factor(2.0f);
  tvrtest::ParValues par;
  par[2] = 20003;
  par[7] = 1.5f;  // a length: scaled by the factor when read
  par[28] = 301;
  ASSERT_TRUE(tvrtest::write_par(par));
  StepSet set;
  set.read();
  EXPECT_TRUE(set.loaded());
  EXPECT_EQ(set.number(), 20003);
  // The length 1.5 is doubled on reading, while item 28 is a code and stays 301. Writing divides
  // again: the second read gives 3.0, where a set stored in scaled units would give 6.0.
  EXPECT_EQ(set.item(7), 3.0f);
  EXPECT_EQ(set.item(28), 301.0f);
  set.item(28) = 304;
  set.write();
  StepSet again;
  again.read();
  EXPECT_EQ(again.item(7), 3.0f);
  EXPECT_EQ(again.item(28), 304.0f);
  // Item 44 was never set here, yet it reads 3 after the round trip.
  EXPECT_EQ(again.item(44), 3.0f);
}

TEST_F(Steps, ViewWindowAndNames) {
  tvrtest::ParValues par;
  par[2] = 5;
  par[13] = -1;
  par[14] = 1;
  par[15] = -2;
  par[16] = 2;
  tvrtest::write_par(par);
  StepSet set;
  set.read();
  // Items 13 to 16 serve as a fallback. Once the view file of path 5 exists, its window replaces
  // all four values.
  Window w = step_window(set);  // no view file: the items
  EXPECT_EQ(w.xmin, -1.0f);
  EXPECT_EQ(w.ymax, 2.0f);
  tvrtest::write_mul(env, 5, tvrtest::mul_translation(0, 0, 0, {-10, 10, -5, 5}));
  w = step_window(set);
  EXPECT_EQ(w.xmin, -10.0f);
  EXPECT_EQ(w.xmax, 10.0f);
  EXPECT_EQ(w.ymin, -5.0f);
  EXPECT_EQ(w.ymax, 5.0f);

  EXPECT_EQ(step_file(set, ".mul"), env.zone_file("outil5.mul"));
  // The number splits at 10000: 30007 is 3 * 10000 + 7 and gives outil7.3. A plain number such as
  // 5 has no second part, and 0 means the current set in the temporary directory.
  EXPECT_EQ(step_file(30007, ".per"), env.zone_file("outil7.3.per"));
  EXPECT_EQ(step_file(0, ".par"), env.tmp_file("outil.par"));
}

TEST_F(Steps, ArgumentTwoAsNumbers) {
  // Arguments come as fields padded with blanks to KEYWORD_LEN; the extra char is for the
  // literal's terminator. Leading blanks are skipped, and a field of blanks yields the default
  // passed by the caller.
  char field[KEYWORD_LEN + 1] = "  0.1               ";
  StepArgs a{field, KEYWORD_LEN, 0};
  EXPECT_EQ(step_arg_real(a, 0.02f), 0.1f);
  char blank[KEYWORD_LEN + 1] = "                    ";
  StepArgs b{blank, KEYWORD_LEN, 0};
  EXPECT_EQ(step_arg_real(b, 0.02f), 0.02f);
  char i[KEYWORD_LEN + 1] = "-7                  ";
  StepArgs c{i, KEYWORD_LEN, 0};
  EXPECT_EQ(step_arg_int(c), -7);
}

}  // namespace

// Keyword test and dispatch of parmprep over tables given by the tests, and
// the main program as a binary.

#include "parmprep/dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "numeric/trterror.h"
#include "parmprep/stepio.h"
#include "recio/rtl.h"
#include "recio/unit.h"
#include "tests/support/progrunner.h"
#include "tests/support/stepinputs.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::path_exists;
using tvrtest::read_file;
using tvrtest::write_file;

// motcle upper-cases the keyword but not the argument, then compares 20 characters. A shorter or
// longer name within those 20 is no match, while a 21st character on either side is ignored.
TEST(Motcle, ComparesTwentyUpperCasedCharacters) {
  struct Case {
    const char* arg;  // as the main program holds it: upper-cased
    const char* keyword;
    bool equal;
  };
  const Case cases[] = {
      {"TVRPAR.CR", "tvrpar.cr", true},
      {"TVRPAR.CR", "TvrPar.cr", true},
      {"tvrpar.cr", "tvrpar.cr", false},  // the field is not upper-cased here
      {"TVRPAR.CRX", "tvrpar.cr", false},
      {"TVRPAR.C", "tvrpar.cr", false},
      {"", "tvrpar.cr", false},
      {"CHAINEZNIV2", "chainezniv2", true},
      {"CHAINEZNIV", "chainezniv2", false},
      {"ABCDEFGHIJKLMNOPQRSTU", "abcdefghijklmnopqrst", true},  // 21 characters: the first 20 count
      {"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrstu", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(motcle(c.arg, static_cast<int>(std::strlen(c.arg)), c.keyword, static_cast<int>(std::strlen(c.keyword))),
              c.equal)
        << c.arg << " / " << c.keyword;
  }
}

// What the test steps saw.
struct Seen {
  // Stays empty when no step ran, which the tests use to recognise a keyword without a match.
  std::string step;
  std::string arg2;
  int mode = -1;
};
// Shared by all the test steps, as their lambdas capture nothing. It keeps the last step's values,
// so it must be reset before a check that expects no step.
Seen seen;

void record(const char* name, const StepArgs& a) {
  seen.step = name;
  seen.arg2 = a.arg2 ? std::string(a.arg2, static_cast<size_t>(a.arg2len)) : "<none>";
  seen.mode = a.mode;
}

KeywordTable test_table() {
  KeywordTable t;
  // Added out of order: the table compares by order.
  t.add({65, "aj_angle", [](const StepArgs& a) { record("aj_angle", a); }, ArgUse::Arg2});
  t.add({1, "tvrpar.cr", [](const StepArgs& a) { record("cr", a); }});
  // Shares its step name with the row above and differs in the mode, so a test can see that the
  // mode comes from the row.
  t.add({23, "tvrpar.con", [](const StepArgs& a) { record("confs", a); }, ArgUse::Mode, 3});
  t.add({24, "tvrpar.fsx", [](const StepArgs& a) { record("confs", a); }, ArgUse::Mode, 1});
  // Replaces the recorded mode with the number read from argument two; this is the row that fails
  // when the argument is no number.
  t.add({51, "change_mode", [](const StepArgs& a) {
           record("change_mode", a);
           seen.mode = step_arg_int(a);
         },
         ArgUse::Arg2});
  t.add({53, "newcol", [](const StepArgs& a) { record("newcol", a); }, ArgUse::Arg2});
  return t;
}

class Dispatch : public ::testing::Test {
 protected:
  Dispatch() : env(TVR_SOURCE_DIR "/install") {
    GTEST_FLAG_SET(death_test_style, "fast");
    trt_reset_for_tests();
    seen = Seen{};
  }
  // Clears the trt state and the program arguments, so the next test does not start with those of
  // this one.
  ~Dispatch() override {
    trt_reset_for_tests();
    recio::init_args(0, nullptr);
  }

  // Runs the dispatcher in this process with the given arguments.
  void run(std::vector<std::string> args) {
    // The first entry stands for the program's name, as in main, so the keyword becomes argument
    // one.
    args.insert(args.begin(), "parmprep");
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args must not change from here until the run
    // is over.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    recio::init_args(static_cast<int>(args.size()), argv.data());
    trt_reset_for_tests();
    testing::internal::CaptureStdout();
    // The return value is 0 whether or not a keyword matched; only the console text and the
    // recorded step tell the two apart.
    EXPECT_EQ(parmprep_run(test_table()), 0);
    std::fflush(stdout);
    console = testing::internal::GetCapturedStdout();
  }

  TestEnv env;
  std::string console;
};

// Printed when the keyword is unknown and also when there is none.
const std::string kNoMatch = " erreur dans parmprep:extansion pas trouve\n";
const std::string kBlank20(20, ' ');

// A keyword without a match is reported on the console but is no error: the run returns normally
// and leaves no erreur.tmp.
TEST_F(Dispatch, KeywordsInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    const char* step;  // "" when nothing runs
  };
  const Case cases[] = {
      {{"TVRPAR.CR"}, "cr"},
      {{"tvrpar.cr"}, "cr"},
      {{"Tvrpar.Cr"}, "cr"},
      {{"tvrpar.cr           X"}, "cr"},  // 21 characters: compared on the first 20
      {{"tvrpar.crs"}, ""},
      {{"tvrpar.c"}, ""},
      {{}, ""},
      {{"tvrpar.cr", "ignored"}, "cr"},
  };
  for (const Case& c : cases) {
    seen = Seen{};
    run(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(seen.step, c.step) << what;
    EXPECT_EQ(console, std::string(c.step).empty() ? kNoMatch : "") << what;
    EXPECT_FALSE(path_exists(env.tmp_file("erreur.tmp"))) << what;
  }
}

// Argument two reaches the step as a field of 20 characters: "AbC" gets 17 blanks, a missing
// argument gives 20 blanks, and a longer one is cut after the 20th. Rows that take a mode pass no
// argument, even when the command line has one.
TEST_F(Dispatch, ArgumentTwoKeepsItsCaseAndModesComeFromTheRow) {
  run({"AJ_ANGLE", "AbC"});
  EXPECT_EQ(seen.step, "aj_angle");
  EXPECT_EQ(seen.arg2, "AbC" + std::string(17, ' '));
  run({"newcol"});
  EXPECT_EQ(seen.step, "newcol");
  EXPECT_EQ(seen.arg2, kBlank20);
  run({"newcol", "0.1234567890123456789012"});
  EXPECT_EQ(seen.arg2, "0.123456789012345678");
  run({"change_mode", "  42"});
  EXPECT_EQ(seen.mode, 42);
  run({"tvrpar.con", "x"});
  EXPECT_EQ(seen.step, "confs");
  EXPECT_EQ(seen.mode, 3);
  EXPECT_EQ(seen.arg2, "<none>");
  run({"TVRPAR.FSX"});
  EXPECT_EQ(seen.mode, 1);
}

TEST_F(Dispatch, ArgumentTwoThatIsNoNumberEndsTheRun) {
  for (const char* bad : {"abc", ""}) {
    std::vector<std::string> args = {"parmprep", "change_mode"};
    // The empty case leaves the argument out altogether; the step then gets a blank field, which
    // is no number either.
    if (*bad) args.push_back(bad);
    EXPECT_EXIT(
        {
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          recio::init_args(static_cast<int>(args.size()), argv.data());
          parmprep_run(test_table());
        },
        ::testing::ExitedWithCode(1), "run-time error ")
        << bad;
    // The run ends inside the step, so the marker with the version line stays behind.
    EXPECT_EQ(read_file(env.tmp_file("erreur.tmp")), std::string(" ") + PARMPREP_VERSION + "\r\n");
    // A marker left here would stop the next child before it reached its keyword.
    std::remove(env.tmp_file("erreur.tmp").c_str());
  }
}

// add keeps the rows sorted by order, and rows of equal order stay as they were added. Order 12
// therefore comes before 40 although it was added later, and of the two rows with 12 the first
// added is the one that runs.
TEST_F(Dispatch, FirstOfEqualKeywordsWins) {
  KeywordTable t;
  t.add({40, "same", [](const StepArgs& a) { record("later", a); }});
  t.add({12, "same", [](const StepArgs& a) { record("earlier", a); }});
  t.add({12, "same", [](const StepArgs& a) { record("added second", a); }});
  ASSERT_EQ(t.rows().size(), 3u);
  EXPECT_EQ(t.rows()[0].order, 12);
  EXPECT_EQ(t.rows()[2].order, 40);
  std::string a0 = "parmprep", a1 = "SAME";
  char* argv[] = {a0.data(), a1.data(), nullptr};
  recio::init_args(2, argv);
  parmprep_run(t);
  EXPECT_EQ(seen.step, "earlier");
}

// The tab and the closing quote belong to the text, which is also what erreur.tmp holds after a
// failed run.
TEST(Identity, VersionLineOfParmprep) {
  EXPECT_EQ(std::string(PARMPREP_VERSION), "@(#)parmprep\t1.149 01/10/00 TALVOR VERSION \"");
}

// ---- the program ----------------------------------------------------------

class Program : public ::testing::Test {
 protected:
  // These tests start the real binary on the directory tree of env, so its own keyword table is
  // used and results show only in files, output and exit code.
  Program() : env(TVR_SOURCE_DIR "/install") {}
  tvrtest::RunResult run(const std::vector<std::string>& args) {
    return tvrtest::run_program(tvrtest::program_path("parmprep"), args, env.root());
  }
  TestEnv env;
};

// Without a keyword the parameter file stays byte for byte the same and no error marker is left.
// An existing journal file is removed all the same.
TEST_F(Program, NoArgumentsChangesNothing) {
  tvrtest::ParValues par;
  par[2] = 3;
  ASSERT_TRUE(tvrtest::write_par(par));
  const std::string before = read_file(env.tmp_file("outil.par"));
  write_file(env.tmp_file("journal"), "x");
  const tvrtest::RunResult r = run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kNoMatch);
  EXPECT_EQ(read_file(env.tmp_file("outil.par")), before);
  EXPECT_FALSE(path_exists(env.tmp_file("erreur.tmp")));
  EXPECT_FALSE(path_exists(env.tmp_file("journal")));
}

// The keyword is a real one and its input files are in place, so the missing outilper.cal shows
// that the marker alone stopped the run. The message quotes the marker's text, the marker itself
// stays for the next program, and the exit code is still 0.
TEST_F(Program, LeftoverMarkerStopsBeforeTheKeyword) {
  write_file(env.tmp_file("erreur.tmp"), " xysweep 1.2\r\n");
  tvrtest::ParValues par;
  par[2] = 3;
  tvrtest::write_par(par);
  tvrtest::write_per(env, 3, {{1, 2, 3}});
  const tvrtest::RunResult r = run({"percage"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            " A previous error has been detected. Previous program was:\n -  xysweep 1.2\n"
            "Stop - Program terminated.\n");
  EXPECT_EQ(read_file(env.tmp_file("erreur.tmp")), " xysweep 1.2\r\n");
  EXPECT_FALSE(path_exists(env.tmp_file("outilper.cal")));
}

}  // namespace

// Parameter-forcing steps, run as the program runs them.

#include "parmprep/forcing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "parmprep/dispatch.h"
#include "tests/support/stepcase.h"

namespace {

using tvrtest::lr;
using tvrtest::rec;

// Checks steps that overwrite items of the parameter set with fixed, switched or limited values. A
// test writes a set, runs one keyword, with an argument where the step takes one, and reads the
// set back; some steps also write small data files for the old and new step values. Runs that must
// not change anything compare the set byte for byte, both after a controlled stop and after a
// run-time error. The last test checks the table rows directly, including how each keyword uses
// its argument.
class Forcing : public StepTest {};

// items are set before the run and want is compared after it. An item missing from want is not
// checked, so a new side effect of a step needs its own entry.
struct Case {
  const char* keyword;
  std::vector<std::string> args;
  std::map<int, float> items;
  std::map<int, float> want;
};

TEST_F(Forcing, ItemsOfEachStep) {
  // aj_angle adds its argument to item 45 and keeps the result within 5 to 85: 30 + 100 gives 85,
  // 30 - 100 gives 5 and 30 + 2.5 gives 32.5. tvrpar.951 and tvrpar.con switch item 8 after
  // cutting it to an integer, so 0.6 and 0.7 count as 0 and become 1. project.tmp raises 2 to 3 in
  // item 27 and 0 to 1 in item 22, but leaves 3.5 and 1.7 alone.
  const Case cases[] = {
      {"tvrpar.cp", {}, {{7, 1}, {8, 1}, {21, 3}}, {{1, 1}, {7, 3}, {8, 0}, {9, 0.01f}, {21, 1}}},
      {"tvrpar.cs", {}, {{7, 1}, {21, 3}}, {{7, 1}, {8, 1}, {9, 0.01f}, {21, 1}}},
      {"tvrpar.cr1", {}, {{3, 4}, {4, 6}, {7, 2}, {8, 1}, {10, 0.3f}, {21, 2}},
       {{1, 1}, {3, 0.2f}, {4, 0}, {7, 0.5f}, {8, 0}, {9, 0.01f}, {10, 0}, {21, 1}}},
      {"tvrpar.97", {}, {{3, 1}, {4, 6}}, {{3, 1}, {4, 0}}},
      {"project.tmp", {}, {{27, 3.5f}, {22, 1.7f}}, {{27, 3.5f}, {22, 1.7f}}},
      {"project.tmp", {}, {{27, 2}, {22, 0}}, {{27, 3}, {22, 1}}},
      {"tvrpar.951", {}, {{8, 0.6f}}, {{1, 1}, {2, 951}, {8, 1}}},
      {"lim_ext", {}, {{40, 1}}, {{40, 3}}},
      {"change_mode", {"601"}, {{28, 505}}, {{28, 601}}},
      {"aj_angle", {"100"}, {{28, 506}, {45, 30}}, {{45, 85}}},
      {"aj_angle", {"-100"}, {{28, 506.5f}, {45, 30}}, {{45, 5}}},
      {"aj_angle", {"2.5"}, {{28, 506}, {45, 30}}, {{45, 32.5f}}},
      {"tvrpar.fsx", {}, {{8, 1}, {21, 3}}, {{8, 0}, {21, 1}, {13, -1}, {14, 2}, {15, -3}, {16, 4}}},
      {"tvrpar.fsy", {}, {{8, 0}}, {{8, 1}, {21, 1}, {13, -1}}},
      {"tvrpar.con", {}, {{8, 0.7f}}, {{8, 1}, {21, 1}, {16, 4}}},
      {"tvrpar.con", {}, {{8, 1}}, {{8, 0}}},
  };
  for (const Case& c : cases) {
    tvrtest::ParValues par;
    par[2] = 7;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    // The fsx, fsy and con rows expect this window in items 13 to 16, in the order low X, high X,
    // low Y, high Y.
    tvrtest::write_mul(env, 7, tvrtest::mul_translation(0, 0, 0, {-1, 2, -3, 4}));
    const tvrtest::RunResult r = run(c.keyword, c.args);
    const std::string where = std::string(c.keyword) + (c.args.empty() ? "" : " " + c.args[0]);
    EXPECT_EQ(r.exit_code, 0) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_FALSE(marker()) << where;
    const tvrtest::ParValues back = tvrtest::read_par();
    // The values pass through a text file, so 0.01 or 0.2 need not come back with the same bits.
    for (const auto& [k, v] : c.want) EXPECT_NEAR(back[k], v, 1e-5) << "item " << k << " " << where;
  }
}

// Item 8 = 1 acts like moving item 21 one place back in the cycle 1, 2, 3, 4: item 21 = 4 then
// gives 20, as 3 does with item 8 = 0. With item 27 = 0 just the tens digit of the code is left,
// so 21 becomes 2 and 10 becomes 1. Item 27 = 2.9 counts as 2.
TEST_F(Forcing, ChFimCombinedModeCode) {
  const struct {
    float i8, i21, i27, want;
  } cases[] = {
      {0, 3, 2, 20}, {0, 4, 2, 11}, {0, 1, 2, 21}, {0, 2, 2, 10}, {0, 1, 0, 2}, {0, 2, 0, 1},
      {1, 2, 2, 21}, {1, 4, 2, 20}, {1, 1, 2, 11}, {1, 3, 2, 10}, {1, 4, 0, 2}, {1, 3, 2.9f, 10},
  };
  for (const auto& c : cases) {
    tvrtest::ParValues par;
    par[2] = 7;
    par[8] = c.i8;
    par[21] = c.i21;
    par[27] = c.i27;
    set(par);
    EXPECT_EQ(run("ch_fim.tmp").exit_code, 0);
    tvrtest::expect_items(tvrtest::read_par(), {{34, c.want}, {21, 1}},
                          std::to_string(c.i8) + " " + std::to_string(c.i21) + " " + std::to_string(c.i27));
  }
}

TEST_F(Forcing, Tvrpar951TwiceReturnsTheSide) {
  tvrtest::ParValues par;
  par[2] = 7;
  par[8] = 1;
  set(par);
  EXPECT_EQ(run("tvrpar.951").exit_code, 0);
  EXPECT_EQ(tvrtest::read_par()[8], 0.0f);
  // The second run starts from the set the first one wrote, which already names tool path 951. It
  // shows that the side is switched each time and not set to a fixed value.
  EXPECT_EQ(run("tvrpar.951").exit_code, 0);
  EXPECT_EQ(tvrtest::read_par()[8], 1.0f);
}

TEST_F(Forcing, AjAngleForAnotherTypeReadsAndWritesNothing) {
  tvrtest::ParValues par;
  par[2] = 7;
  par[28] = 505;
  par[45] = 30;
  set(par);
  const std::string before = par_bytes();
  // "abc" causes no error because the type in item 28 is tested before the argument is read. With
  // type 506 such an argument ends the run.
  for (const char* arg : {"100", "abc"}) {
    const tvrtest::RunResult r = run("aj_angle", {arg});
    EXPECT_EQ(r.exit_code, 0) << arg;
    EXPECT_EQ(par_bytes(), before) << arg;
  }
}

TEST_F(Forcing, ArgumentsWithoutANumberEndTheRun) {
  // Text that is no number and a missing argument have to fail in the same way, for both keywords
  // that read an argument.
  const std::pair<const char*, std::vector<std::string>> runs[] = {
      {"change_mode", {"abc"}}, {"change_mode", {}}, {"aj_angle", {"x1"}}, {"aj_angle", {}}};
  for (const auto& [kw, args] : runs) {
    clear_tmp({"erreur.tmp"});
    tvrtest::ParValues par;
    par[2] = 7;
    // aj_angle reads its argument only for type 506. With another type its two rows would end
    // normally.
    par[28] = 506;
    set(par);
    const std::string before = par_bytes();
    const tvrtest::RunResult r = run(kw, args);
    EXPECT_EQ(r.exit_code, 1) << kw;
    EXPECT_EQ(r.err.rfind("run-time error ", 0), 0u) << kw << r.err;
    EXPECT_TRUE(marker()) << kw;
    EXPECT_EQ(par_bytes(), before) << kw;
  }
}

TEST_F(Forcing, Tvrpar97StopsWithoutASetOrPath) {
  for (int which : {1, 2}) {
    clear_tmp({"erreur.tmp"});
    tvrtest::ParValues par;
    par[2] = 7;
    // A normal run sets item 4 to 0, so unchanged bytes below prove that the stop comes before any
    // write.
    par[4] = 3;
    // Item 1 or item 2 is zero in turn; either one alone must stop the run.
    par[which] = 0;
    set(par);
    const std::string before = par_bytes();
    const tvrtest::RunResult r = run("tvrpar.97");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kStop);
    EXPECT_TRUE(marker());
    EXPECT_EQ(par_bytes(), before);
  }
}

TEST_F(Forcing, Cs1ByOperationType) {
  // files tells whether the type makes the step write niveau.dat and opt01, and step is the value
  // item 7 ends with.
  const struct {
    float type;
    bool files;
    float step;
  } cases[] = {{505, true, 0.15f}, {304, true, 0.15f}, {305.8f, true, 0.15f}, {506, true, 0.15f}, {601, false, 2}};
  for (const auto& c : cases) {
    // The 601 row comes last and expects no files, so those of the earlier rows have to be
    // removed.
    clear_tmp({"niveau.dat", "opt01"});
    tvrtest::ParValues par;
    par[2] = 7;
    par[7] = 2;
    par[8] = 1;
    par[21] = 3;
    par[28] = c.type;
    set(par);
    EXPECT_EQ(run("tvrpar.cs1").exit_code, 0);
    if (c.files) {
      // niveau.dat keeps the former item 7, 2, while opt01 holds the new step 0.15 that also
      // replaces item 7 in the set. The old value must be saved before it is overwritten.
      EXPECT_EQ(tmp("niveau.dat"), rec(lr("2.00000"))) << c.type;
      EXPECT_EQ(tmp("opt01"), rec(lr("0.150000"))) << c.type;
    } else {
      EXPECT_FALSE(has("niveau.dat"));
      EXPECT_FALSE(has("opt01"));
    }
    tvrtest::expect_items(tvrtest::read_par(), {{7, c.step}, {8, 0}, {9, 0.01f}, {21, 1}}, std::to_string(c.type));
  }
}

TEST_F(Forcing, Cs2WritesThreeFiles) {
  tvrtest::ParValues par;
  par[2] = 7;
  par[7] = 1.25f;
  par[8] = 1;
  // Type 601 makes tvrpar.cs1 skip its files, but tvrpar.cs2 writes them all the same.
  par[28] = 601;
  set(par);
  EXPECT_EQ(run("tvrpar.cs2").exit_code, 0);
  EXPECT_EQ(tmp("niveau.dat"), rec(lr("1.25000")));
  EXPECT_EQ(tmp("opt01"), rec(lr("0.150000")));
  // opt01z repeats the value that goes into item 19, just as opt01 repeats the new item 7.
  EXPECT_EQ(tmp("opt01z"), rec(lr("0.500000")));
  tvrtest::expect_items(tvrtest::read_par(),
                        {{1, 1}, {7, 0.15f}, {8, 0}, {9, 0.01f}, {19, 0.5f}, {45, 5}, {21, 1}}, "cs2");
}

TEST(ForcingRows, KeywordsOrderAndArguments) {
  KeywordTable t;
  rows_forcing(t);
  struct Want {
    int order;
    const char* keyword;
    ArgUse use;
    int mode;
  };
  // The three rows with a mode carry 1, 2 and 3 for fsx, fsy and con, which is what separates
  // these keywords in the table.
  const Want want[] = {{2, "tvrpar.cp", ArgUse::None, 0},   {3, "tvrpar.cs", ArgUse::None, 0},
                       {4, "tvrpar.cs1", ArgUse::None, 0},  {5, "tvrpar.cr1", ArgUse::None, 0},
                       {9, "tvrpar.97", ArgUse::None, 0},   {23, "tvrpar.con", ArgUse::Mode, 3},
                       {24, "tvrpar.fsx", ArgUse::Mode, 1}, {25, "tvrpar.fsy", ArgUse::Mode, 2},
                       {32, "project.tmp", ArgUse::None, 0}, {38, "ch_fim.tmp", ArgUse::None, 0},
                       {42, "tvrpar.951", ArgUse::None, 0}, {50, "tvrpar.cs2", ArgUse::None, 0},
                       {51, "change_mode", ArgUse::Arg2, 0}, {58, "lim_ext", ArgUse::None, 0},
                       {65, "aj_angle", ArgUse::Arg2, 0}};
  ASSERT_EQ(t.rows().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.rows()[i].order, want[i].order);
    EXPECT_STREQ(t.rows()[i].keyword, want[i].keyword);
    EXPECT_EQ(t.rows()[i].use, want[i].use);
    // mode is compared just for rows that use it; the 0 in the other entries is a filler.
    if (want[i].use == ArgUse::Mode) EXPECT_EQ(t.rows()[i].mode, want[i].mode);
  }
}

}  // namespace

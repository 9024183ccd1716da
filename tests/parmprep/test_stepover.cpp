// Step-over and option-file steps, run as the program runs them.

#include "parmprep/stepover.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "parmprep/dispatch.h"
#include "tests/support/stepcase.h"

namespace {

using tvrtest::li;
using tvrtest::lr;
using tvrtest::rec;
using tvrtest::recs;

// Expected files: bytes, or nullptr for a file that must not exist.
using Files = std::map<std::string, const char*>;

// Runs the keywords that compute a step-over and write the option files, and checks those files
// together with the set that is read back. Most tests are tables: each row gives the items to set,
// then the expected console text, files and changed items. The computed steps fit 2 * sqrt(2Rh - h
// * h) for a radius R and a height h, often limited to a range afterwards. Other rows and tests
// cover what happens when that root or a division has no real value, and which files exist by
// then.
class Stepover : public StepTest {
 protected:
  void expect_files(const std::map<std::string, std::string>& present, std::initializer_list<const char*> absent,
                    const std::string& where) {
    for (const auto& [name, bytes] : present) EXPECT_EQ(tmp(name), bytes) << name << " " << where;
    for (const char* name : absent) EXPECT_FALSE(has(name)) << name << " " << where;
  }
};

// ---- tvrpar.99 ----------------------------------------------------------

TEST_F(Stepover, Par99Table) {
  // Items not named in a row keep the ParValues defaults. The files list gives exact bytes, absent
  // names files that must not exist, and result names the items compared after the run.
  struct Case {
    const char* what;
    std::map<int, float> items;
    std::map<std::string, std::string> files;
    std::vector<const char*> absent;
    std::map<int, float> result;
  };
  // In the first row R = 3 and h = 0.2 would give a step of about 2.15, which is cut to 1. The
  // second has item 4 - item 3 = 4, so the window 0 to 10 by 0 to 20 becomes -4 to 14 by -4 to 24.
  // In the third R = 0.5 and h = 0.05 give 2 * sqrt(0.05 - 0.0025) = 0.43589, below the limit and
  // kept.
  const Case cases[] = {
      {"ball, step clamped to 1",
       {{2, 5}, {3, 3}, {7, 2}, {9, 0.2f}, {28, 207}},
       {{"dist", rec(lr("1.00000"))},
        {"opt01", "      1.00      0.05   1   0\r\n"},
        {"opt02", "      3.00   1   1      2.00     18.00\r\n"},
        {"opt00", "      0.89      0.05   0   0\r\n"}},
       {"opt07", "opt08", "torique.tmp", "escargot.tmp"},
       {{3, 3}, {4, 0}, {7, 1}, {8, 0}, {9, 0.01f}, {12, 1.5f}, {21, 1}, {28, 204}}},
      {"torus widens the window by item 4 - item 3",
       {{2, 5}, {3, 1}, {4, 5}, {7, 0.5f}, {8, 1}, {9, 0.01f}, {22, 2}, {27, 3}, {28, 301}},
       {{"opt01", "      0.28      0.01   1   0\r\n"},
        {"opt02", "      5.00   2 999      0.50     30.00\r\n"},
        {"opt00", "      0.44      0.01   0   0\r\n"},
        {"torique.tmp", rec(lr("1.00000"))},
        {"escargot.tmp", ""}},
       {"opt07", "opt08"},
       {{4, 0}, {8, 0}, {13, -4}, {14, 14}, {15, -4}, {16, 24}, {28, 301}}},
      {"step above e writes opt08 and opt07",
       {{2, 5}, {3, 0.5f}, {7, 0.8f}, {9, 0.05f}, {27, 1}},
       {{"opt01", "      0.44      0.05   1   0\r\n"},
        {"opt02", "      0.50   1   2      0.80      3.00\r\n"},
        {"opt00", "      0.56      0.05   0   0\r\n"},
        {"opt08", "      0.00   0   0      0.90      3.00\r\n"},
        {"opt07", "      0.50      0.05   0   0\r\n"}},
       {"torique.tmp"},
       {{7, 0.43589f}}},
  };
  for (const Case& c : cases) {
    // Every file a row may expect or forbid is removed here, since the rows share one directory.
    clear_tmp({"dist", "opt00", "opt01", "opt02", "opt07", "opt08", "torique.tmp", "escargot.tmp"});
    tvrtest::ParValues par;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    tvrtest::write_mul(env, 5, tvrtest::mul_translation(0, 0, 0, {0, 10, 0, 20}));
    const tvrtest::RunResult r = run("tvrpar.99");
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    // The absent names are held in a vector, which cannot be passed as an initializer_list, so an
    // empty list goes in and the next line checks them.
    expect_files(c.files, {}, c.what);
    for (const char* a : c.absent) EXPECT_FALSE(has(a)) << a << " " << c.what;
    std::map<int, float> res = c.result;
    tvrtest::ParValues back = tvrtest::read_par();
    for (const auto& [k, v] : res) EXPECT_NEAR(back[k], v, 1e-5) << "item " << k << " " << c.what;
    EXPECT_FALSE(marker()) << c.what;
  }
}

TEST_F(Stepover, Par99GtmmIsDeleted) {
  tvrtest::ParValues par;
  par[2] = 5;
  par[3] = 1;
  set(par);
  tvrtest::write_file(env.tmp_file("gtmm.tmp"), "x");
  EXPECT_EQ(run("tvrpar.99").exit_code, 0);
  EXPECT_FALSE(has("gtmm.tmp"));
}

TEST_F(Stepover, Par99AndV19StopWithoutASetOrPath) {
  for (const char* kw : {"tvrpar.99", "tvrpar.v19"}) {
    // The loop variable is the item to zero: item 1 stands for a loaded set and item 2 for the
    // path number. Either one missing must stop both keywords before a file or the set is written.
    for (int which : {1, 2}) {
      clear_tmp({"erreur.tmp"});
      tvrtest::ParValues par;
      par[2] = 5;
      par[3] = 2;
      par[9] = 0.01f;
      par[which] = 0;
      set(par);
      const std::string before = par_bytes();
      const tvrtest::RunResult r = run(kw);
      EXPECT_EQ(r.exit_code, 0);
      // tvrpar.v19 prints a blank line in its normal run, and its absence here shows that this
      // check comes before that output.
      EXPECT_EQ(r.out, kStop) << kw << " item " << which;
      EXPECT_TRUE(marker());
      EXPECT_EQ(par_bytes(), before);
      for (const char* f : {"dist", "opt01", "opt02", "opt00", "opt03", "opt04"}) EXPECT_FALSE(has(f)) << f;
    }
  }
}

// ---- tvrpar.v19 ---------------------------------------------------------

TEST_F(Stepover, V19WritesItsFiveFilesAndKeepsTheSet) {
  tvrtest::ParValues par;
  par[2] = 3;
  par[3] = 2;
  par[7] = 0.5f;
  par[8] = 1;
  par[9] = 0.01f;
  par[10] = 0.5f;
  par[27] = 1;
  par[37] = 7;
  set(par);
  const std::string before = par_bytes();
  const tvrtest::RunResult r = run("tvrpar.v19");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "    \n");
  // With R = 2 and h = 0.01 the step is 2 * sqrt(0.04 - 0.0001) = 0.3995, which opt01 shows as
  // 0.40. opt03 uses the radius item 7 + 0.01 = 0.51 and gets about 0.20.
  EXPECT_EQ(tmp("dist"), rec(lr("0.399500")));
  EXPECT_EQ(tmp("opt01"), "      0.40      0.01   1   0\r\n");
  EXPECT_EQ(tmp("opt03"), "      0.20      0.01   1   0\r\n");
  EXPECT_EQ(tmp("opt02"), "      2.00   2   2      2.50      7.00\r\n");
  EXPECT_EQ(tmp("opt04"), "      2.00   2   2      0.50      7.00\r\n");
  EXPECT_EQ(par_bytes(), before);
  EXPECT_FALSE(marker());
}

TEST_F(Stepover, V19WithoutARealStepStops) {
  struct Case {
    float i3, i4, i7, i9;
  };
  // The fourth row passes the first step, 2 * sqrt(10 - 1) = 6, and fails at the second, where the
  // radius 0.31 allows a height of at most 0.62 and h is 1.
  const Case cases[] = {
      {0, 0, 1, 0.01f},   // R = 0
      {1, 0, 5, 3},       // h above 2R
      {1, 0, 5, -0.1f},   // h below 0
      {5, 0, 0.3f, 1},    // the second step: h above 2 (item 7 + 0.01)
  };
  for (const Case& c : cases) {
    clear_tmp({"erreur.tmp"});
    tvrtest::ParValues par;
    par[2] = 3;
    par[3] = c.i3;
    par[4] = c.i4;
    par[7] = c.i7;
    par[9] = c.i9;
    set(par);
    const tvrtest::RunResult r = run("tvrpar.v19");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, std::string("    \n") + kStop) << c.i3 << " " << c.i9;
    EXPECT_TRUE(marker());
    // None of the five files may exist even when the second step is the one that fails, so both
    // steps have to be computed before the first file is written.
    for (const char* f : {"dist", "opt01", "opt02", "opt03", "opt04"}) EXPECT_FALSE(has(f)) << f;
  }
}

// ---- tvrpar.fiz, tvrpar.giz, tvrpar.pla -----------------------------------

TEST_F(Stepover, FizGizPlaTable) {
  struct Case {
    const char* keyword;
    std::map<int, float> items;
    std::string console;
    std::map<int, float> result;
  };
  // For tvrpar.fiz, item 9 is lowered to 0.01 when it is larger, while 0.001 is kept. Item 28 =
  // 601 brings the extra console line and sets items 45 and 19. For tvrpar.pla the gap stays
  // within 0.005 and 0.03: item 9 = 0.05 gives 0.03, 0.01 is used as it is, and 0.001 gives 0.005.
  const Case cases[] = {
      {"tvrpar.fiz", {{3, 1}, {9, 2}, {28, 301}}, "", {{7, 0.5f}, {9, 0.01f}, {45, 0}, {19, 0}}},
      {"tvrpar.fiz", {{3, 5}, {4, 2}, {9, 1}, {28, 601}}, " fiz _con\n", {{7, 1}, {9, 0.01f}, {45, 45}, {19, 1}}},
      {"tvrpar.fiz", {{3, 5}, {9, 0.001f}, {28, 301}}, "", {{7, 0.2f}, {9, 0.001f}}},
      {"tvrpar.giz",
       {{3, 2.5f}, {28, 301}},
       " test" + lr("2.50000") + lr("0.000000") + lr("0.890842") + lr("0.500000E-01") + "\n",
       {{7, 0.890842f}, {9, 0.01f}, {10, 0.05f}, {12, 3}}},
      {"tvrpar.giz", {{3, 1}, {4, 4}, {10, 0.2f}, {28, 601}},
       " fiz _con\n test" + lr("1.00000") + lr("4.00000") + lr("1.77764") + lr("0.250000") + "\n",
       {{7, 1.77764f}, {10, 0.25f}, {45, 45}, {19, 1}}},
      {"tvrpar.giz", {{3, 0.01f}}, " test" + lr("0.100000E-01") + lr("0.000000") + lr("0.500000") + lr("0.500000E-01") + "\n", {{7, 0.5f}}},
      {"tvrpar.pla", {{3, 4}, {7, 2.5f}, {8, 1}, {9, 0.05f}}, " gap" + lr("0.300000E-01") + "\n", {{7, 1}, {8, 0}, {21, 1}}},
      {"tvrpar.pla", {{3, 0.2f}, {7, 2.5f}, {9, 0.01f}}, " gap" + lr("0.100000E-01") + "\n", {{7, 0.1f}, {21, 1}}},
      {"tvrpar.pla", {{3, 4}, {7, 2.5f}, {9, 0.001f}}, " gap" + lr("0.500000E-02") + "\n", {{7, 0.178859f}}},
  };
  for (const Case& c : cases) {
    tvrtest::ParValues par;
    par[2] = 3;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    const tvrtest::RunResult r = run(c.keyword);
    const std::string where = std::string(c.keyword) + " " + c.console;
    EXPECT_EQ(r.exit_code, 0) << where;
    EXPECT_EQ(r.out, c.console) << where;
    const tvrtest::ParValues back = tvrtest::read_par();
    // The tolerance is wider than in the other tables because the expected steps are given to few
    // digits.
    for (const auto& [k, v] : c.result) EXPECT_NEAR(back[k], v, 2e-5) << "item " << k << " " << where;
  }
}

TEST_F(Stepover, PlaFiles) {
  tvrtest::ParValues par;
  par[2] = 3;
  par[3] = 4;
  par[7] = 2.5f;
  par[9] = 0.05f;
  set(par);
  EXPECT_EQ(run("tvrpar.pla").exit_code, 0);
  EXPECT_EQ(tmp("gap.tmp"), rec(lr("0.300000E-01")));
  // niveau.dat keeps item 7 as it was before the run, 2.5, while opt01 gets the new step that
  // replaces it in the set.
  EXPECT_EQ(tmp("niveau.dat"), rec(lr("2.50000")));
  EXPECT_EQ(tmp("opt01"), rec(lr("1.00000")));
}

// ---- tvrpar.c3d and tvrpar.lmp ----------------------------------------------

TEST_F(Stepover, C3dTable) {
  struct Case {
    const char* what;
    float i7;
    const char* limpas;  // nullptr: no file
    int passes;
  };
  // The counts agree with item 38 / item 7 plus 2: 10 / 2.5 + 2 = 6 and 10 / 0.5 + 2 = 22. With a
  // limit of 1.2, a depth of 2.5 needs three cuts, and 6 * 3 = 18; a depth of 0.5 is below the
  // limit and is not split.
  const Case cases[] = {
      {"no limpas.tmp", 2.5f, nullptr, 6},
      {"step above the limit", 2.5f, " 1.2 1\r\n", 18},
      {"step below the limit", 0.5f, " 1.2 1\r\n", 22},
  };
  for (const Case& c : cases) {
    clear_tmp({"limpas.tmp"});
    if (c.limpas) tvrtest::write_file(env.tmp_file("limpas.tmp"), c.limpas);
    tvrtest::ParValues par;
    par[2] = 4;
    par[3] = 1;
    par[7] = c.i7;
    par[8] = 1;
    par[38] = 10;
    par[28] = 301;
    set(par);
    tvrtest::write_mul(env, 4, tvrtest::mul_translation(0, 0, 0, {0, 10, 0, 20}));
    const tvrtest::RunResult r = run("tvrpar.c3d");
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(tmp("nb_c.tmp"), rec(li(c.passes))) << c.what;
    // The view window of 0 to 10 by 0 to 20 is widened by 2 on each side, and the same numbers go
    // to items 13 to 16. The step in opt01 is the same in all rows, so it does not depend on item
    // 7.
    EXPECT_EQ(tmp("fenetre"), recs({"-2.00000", "12.0000", "-2.00000", "22.0000"})) << c.what;
    EXPECT_EQ(tmp("opt01"), rec(lr("0.234021"))) << c.what;
    const tvrtest::ParValues back = tvrtest::read_par();
    tvrtest::expect_items(back, {{7, 0.234021f}, {8, 0}, {28, 601}, {13, -2}, {14, 12}, {15, -2}, {16, 22}}, c.what);
  }
  // These two are read after the loop and therefore belong to the last row, where item 7 was 0.5.
  EXPECT_EQ(tmp("niveau.dat"), rec(lr("0.500000")));
  EXPECT_EQ(tmp("surf3"), rec(lr("0.500000") + lr("0.500000") + lr("0.100000E-01")));
}

TEST_F(Stepover, C3dWithStepZeroStopsAtThePassCount) {
  tvrtest::ParValues par;
  par[2] = 4;
  par[3] = 1;
  par[38] = 10;
  set(par);
  const std::string before = par_bytes();
  const tvrtest::RunResult r = run("tvrpar.c3d");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
  EXPECT_EQ(par_bytes(), before);
  // The pass count divides by item 7, which is zero here. fenetre is already written by then,
  // while nb_c.tmp, opt01 and the new set come later and must not appear.
  EXPECT_TRUE(has("fenetre"));
  EXPECT_FALSE(has("nb_c.tmp"));
  EXPECT_FALSE(has("opt01"));
}

TEST_F(Stepover, LmpTable) {
  struct Case {
    float i28, i7, i77;
    std::string limpas;
    int nbc;  // 0: not written
  };
  // The first count is four levels of 2.5 at three cuts each, plus one: 4 * 3 + 1 = 13. The second
  // is 10 / 1 + 1 = 11. Item 77 = 2 turns the sign in limpas.tmp negative, and with item 28 = 301
  // no count is written at all.
  const Case cases[] = {
      {304, 2.5f, 0, rec(lr("1.20000") + li(1)), 13},
      {304, 1.0f, 2, rec(lr("1.20000") + li(-1)), 11},
      {301, 2.5f, 0, rec(lr("1.20000") + li(1)), 0},
  };
  for (const Case& c : cases) {
    clear_tmp({"nb_c.tmp"});
    tvrtest::ParValues par;
    par[2] = 4;
    par[7] = c.i7;
    par[28] = c.i28;
    par[38] = 10;
    par[77] = c.i77;
    set(par);
    const std::string before = par_bytes();
    EXPECT_EQ(run("tvrpar.lmp").exit_code, 0);
    EXPECT_EQ(tmp("limpas.tmp"), c.limpas) << c.i28;
    if (c.nbc)
      EXPECT_EQ(tmp("nb_c.tmp"), rec(li(c.nbc))) << c.i28;
    else
      EXPECT_FALSE(has("nb_c.tmp"));
    EXPECT_EQ(par_bytes(), before);
  }
}

TEST_F(Stepover, LmpStepZeroStops) {
  tvrtest::ParValues par;
  par[2] = 4;
  par[28] = 304;
  par[38] = 10;
  set(par);
  const tvrtest::RunResult r = run("tvrpar.lmp");
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
  // limpas.tmp is written before the division by item 7, so it is there after the stop although
  // nb_c.tmp is not.
  EXPECT_TRUE(has("limpas.tmp"));
  EXPECT_FALSE(has("nb_c.tmp"));
}

// ---- ch_rpz.tmp and ch_rpz2.tmp ---------------------------------------------

TEST_F(Stepover, ChRpzTable) {
  struct Case {
    const char* keyword;
    float i7, i8, i19, i30;
    float step;
    const char* global;
    const char* flag;
    float item2;
  };
  // ch_rpz.tmp takes its step from item 19, where 0.4 becomes 0.3 and 0.1 becomes 0.15, and adds 1
  // to the path number. ch_rpz2.tmp takes it from item 7, ignores the 5 in item 19 and sets the
  // path to 951. In both a source of zero gives 0.45, and global.tmp holds the step less 0.02.
  const Case cases[] = {
      {"ch_rpz.tmp", 1, 0, 0.4f, 0, 0.3f, "0.280000", "sens0", 6},
      {"ch_rpz.tmp", 1, 1, 0.1f, 0, 0.15f, "0.130000", "sens1", 6},
      {"ch_rpz.tmp", 1, 0, 0, 0, 0.45f, "0.430000", "sens0", 6},
      {"ch_rpz2.tmp", 0.3f, 0, 5, 2, 0.3f, "0.280000", "sens0", 951},
      {"ch_rpz2.tmp", 0, 1, 5, 0, 0.45f, "0.430000", "sens1", 951},
  };
  for (const Case& c : cases) {
    clear_tmp({"sens0", "sens1", "wndopz.tmp"});
    tvrtest::ParValues par;
    par[2] = 5;
    par[7] = c.i7;
    par[8] = c.i8;
    par[19] = c.i19;
    par[30] = c.i30;
    set(par);
    EXPECT_EQ(run(c.keyword).exit_code, 0);
    const std::string where = std::string(c.keyword) + " " + c.global;
    EXPECT_EQ(tmp("global.tmp"), rec(lr(c.global))) << where;
    EXPECT_EQ(tmp(c.flag), "") << where;
    EXPECT_TRUE(has(c.flag)) << where;
    // Item 8 selects the flag: 0 gives sens0 and 1 gives sens1.
    EXPECT_FALSE(has(std::string(c.flag) == "sens0" ? "sens1" : "sens0")) << where;
    if (c.i30 != 0)
      EXPECT_EQ(tmp("wndopz.tmp"), rec(li(2))) << where;
    else
      EXPECT_FALSE(has("wndopz.tmp")) << where;
    tvrtest::expect_items(tvrtest::read_par(), {{7, c.step}, {19, 0}, {2, c.item2}, {8, c.i8}}, where);
  }
}

TEST_F(Stepover, ChRpzKeepsTheFlagOfTheOtherSide) {
  // The step does not delete the flag of the other side, so after this run both exist. That is why
  // the table above clears both before each row.
  tvrtest::write_file(env.tmp_file("sens0"), "");
  tvrtest::ParValues par;
  par[2] = 5;
  par[8] = 1;
  set(par);
  EXPECT_EQ(run("ch_rpz.tmp").exit_code, 0);
  EXPECT_TRUE(has("sens0"));
  EXPECT_TRUE(has("sens1"));
}

// ---- tvrpar.prj ---------------------------------------------------------

TEST_F(Stepover, PrjWritesTheSetThenItsFiles) {
  // Item 40 is set to 1 when it is zero, and any value already there, such as 2, is kept.
  for (float i40 : {0.0f, 2.0f}) {
    tvrtest::ParValues par;
    par[2] = 5;
    par[3] = 2;
    par[8] = 1;
    par[9] = 0.1f;
    par[40] = i40;
    set(par);
    EXPECT_EQ(run("tvrpar.prj").exit_code, 0);
    EXPECT_EQ(tmp("outil.res"), "      2.00         0         0     0\r\n");
    // tvrpar.prj writes opt01 as a list record and not in the fixed columns used by tvrpar.99. It
    // holds 0.01, the new item 9, although the set came in with 0.1.
    EXPECT_EQ(tmp("opt01"), rec(lr("0.522835") + lr("0.100000E-01") + li(1) + li(0)));
    EXPECT_EQ(tmp("pasgri.tmp"), rec(lr("0.522835")));
    tvrtest::expect_items(tvrtest::read_par(),
                          {{7, 0.52283f}, {19, 0.52283f}, {28, 602}, {8, 0}, {9, 0.01f}, {21, 1}, {40, i40 == 0 ? 1 : 2}},
                          "prj");
  }
}

TEST_F(Stepover, PrjWithoutARealStepTakesOne) {
  tvrtest::ParValues par;
  par[2] = 5;
  par[3] = 0;
  par[9] = 0.01f;
  set(par);
  EXPECT_EQ(run("tvrpar.prj").exit_code, 0);
  // A radius of zero leaves no real root. Where tvrpar.v19 stops on this, tvrpar.prj goes on with
  // a step of 1.
  EXPECT_EQ(tmp("pasgri.tmp"), rec(lr("1.00000")));
}

// ---- helpers and rows ---------------------------------------------------

TEST(StepoverHelpers, NearestIntegerTakesHalvesAwayFromZero) {
  // Rounding to even would give 2 for 2.5. A value beyond the int range, such as 1e30, is held at
  // the upper limit.
  EXPECT_EQ(nint(2.5f), 3);
  EXPECT_EQ(nint(-2.5f), -3);
  EXPECT_EQ(nint(0.4f), 0);
  EXPECT_EQ(nint(-0.4f), 0);
  EXPECT_EQ(nint(1e30f), 2147483647);
}

TEST(StepoverHelpers, ScallopStep) {
  // 2 * sqrt(2 * 5 * 1 - 1) = 6. The second call is the boundary h = 2R, where the root is exactly
  // zero and still real.
  EXPECT_FLOAT_EQ(scallop_step(5, 1), 6.0f);
  EXPECT_FLOAT_EQ(scallop_step(1, 2), 0.0f);
}

TEST(StepoverRows, KeywordsAndOrder) {
  KeywordTable t;
  rows_stepover(t);
  const std::pair<int, const char*> want[] = {{10, "tvrpar.99"},  {11, "tvrpar.v19"}, {12, "tvrpar.prj"},
                                              {13, "tvrpar.fiz"}, {14, "tvrpar.giz"}, {15, "tvrpar.pla"},
                                              {36, "ch_rpz.tmp"}, {37, "ch_rpz2.tmp"}, {48, "tvrpar.lmp"},
                                              {49, "tvrpar.c3d"}};
  // A wrong count has to end the test here, because the loop indexes the table by the length of
  // the expected list.
  ASSERT_EQ(t.rows().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.rows()[i].order, want[i].first);
    EXPECT_STREQ(t.rows()[i].keyword, want[i].second);
    EXPECT_EQ(t.rows()[i].use, ArgUse::None);
  }
}

}  // namespace

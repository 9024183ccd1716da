// Flag-file and level-list steps, run as the program runs them.

#include "parmprep/flags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "parmprep/dispatch.h"
#include "tests/support/stepcase.h"

namespace {

using tvrtest::li;
using tvrtest::lr;
using tvrtest::rec;

// Checks steps that turn items of the parameter set into small files: empty flags, one-record data
// files and lists of level ranges. A test writes the set with set(), adds a level list where the
// step needs one, runs a keyword and then looks at the temporary directory. Many tests also
// compare the set before and after, because some steps write it back and others must leave its
// bytes alone. The last test reads the keyword table without running the program.
class Flags : public StepTest {
 protected:
  // Item 2 selects tool path 3, the same number the tests pass to write_niv. With another number
  // the step would not find its level list.
  tvrtest::ParValues base() {
    tvrtest::ParValues par;
    par[2] = 3;
    return par;
  }
  // The set with LF line ends: a write-back gives CR LF again.
  void set_lf(const tvrtest::ParValues& par) {
    set(par);
    std::string text = par_bytes(), lf;
    for (char ch : text)
      if (ch != '\r') lf += ch;
    // This has to follow set(), which writes the file whose bytes are stripped here.
    tvrtest::write_file(env.tmp_file("outil.par"), lf);
  }
};

// Each row runs twice, once with no flag present and once with an older flag holding "old", to
// tell apart steps that delete first from steps that leave an old flag alone.
TEST_F(Flags, FlagExistsExactlyWhenItsTestHeld) {
  struct Case {
    const char* keyword;
    int item;
    float value;
    const char* flag;
    // True when the step removes an older flag even if its test then fails; false when the older
    // flag survives a failed test.
    bool deleted_first;
    bool want;
  };
  // Fractions matter: 1.5 in item 27 and 1.9 in item 77 raise the flag where 2 does not, but 1.5
  // in item 51 fails where 1 passes. A change in how an item is cut or compared shows up in these
  // rows.
  const Case cases[] = {
      {"ch_opt.tmp", 27, 1.5f, "wndopt1.tmp", false, true},
      {"ch_opt.tmp", 27, 2, "wndopt1.tmp", false, false},
      {"is_tor.tmp", 4, 1, "test_tor.tmp", false, true},
      {"is_tor.tmp", 6, 0.5f, "test_tor.tmp", false, true},
      {"is_tor.tmp", 5, 1, "test_tor.tmp", false, false},
      {"is_3d.tmp", 51, 1, "fin3d.tmp", false, true},
      {"is_3d.tmp", 51, 1.5f, "fin3d.tmp", false, false},
      {"tvrpar.nrp", 54, 2, "newrep.dat", true, true},
      {"tvrpar.nrp", 54, 0.5f, "newrep.dat", true, false},
      {"inversion", 77, 1.9f, "inversion.tmp", true, true},
      {"inversion", 77, 2, "inversion.tmp", true, false},
      {"ccentre", 33, 1, "nocentre.tmp", true, true},
      {"ccentre", 33, 0, "nocentre.tmp", true, false},
      {"proj3d", 114, 1, "proj3d.tmp", true, true},
      {"proj3d", 114, 3, "proj3d.tmp", true, false},
      {"radial", 32, 3, "proj2d.on", true, true},
      {"radial", 32, 2, "proj2d.on", true, false},
      {"opti_rep", 30, 2.5f, "opti_rep.tmp", false, true},
      {"opti_rep", 30, 1, "opti_rep.tmp", false, false},
      {"fermcont", 19, 0, "fermcont.tmp", true, true},  // no level list
      {"fermcont", 19, 1, "fermcont.tmp", true, false},
  };
  for (const Case& c : cases) {
    for (bool older : {false, true}) {
      // The flag of the previous pass would otherwise pass for a result of this one.
      clear_tmp({c.flag});
      if (older) tvrtest::write_file(env.tmp_file(c.flag), "old");
      tvrtest::ParValues par = base();
      par[c.item] = c.value;
      set(par);
      const tvrtest::RunResult r = run(c.keyword);
      const std::string where = std::string(c.keyword) + " item " + std::to_string(c.item) + " " +
                                std::to_string(c.value) + (older ? " older flag" : "");
      EXPECT_EQ(r.exit_code, 0) << where;
      EXPECT_EQ(r.out, "") << where;
      // The content shows what happened: an empty file was written anew by the step, while "old"
      // means the step did not touch it.
      if (c.want)
        EXPECT_EQ(tmp(c.flag), "") << where;
      else if (older && !c.deleted_first)
        EXPECT_EQ(tmp(c.flag), "old") << where;
      else
        EXPECT_FALSE(has(c.flag)) << where;
    }
  }
}

TEST_F(Flags, FermcontWithALevelListMakesNoFlag) {
  // With item 19 left as in base(), the level list alone keeps the flag from being made. The older
  // flag still goes, since the step deletes it before testing.
  tvrtest::write_niv(env, 3, {{0, 5, 1}});
  tvrtest::write_file(env.tmp_file("fermcont.tmp"), "old");
  set(base());
  EXPECT_EQ(run("fermcont").exit_code, 0);
  EXPECT_FALSE(has("fermcont.tmp"));
}

TEST_F(Flags, ModRstAndRadialFiles) {
  tvrtest::ParValues par = base();
  par[28] = 601;
  par[74] = 1;
  par[75] = 2.5f;
  par[7] = 0.75f;
  // radial.dat takes item 7 as a real but item 32 as an integer, so 3.7 is written as 3.
  par[32] = 3.7f;
  set(par);
  // None of the three steps may write the set back, so one comparison after all the runs is
  // enough.
  const std::string before = par_bytes();
  for (const char* kw : {"tvrpar.mod", "tvrpar.rst", "radial"}) EXPECT_EQ(run(kw).exit_code, 0) << kw;
  EXPECT_TRUE(has("601.mod"));
  EXPECT_EQ(tmp("601.mod"), "");
  EXPECT_EQ(tmp("tvrrest.res"), rec(lr("2.50000")));
  EXPECT_EQ(tmp("radial.dat"), rec(lr("0.750000") + li(3)));
  EXPECT_EQ(par_bytes(), before);

  // The file name is built from the number with its sign, without a range check: -5 gives -5.mod.
  par[28] = -5;
  par[74] = 1.5f;
  set(par);
  // The first half left tvrrest.res behind. It has to go, or the check below could not show that
  // item 74 = 1.5 fails the test that 1 passes.
  clear_tmp({"tvrrest.res"});
  for (const char* kw : {"tvrpar.mod", "tvrpar.rst"}) EXPECT_EQ(run(kw).exit_code, 0) << kw;
  EXPECT_TRUE(has("-5.mod"));
  EXPECT_FALSE(has("tvrrest.res"));
}

// The name of the type flag is a 20-character field: a failed open shows
// the whole field, its blanks included.
TEST_F(Flags, ModShowsItsWholeNameFieldWhenTheOpenFails) {
  tvrtest::ParValues par = base();
  par[28] = 601;
  set(par);
  // A directory under the flag's name makes the open fail, and the file inside keeps a plain
  // remove from clearing it away.
  std::filesystem::create_directories(env.tmp_file("601.mod"));
  tvrtest::write_file(env.tmp_file("601.mod/inside"), "x");
  const tvrtest::RunResult r = run("tvrpar.mod");
  EXPECT_EQ(r.exit_code, 0);
  // The 20 characters are "$TMP/" (5), "601.mod" (7) and 8 blanks; the blank before them is not
  // part of the field. The failed open is only reported: exit code 0 and no marker.
  EXPECT_EQ(r.out, " erreur dans WOPEN de parmprep\n $TMP/601.mod        \n");
  EXPECT_FALSE(marker());
}

TEST_F(Flags, OptiRepWritesTheSetInBothCases) {
  for (float i30 : {2.0f, 0.0f}) {
    tvrtest::ParValues par = base();
    par[30] = i30;
    // The item values do not change, so the line ends are what reveals a write-back. A set that
    // already had CR LF could look the same before and after.
    set_lf(par);
    EXPECT_EQ(par_bytes().find('\r'), std::string::npos);
    EXPECT_EQ(run("opti_rep").exit_code, 0);
    EXPECT_NE(par_bytes().find("\r\n"), std::string::npos) << i30;
    tvrtest::expect_items(tvrtest::read_par(), {{30, i30}}, "opti_rep");
  }
}

// ---- newfiz2 --------------------------------------------------------------

TEST_F(Flags, Newfiz2LevelSpacingAndMarkers) {
  struct Case {
    float i19, i45;
    bool levels;
    const char* v;
  };
  // The spacing is item 19 divided by the sine of item 45 in degrees: 0.5 / sin(30) = 1 and 0.2 /
  // 0.5 = 0.4. When item 19 is 0 or the quotient is +Inf, a fallback is used: 2.5, the largest
  // third value of the level list, or 1 when there is no list.
  const Case cases[] = {
      {0.5f, 30, false, "1.00000"}, {0.2f, 30, false, "0.400000"}, {0.5f, 0, false, "1.00000"},  // +Inf: m
      {2, 90, false, "2.00000"},    {0, 30, true, "2.50000"},      {0, 30, false, "1.00000"},
  };
  for (const Case& c : cases) {
    // The list stays on disk between rows, so a row without one has to delete it. The last row
    // would otherwise read the list of the row before and give 2.5.
    if (c.levels)
      tvrtest::write_niv(env, 3, {{0, 5, 0.5f}, {5, 10, 2.5f}, {10, 12, 1}});
    else
      std::remove(tvrtest::tool_file(env, 3, ".niv").c_str());
    tvrtest::ParValues par = base();
    par[19] = c.i19;
    par[45] = c.i45;
    set(par);
    EXPECT_EQ(run("newfiz2").exit_code, 0);
    EXPECT_EQ(tmp("niveau.dat"), rec(lr(c.v))) << c.i19 << " " << c.i45;
    // The step uses item 19 up: it is written back as 0, while item 45 keeps its value.
    tvrtest::expect_items(tvrtest::read_par(), {{19, 0}, {45, c.i45}}, "newfiz2");
  }
}

TEST_F(Flags, Newfiz2Markers) {
  // The pass with the markers on comes first and nothing is cleared after it, so the second pass
  // also shows that the step removes older markers. The three items change together, so the test
  // does not tell which item drives which file.
  for (bool on : {true, false}) {
    tvrtest::ParValues par = base();
    par[19] = 1;
    par[45] = 90;
    par[46] = on ? 2 : 1;
    par[80] = on ? 1 : 0;
    par[28] = on ? 602 : 601;
    set(par);
    EXPECT_EQ(run("newfiz2").exit_code, 0);
    for (const char* f : {"level.tmp", "opzcurve.tmp", "cheminz.tmp"}) EXPECT_EQ(has(f), on) << f;
  }
}

TEST_F(Flags, Newfiz2NegativeInfinityStops) {
  tvrtest::ParValues par = base();
  // A negative item 19 over a sine of 0 gives -Inf. Unlike +Inf this has no fallback: the run
  // stops before niveau.dat or the set is written.
  par[19] = -0.5f;
  set(par);
  const std::string before = par_bytes();
  const tvrtest::RunResult r = run("newfiz2");
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
  EXPECT_EQ(par_bytes(), before);
  EXPECT_FALSE(has("niveau.dat"));
}

// ---- chainezniv, chainezniv2 -----------------------------------------------

std::string range(const char* a, const char* b) { return rec(lr(a) + lr(b) + li(0)); }

TEST_F(Flags, ChaineznivJoinsTouchingRanges) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> levels;
    std::string want;
  };
  // Ranges join when one ends where the next begins: 0 to 5 and 5 to 10 become 0 to 10, while 12
  // does not meet 10 and starts a new record. The third values 1 and 2 differ and do not prevent
  // the join. Equal ends, as in 7 to 10 and 12 to 10, do not count as touching.
  const Case cases[] = {
      {"touching", {{0, 5, 1}, {5, 10, 2}, {12, 15, 3}}, range("0.000000", "10.0000") + range("12.0000", "15.0000")},
      {"one range", {{0, 5, 1}}, range("0.000000", "5.00000")},
      {"last range with the b of the one before",
       {{0, 5, 1}, {7, 10, 1}, {12, 10, 1}},
       range("0.000000", "5.00000") + range("7.00000", "10.0000") + range("12.0000", "10.0000")},
      {"empty list", {}, ""},
  };
  for (const Case& c : cases) {
    // The empty list has to produce an empty file, which only shows if no outil.niv is left from
    // the row before.
    clear_tmp({"outil.niv"});
    tvrtest::write_niv(env, 3, c.levels);
    set(base());
    const std::string before = par_bytes();
    EXPECT_EQ(run("chainezniv").exit_code, 0) << c.what;
    EXPECT_TRUE(has("outil.niv")) << c.what;
    EXPECT_EQ(tmp("outil.niv"), c.want) << c.what;
    EXPECT_EQ(par_bytes(), before) << c.what;
  }
}

TEST_F(Flags, ChaineznivWithoutALevelListDoesNothing) {
  // An empty list empties outil.niv, but a missing list leaves the older file untouched.
  tvrtest::write_file(env.tmp_file("outil.niv"), "old");
  set(base());
  EXPECT_EQ(run("chainezniv").exit_code, 0);
  EXPECT_EQ(tmp("outil.niv"), "old");
}

TEST_F(Flags, Chainezniv2CopiesTheListToToolPath950) {
  // With 950 the source is the target itself, so the list must be read completely before it is
  // overwritten.
  for (int n : {3, 950}) {
    tvrtest::write_niv(env, n, {{0, 5, 1}, {5, 10, 2}});
    tvrtest::ParValues par;
    par[2] = static_cast<float>(n);
    set(par);
    EXPECT_EQ(run("chainezniv2").exit_code, 0) << n;
    // The touching ranges stay two records here, unlike with chainezniv, but the third value is
    // again written as the integer 0.
    EXPECT_EQ(tvrtest::read_file(env.zone_file("outil950.niv")),
              range("0.000000", "5.00000") + range("5.00000", "10.0000"))
        << n;
    // The set is switched to tool path 950, so a later step works on the copy.
    tvrtest::expect_items(tvrtest::read_par(), {{2, 950}}, "chainezniv2");
  }
}

TEST_F(Flags, Chainezniv2WithoutASourceDoesNothing) {
  set(base());
  // Without a source list item 2 must not move to 950, as the set would then name a list that does
  // not exist.
  const std::string before = par_bytes();
  EXPECT_EQ(run("chainezniv2").exit_code, 0);
  EXPECT_EQ(par_bytes(), before);
  EXPECT_FALSE(tvrtest::path_exists(env.zone_file("outil950.niv")));
}

TEST(FlagRows, KeywordsAndOrder) {
  KeywordTable t;
  rows_flagfile(t);
  // The rows come in ascending order. The gaps are partly filled by other groups: 55 and 57 belong
  // to the drilling rows and 58 to the forcing rows.
  const std::pair<int, const char*> want[] = {
      {34, "ch_opt.tmp"}, {35, "is_tor.tmp"}, {39, "is_3d.tmp"},   {43, "tvrpar.mod"}, {44, "tvrpar.nrp"},
      {47, "tvrpar.rst"}, {52, "opti_rep"},   {56, "radial"},      {59, "inversion"},  {60, "ccentre"},
      {61, "chainezniv"}, {63, "newfiz2"},    {66, "chainezniv2"}, {67, "fermcont"},   {70, "proj3d"}};
  ASSERT_EQ(t.rows().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.rows()[i].order, want[i].first);
    EXPECT_STREQ(t.rows()[i].keyword, want[i].second);
  }
}

}  // namespace

// Previous-path, stock and fresh-set steps, run as the program runs them.

#include "parmprep/previous.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "parmprep/dispatch.h"
#include "partdata/outildat.h"
#include "tests/support/numericwriters.h"
#include "tests/support/partbuilder.h"
#include "tests/support/stepcase.h"

namespace {

using tvrtest::li;
using tvrtest::lr;
using tvrtest::rec;

// Runs the path, stock and fresh-set keywords against a temporary installation and compares the
// files they leave, byte for byte. Each test writes a parameter set and the input files a step
// reads, calls run with the keyword, then checks exit code, console text, output files and the set
// read back. The files persist between runs within one test, so loops clear what the last pass
// left before they start the next. PartSteps adds a small part to the same fixture for the steps
// that measure it.
class Previous : public StepTest {
 protected:
  // Dimension files are read from the directory the program runs in.
  void dim_file(const char* name, const std::string& text) { tvrtest::write_file(env.root_file(name), text); }
};

// ---- rpebc.tmp ------------------------------------------------------------

TEST_F(Previous, RpebcWithoutPointsTakesTheUnionBox) {
  // An empty gtr.tmp is enough to switch the step: its presence alone changes the first number of
  // volume.tmp from 0.20 to 2.50, and everything else expected below is the same in both passes.
  for (bool gtr : {false, true}) {
    clear_tmp({"gtr.tmp"});
    if (gtr) tvrtest::write_file(env.tmp_file("gtr.tmp"), "");
    tvrtest::ParValues par;
    par[2] = 3;
    par[3] = 1;
    par[4] = 3;
    par[7] = 0.7f;
    par[9] = 0.1f;
    // Items 13 to 16 are the rectangle. With no point file and no dimension file, volume.tmp and
    // limxy.tmp repeat it as it stands, while the set gets it back moved in by item 4 - item 3 = 2
    // on each side: 0 and 10 become 2 and 8, 0 and 20 become 2 and 18.
    par[13] = 0;
    par[14] = 10;
    par[15] = 0;
    par[16] = 20;
    set(par);
    const tvrtest::RunResult r = run("rpebc.tmp");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tmp("volume.tmp"), std::string(gtr ? "      2.50" : "      0.20") +
                                     "      3.00      0.00\r\n      1.00\r\n      0.00     10.00      0.00     20.00\r\n"
                                     "      0.00\r\n 1\r\n");
    EXPECT_EQ(tmp("limxy.tmp"), "      0.00     10.00      0.00     20.00      1.00\r\n");
    // The old item 9 (0.10) goes to opt01, whereas opt00 gets 0.50 and the rewritten set 0.01.
    // These three values are easy to mix up when the step is changed.
    EXPECT_EQ(tmp("opt01"), "      1.00      0.10   1   0\r\n");
    EXPECT_EQ(tmp("opt00"), "      1.00      0.50   1   0\r\n");
    EXPECT_EQ(tmp("opt02"), "      3.00   1   1      0.70     10.00\r\n");
    const tvrtest::ParValues back = tvrtest::read_par();
    tvrtest::expect_items(back,
                          {{3, 1}, {7, 1}, {8, 0}, {9, 0.01f}, {21, 1}, {22, 1}, {27, 3}, {13, 2}, {14, 8}, {15, 2}, {16, 18}},
                          "rpebc");
    // outil.tmp: the same set with item 9 = 0.5.
    tvrtest::ParValues other;
    // The label buffer holds 140 labels of 80 characters, one for each item, and liparf is given
    // the label length as its last argument.
    std::string labels(140 * 80, ' ');
    const std::string name = env.tmp_file("outil.tmp");
    ASSERT_EQ(liparf(name.data(), static_cast<int>(name.size()), other.v.data(), labels.data(), 80), 0);
    tvrtest::expect_items(other, {{9, 0.5f}, {7, 1}, {13, 2}}, "outil.tmp");
  }
}

TEST_F(Previous, RpebcTakesThePointExtentAndTheDimensionFiles) {
  // The two curves together span x 10 to 50 and y 5 to 15. volume.tmp holds that box widened by d
  // = 2, thus 8 to 52 and 3 to 17, while items 13 to 16 take the plain extent.
  tvrtest::write_tool_bin(env, 3, {{{10, 5, 0}, {50, 15, 1}}, {{30, 7, 2}}});
  tvrtest::ParValues par;
  par[2] = 3;
  par[3] = 1;
  par[4] = 3;  // d = 2
  par[8] = 1;
  par[22] = 2;
  par[9] = 0.5f;
  set(par);
  // The third line is the z range; its upper end, 7.5, becomes the fourth record of volume.tmp,
  // which is 0.00 when there is no dimension file.
  dim_file("piece.dim", "0 1\r\n0 1\r\n0 7.5\r\n");
  EXPECT_EQ(run("rpebc.tmp").exit_code, 0);
  EXPECT_EQ(tmp("volume.tmp"),
            "      0.20      3.00      0.00\r\n      1.00\r\n      8.00     52.00      3.00     17.00\r\n"
            "      7.50\r\n 1\r\n");
  // Item 8 = 1 and item 22 = 2 give the integers 2 and 999 here, where the set of the previous
  // test, with both at zero, gives 1 and 1.
  EXPECT_EQ(tmp("opt02"), "      3.00   2 999      0.00     10.00\r\n");
  tvrtest::expect_items(tvrtest::read_par(), {{13, 10}, {14, 50}, {15, 5}, {16, 15}}, "points");
}

TEST_F(Previous, RpebcUnionWithADimensionRectangle) {
  tvrtest::ParValues par;
  par[2] = 3;
  par[3] = 1;
  par[13] = 0;
  par[14] = 10;
  par[15] = 0;
  par[16] = 20;
  set(par);
  dim_file("piece.dim", "-5.5 5\r\n0 30.7\r\n0 1\r\n");
  dim_file("matiere.dim", "-6.5 5\r\n1 25.7\r\n0 3\r\n");  // overrides piece.dim
  EXPECT_EQ(run("rpebc.tmp").exit_code, 0);
  // Each side is the outer one of the two rectangles, after the file values lose their decimals
  // toward zero: -6.5 counts as -6 and beats 0, 5 loses to 10, 1 loses to 0, and 25.7 counts as 25
  // and beats 20. Had piece.dim been used, the result would hold -5 and 30.
  EXPECT_EQ(tmp("limxy.tmp"), "     -6.00     10.00      0.00     25.00      1.00\r\n");
}

TEST_F(Previous, RpebcWritesTheSetInFileUnits) {
  // The gap comes back as item 10 in scaled units, 0.5 * 25.4 = 12.7. Since reading multiplies by
  // the factor, the step has to divide again when it writes; otherwise the next read would scale
  // the lengths a second time.
  tvrtest::zone_gap(0.5f);
  tvrtest::zone_factor(25.4f);
  tvrtest::ParValues par;
  par[2] = 3;
  par[3] = 0.1f;
  par[9] = 0.01f;
  set(par);
  float before[140];
  std::string labels(140 * 80, ' ');
  lipar(before, labels.data(), 80);
  EXPECT_EQ(run("rpebc.tmp").exit_code, 0);
  // Dropping the cached state makes the second lipar depend on what the step left on disk.
  TestEnv::reset_caches();
  float after[140];
  lipar(after, labels.data(), 80);
  EXPECT_NEAR(after[2], before[2], 1e-3);  // item 3
  EXPECT_NEAR(after[9], before[9], 1e-3);  // item 10
  // The arrays start at 0, so item k sits at index k - 1. The step sets item 7 to 1 in scaled
  // units, which means the file itself holds 1 / 25.4.
  EXPECT_NEAR(after[6], 1.0f, 1e-3);       // item 7, the step's own value
  EXPECT_NEAR(before[9], 12.7f, 1e-3);
}

TEST_F(Previous, RpebcStops) {
  struct Case {
    const char* what;
    std::map<int, float> items;
  };
  // In the last case e is item 4 - item 3 = 0.05 and h is item 9 = 0.2, so e is below h / 2 = 0.1.
  // The other two cases zero item 2 and item 1, the path number and the mark of a loaded set.
  const Case cases[] = {
      {"no path", {{2, 0}, {3, 1}}},
      {"no set", {{1, 0}, {3, 1}}},
      {"e below h / 2", {{3, 1}, {4, 1.05f}, {9, 0.2f}}},
  };
  for (const Case& c : cases) {
    // Left from the case before, the marker would make the check below pass without a new stop.
    clear_tmp({"erreur.tmp", "opt01"});
    tvrtest::ParValues par;
    par[2] = 3;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    const std::string before = par_bytes();
    const tvrtest::RunResult r = run("rpebc.tmp");
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, kStop) << c.what;
    EXPECT_TRUE(marker()) << c.what;
    // A stop ends with exit code 0, so the console text and the marker are what tell it from
    // success. The set must also be untouched, which means the tests on the items come before the
    // first write.
    EXPECT_EQ(par_bytes(), before) << c.what;
    EXPECT_FALSE(has("opt01")) << c.what;
  }
}

// ---- maj.tmp ----------------------------------------------------------------

TEST_F(Previous, MajChecksTheFrame) {
  tvrtest::ParValues par;
  par[2] = 3;
  par[3] = 1;
  set(par);
  tvrtest::write_mul(env, 3, tvrtest::mul_translation(5, 5, 0, {0, 1, 0, 1}));
  tvrtest::RunResult r = run("maj.tmp");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(marker());
  // With no dimension file the rectangle is too large for its four ten-column fields, and a number
  // that does not fit is printed as asterisks: 4 * 10 = 40.
  const std::string stars(40, '*');
  EXPECT_EQ(tmp("volume.tmp"), "      1.00      0.00      0.00\r\n      1.00\r\n" + stars + "\r\n      0.00\r\n-1\r\n");

  // volume.tmp from the accepted frame has to go first, or its absence after the refused one could
  // not be tested.
  clear_tmp({"volume.tmp"});
  tvrtest::MulFrame tilted;
  // A turn of 0.5 radian between the second and third axes tilts the frame. The step accepts the
  // pure translation above but refuses this one with its own message, again with exit code 0.
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  tilted.direct[1][1] = c;
  tilted.direct[1][2] = s;
  tilted.direct[2][1] = -s;
  tilted.direct[2][2] = c;
  tvrtest::write_mul(env, 3, tilted);
  r = run("maj.tmp");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "error maj transformation\n");
  EXPECT_TRUE(marker());
  EXPECT_FALSE(has("volume.tmp"));
}

TEST_F(Previous, MajUsesEpsilonOnlyWithTheStockFile) {
  // The value 0.5 is present from the start, yet the first run writes items 3 and 4 as 1.00 and
  // 2.00. Once matiere.dim exists they become 1.50 and 2.50, and the rectangle and top come from
  // that file as well.
  tvrtest::write_file(env.tmp_file("epsilon.dat"), " 0.5\r\n");
  dim_file("piece.dim", "0 100\r\n0 50\r\n-10 20\r\n");
  tvrtest::ParValues par;
  par[2] = 3;
  par[3] = 1;
  par[4] = 2;
  set(par);
  EXPECT_EQ(run("maj.tmp").exit_code, 0);
  EXPECT_EQ(tmp("volume.tmp"),
            "      1.00      2.00      0.00\r\n      1.00\r\n      0.00    100.00      0.00     50.00\r\n     20.00\r\n-1\r\n");
  dim_file("matiere.dim", "1 99\r\n2 49\r\n-9 19\r\n");
  EXPECT_EQ(run("maj.tmp").exit_code, 0);
  EXPECT_EQ(tmp("volume.tmp"),
            "      1.50      2.50      0.00\r\n      1.00\r\n      1.00     99.00      2.00     49.00\r\n     19.00\r\n-1\r\n");
}

TEST_F(Previous, MajStopsWithoutAPath) {
  tvrtest::ParValues par;
  set(par);
  const tvrtest::RunResult r = run("maj.tmp");
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
}

// ---- dbl_clip ---------------------------------------------------------------

TEST_F(Previous, DblClipEnclosingWindowLeavesNoMiniFile) {
  tvrtest::write_tool_bin(env, 3, {{{1, 1, 0}, {9, 19, 0}}});
  // The window of 0 to 10 by 0 to 20 holds both points, so there is nothing to clip. The step
  // deletes the old mini.tmp, leaves clip1.1 in place and succeeds although no indice.dat was
  // written.
  tvrtest::write_mul(env, 3, tvrtest::mul_translation(0, 0, 0, {0, 10, 0, 20}));
  tvrtest::write_file(env.tmp_file("mini.tmp"), "old");
  tvrtest::write_file(env.tmp_file("clip1.1"), "c1");
  tvrtest::ParValues par;
  par[2] = 3;
  set(par);
  const tvrtest::RunResult r = run("dbl_clip");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(marker());
  EXPECT_FALSE(has("mini.tmp"));
  EXPECT_TRUE(has("clip1.1"));
}

TEST_F(Previous, DblClipWritesTheRectangleAndMovesTheClipFiles) {
  // Points beyond the window (and no point file at all) give the rectangle.
  for (bool points : {true, false}) {
    // The point at x = -1 lies outside the window's lower edge of 0. The second pass removes the
    // point file written by the first, and a missing extent must lead to the same rectangle.
    if (points)
      tvrtest::write_tool_bin(env, 3, {{{-1, 1, 0}, {9, 19, 0}}});
    else
      std::remove(tvrtest::tool_file(env, 3, ".bin").c_str());
    tvrtest::write_mul(env, 3, tvrtest::mul_translation(0, 0, 0, {0, 10, 0, 20}));
    // A count of 2 makes the step move clip1.1 and clip1.2 to pm1.1 and pm1.2 and leave clip1.3
    // alone. Each file holds its own name, so the checks show which source ended up where.
    tvrtest::write_file(env.tmp_file("indice.dat"), "           2\r\n");
    for (const char* f : {"clip1.1", "clip1.2", "clip1.3"}) tvrtest::write_file(env.tmp_file(f), f);
    clear_tmp({"pm1.1", "pm1.2"});
    tvrtest::ParValues par;
    par[2] = 3;
    set(par);
    const tvrtest::RunResult r = run("dbl_clip");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(marker());
    // After the header come five points for four corners, because the outline is closed by
    // repeating the first one.
    EXPECT_EQ(tmp("mini.tmp"), tvrtest::unf_file({tvrtest::ints({2, 0, 0}), tvrtest::reals({0, 0, 0}),
                                                  tvrtest::reals({0, 20, 0}), tvrtest::reals({10, 20, 0}),
                                                  tvrtest::reals({10, 0, 0}), tvrtest::reals({0, 0, 0})}));
    EXPECT_EQ(tmp("pm1.1"), "clip1.1");
    EXPECT_EQ(tmp("pm1.2"), "clip1.2");
    EXPECT_FALSE(has("clip1.1"));
    EXPECT_FALSE(has("clip1.2"));
    EXPECT_TRUE(has("clip1.3"));
  }
}

TEST_F(Previous, DblClipWithoutLevelCounterEndsTheRun) {
  // With no point file the step needs the rectangle, and so the level counter that is absent here.
  // This ends as a run-time error with exit code 1, unlike the orderly stops, which return 0.
  tvrtest::write_mul(env, 3, tvrtest::mul_translation(0, 0, 0, {0, 10, 0, 20}));
  tvrtest::ParValues par;
  par[2] = 3;
  set(par);
  const tvrtest::RunResult r = run("dbl_clip");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("run-time error ", 0), 0u);
  EXPECT_TRUE(marker());
}

// ---- dopt08.tmp -------------------------------------------------------------

TEST_F(Previous, Dopt08CopiesTheFirstCurve) {
  const std::string point1 = tvrtest::reals({1, 2, 3}), point2 = tvrtest::reals({4, 5, 6});
  const std::string sep = tvrtest::separator(1.0f), later = tvrtest::reals({7, 8, 9});
  struct Case {
    const char* what;
    std::vector<std::string> c0;
    std::vector<std::string> mini;
  };
  // The copy runs up to and including the first separator and drops what follows. The header keeps
  // its length of two or three words, a file with no separator is copied whole, and a large x does
  // not end the curve unless y is large too.
  const Case cases[] = {
      {"two-word header", {tvrtest::ints({2, 0}), point1, point2, sep, later, sep},
       {tvrtest::ints({2, 0}), point1, point2, sep}},
      {"three-word header", {tvrtest::ints({2, 0, 0}), point1, sep, later},
       {tvrtest::ints({2, 0, 0}), point1, sep}},
      {"no separator", {tvrtest::ints({2, 0}), point1, point2}, {tvrtest::ints({2, 0}), point1, point2}},
      {"x high but y low is no separator", {tvrtest::ints({2, 0}), tvrtest::reals({99995, 5, 1}), point1},
       {tvrtest::ints({2, 0}), tvrtest::reals({99995, 5, 1}), point1}},
  };
  for (const Case& c : cases) {
    tvrtest::write_file(env.tmp_file("c0"), tvrtest::unf_file(c.c0));
    set(tvrtest::ParValues());
    const tvrtest::RunResult r = run("dopt08.tmp");
    EXPECT_EQ(r.exit_code, 0) << c.what << r.err;
    EXPECT_EQ(tmp("mini.tmp"), tvrtest::unf_file(c.mini)) << c.what;
  }
}

TEST_F(Previous, Dopt08WithoutCurveFileWritesNothing) {
  tvrtest::write_file(env.tmp_file("mini.tmp"), "old");
  EXPECT_EQ(run("dopt08.tmp").exit_code, 0);
  // Without c0 the old mini.tmp stays, in contrast to dbl_clip, which deletes it when no clipping
  // is needed.
  EXPECT_EQ(tmp("mini.tmp"), "old");
}

// ---- stock.123 and tvrpar.dim ------------------------------------------------

class PartSteps : public Previous {
 protected:
  void part() {
    partbuilder::Entity e;
    // The box runs from 0 to 10 in x, 0 to 5 in y and 0 to 2 in z; the expected piece.dim records
    // and items 13 to 16 come from it.
    e.display = {{0, 0, 0}, {10, 5, 2}};
    partbuilder::write_part({e});
  }
};

TEST_F(PartSteps, StockFilesByType) {
  part();
  struct Case {
    const char* record;
    const char* stock;  // nullptr: none
    const char* zmax;
    const char* top;
  };
  // Type 1 adds the offset to the part's top, 2 + 12.5 = 14.5, while the other types leave it at
  // 2. zmax.tmp gets the offset for every type listed, and type 7 shows that an unlisted type
  // creates no stock file but still writes the rest.
  const Case cases[] = {
      {"1 12.5", "stock1", "12.5000", "14.5000"},
      {"2 12.5", "stock2", "12.5000", "2.00000"},
      {"3 -1", "stock3", "-1.00000", "2.00000"},
      {"7 12.5", nullptr, "12.5000", "2.00000"},
  };
  for (const Case& c : cases) {
    clear_tmp({"stock1", "stock2", "stock3", "zmax.tmp", "piece.dim"});
    std::remove(env.zone_file("zone.inf").c_str());  // one record 50 at a time
    tvrtest::zone_stock(c.record);
    const tvrtest::RunResult r = run("stock.123");
    EXPECT_EQ(r.exit_code, 0) << c.record;
    for (const char* f : {"stock1", "stock2", "stock3"}) {
      if (c.stock && std::string(f) == c.stock)
        EXPECT_EQ(tmp(f), rec(li(c.stock[5] - '0'))) << c.record;
      else
        EXPECT_FALSE(has(f)) << f << " " << c.record;
    }
    EXPECT_EQ(tmp("zmax.tmp"), rec(lr(c.zmax))) << c.record;
    EXPECT_EQ(tmp("piece.dim"), rec(lr("0.000000") + lr("10.0000")) + rec(lr("0.000000") + lr("5.00000")) +
                                    rec(lr("0.000000") + lr(c.top)))
        << c.record;
    EXPECT_FALSE(has("outil.par"));
  }
}

TEST_F(PartSteps, StockWithoutARecordOrWithABlankOneEndsTheRun) {
  part();
  // The missing record has to be tried first, since the blank one stays in the zone file once it
  // is added.
  for (bool blank : {false, true}) {
    clear_tmp({"erreur.tmp"});
    if (blank) tvrtest::zone_stock("    ");
    const tvrtest::RunResult r = run("stock.123");
    EXPECT_EQ(r.exit_code, 1) << blank;
    EXPECT_EQ(r.err.rfind("run-time error ", 0), 0u) << blank;
    EXPECT_TRUE(marker()) << blank;
    EXPECT_FALSE(has("zmax.tmp")) << blank;
  }
}

TEST_F(PartSteps, StockScalesTheOffsetByTheLengthFactor) {
  part();
  tvrtest::zone_factor(2.0f);
  tvrtest::zone_stock("1 1.5");
  EXPECT_EQ(run("stock.123").exit_code, 0);
  // The offset is scaled before it is written: 1.5 * 2 = 3.
  EXPECT_EQ(tmp("zmax.tmp"), rec(lr("3.00000")));
}

TEST_F(PartSteps, DimMakesAFreshSet) {
  part();
  tvrtest::ParValues old;
  // Filling the old set with 7 exposes any item carried over: those not listed below must read 0,
  // not 7.
  for (int k = 1; k <= 140; ++k) old[k] = 7;
  set(old);
  EXPECT_EQ(run("tvrpar.dim").exit_code, 0);
  const tvrtest::ParValues back = tvrtest::read_par();
  const std::map<int, float> listed = {{1, 1},   {2, 950},     {3, 0.2f}, {7, 0.5f}, {9, 0.01f},
                                       {12, 100}, {17, -99999}, {21, 1},   {28, 301}, {13, 0},
                                       {14, 10},  {15, 0},      {16, 5},   {44, 3}};
  for (int k = 1; k <= 140; ++k) {
    const auto it = listed.find(k);
    EXPECT_NEAR(back[k], it == listed.end() ? 0.0f : it->second, 1e-5) << "item " << k;
  }
}

TEST(PreviousRows, KeywordsAndOrder) {
  KeywordTable t;
  rows_prevpath(t);
  const std::pair<int, const char*> want[] = {{30, "rpebc.tmp"},  {31, "maj.tmp"},   {33, "dopt08.tmp"},
                                              {40, "tvrpar.dim"}, {41, "stock.123"}, {62, "dbl_clip"}};
  // ASSERT stops the test on a wrong row count, so the loop cannot index past the end of the
  // table. The jumps in the numbers are part of what is expected.
  ASSERT_EQ(t.rows().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.rows()[i].order, want[i].first);
    EXPECT_STREQ(t.rows()[i].keyword, want[i].second);
  }
}

}  // namespace

// Window steps, run as the program runs them.

#include "parmprep/window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "parmprep/dispatch.h"
#include "tests/support/stepcase.h"

namespace {

using tvrtest::li;
using tvrtest::lr;
using tvrtest::rec;
using tvrtest::recs;

class WindowSteps : public StepTest {
 protected:
  tvrtest::ParValues base(int n = 4) {
    tvrtest::ParValues par;
    par[2] = static_cast<float>(n);
    return par;
  }
  void view(float tx, float ty, std::array<float, 4> w, int n = 4) {
    tvrtest::write_mul(env, n, tvrtest::mul_translation(tx, ty, 0, w));
  }
};

// One segment of a limit file: header 2, 1, 1, 0.0 and its two points.
std::string segment(const char* x1, const char* y1, const char* x2, const char* y2) {
  const std::string head = rec(li(2) + li(1) + li(1) + lr("0.000000"));
  return head + rec(lr(x1) + lr(y1) + lr("0.000000")) + rec(lr(x2) + lr(y2) + lr("0.000000"));
}

// ---- tvrpar.fid and tvrpar.fim ----------------------------------------------

TEST_F(WindowSteps, FidTurnsTheModeCodeBySide) {
  const struct {
    float i8, i21, want;
  } cases[] = {{0, 3, 4}, {0, 2, 1}, {0, 1, 1}, {0, 4, 4}, {1, 3, 2}, {1, 4, 1}, {1, 2, 2}, {0.9f, 3, 4}, {2, 3, 3}};
  for (const auto& c : cases) {
    tvrtest::ParValues par = base();
    par[8] = c.i8;
    par[21] = c.i21;
    set(par);
    EXPECT_EQ(run("tvrpar.fid").exit_code, 0);
    tvrtest::expect_items(tvrtest::read_par(), {{21, c.want}}, std::to_string(c.i8) + "/" + std::to_string(c.i21));
  }
}

TEST_F(WindowSteps, FidWritesTheLimitFileInTheCadFrame) {
  tvrtest::ParValues par = base();
  par[3] = 1;
  par[20] = 0.5f;
  set(par);
  view(10, 20, {0, 10, 0, 20});
  const tvrtest::RunResult r = run("tvrpar.fid");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(tvrtest::read_file(env.zone_file("outil4.lim")),
            segment("10.0000", "20.0000", "10.0000", "40.0000") + segment("10.0000", "40.0000", "20.0000", "40.0000") +
                segment("20.0000", "40.0000", "20.0000", "20.0000") + segment("20.0000", "20.0000", "10.0000", "20.0000"));
  tvrtest::expect_items(tvrtest::read_par(), {{13, -1.5f}, {14, 11.5f}, {15, -1.5f}, {16, 21.5f}}, "fid");
}

TEST_F(WindowSteps, FimWritesThePointsAsTheyAre) {
  tvrtest::ParValues par = base();
  par[3] = 1;
  par[4] = 2;
  set(par);
  view(10, 20, {0, 10, -5, 20});
  EXPECT_EQ(run("tvrpar.fim").exit_code, 0);
  EXPECT_EQ(tvrtest::read_file(env.zone_file("outil4.lim")),
            segment("0.000000", "-5.00000", "0.000000", "20.0000") + segment("0.000000", "20.0000", "10.0000", "20.0000") +
                segment("10.0000", "20.0000", "10.0000", "-5.00000") +
                segment("10.0000", "-5.00000", "0.000000", "-5.00000"));
  tvrtest::expect_items(tvrtest::read_par(), {{13, -2}, {14, 12}, {15, -7}, {16, 22}}, "fim");
}

// The window grows by the tool, then by item 20, one single-precision
// addition after the other: near 1000 (a float step of 6.1E-05) two
// additions of 4E-05 each round by themselves, unlike one of 8E-05.
TEST_F(WindowSteps, FidAndFimGrowByTheToolThenByTheMargin) {
  for (const char* kw : {"tvrpar.fid", "tvrpar.fim"}) {
    std::remove(env.zone_file("outil4.lim").c_str());
    tvrtest::ParValues par = base();
    par[3] = 0.00004f;
    par[20] = 0.00004f;
    set(par);
    view(0, 0, {1000.1f, 1000.1f, -1000.1f, -1000.1f});
    EXPECT_EQ(run(kw).exit_code, 0);
    const std::string text = par_bytes();
    std::vector<std::string> fields;
    for (size_t at = 0; at < text.size() && fields.size() < 16;) {
      const size_t end = text.find("\r\n", at);
      fields.push_back(text.substr(at, 14));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    ASSERT_EQ(fields.size(), 16u) << kw;
    EXPECT_EQ(fields[12], "    1000.09985") << kw;
    EXPECT_EQ(fields[13], "    1000.10010") << kw;
    EXPECT_EQ(fields[14], "   -1000.10010") << kw;
    EXPECT_EQ(fields[15], "   -1000.09985") << kw;
  }
}

TEST_F(WindowSteps, AnExistingLimitFileStaysWhileTheWindowIsRecomputed) {
  for (const char* kw : {"tvrpar.fid", "tvrpar.fim"}) {
    tvrtest::write_file(env.zone_file("outil4.lim"), "old\r\n");
    tvrtest::ParValues par = base();
    par[3] = 2;
    set(par);
    view(10, 20, {0, 10, 0, 20});
    EXPECT_EQ(run(kw).exit_code, 0);
    EXPECT_EQ(tvrtest::read_file(env.zone_file("outil4.lim")), "old\r\n") << kw;
    tvrtest::expect_items(tvrtest::read_par(), {{13, -2}, {14, 12}, {15, -2}, {16, 22}}, kw);
  }
}

// ---- tvrpar.cr2, tvrpar.dv9, tvrpar.dv8, optfzcont ---------------------------

TEST_F(WindowSteps, Cr2) {
  tvrtest::ParValues par = base();
  par[7] = 0.75f;
  set(par);
  view(0, 0, {1, 2, 3, 4});
  EXPECT_EQ(run("tvrpar.cr2").exit_code, 0);
  EXPECT_EQ(tmp("fenetre"), recs({"1.00000", "2.00000", "3.00000", "4.00000"}));
  EXPECT_EQ(tmp("opt01"), rec(lr("1.50000")));
  tvrtest::expect_items(tvrtest::read_par(), {{7, 1.5f}, {21, 1}, {13, -4}, {14, 7}, {15, -2}, {16, 9}}, "cr2");
}

TEST_F(WindowSteps, Dv9AndDv8) {
  const struct {
    const char* keyword;
    float i3, i10;
    std::map<std::string, std::string> files;
    std::vector<const char*> absent;
  } cases[] = {
      {"tvrpar.dv9", 0.4f, 0.2f,
       {{"surf1", recs({"0.500000", "0.800000", "0.100000E-01"})},
        {"surf2", recs({"0.200000", "0.600000", "0.300000E-02"})},
        {"nb_c.tmp", rec(li(20))}},
       {"surf30"}},
      {"tvrpar.dv9", 0.1f, 0, {{"surf1", recs({"0.500000", "0.300000", "0.100000E-01"})}, {"surf2", recs({"0.200000", "0.100000", "0.300000E-02"})}}, {}},
      {"tvrpar.dv8", 0.1f, 0, {{"surf30", recs({"0.500000", "0.500000", "0.100000E-01"})}}, {"surf1", "surf2", "nb_c.tmp"}},
  };
  for (const auto& c : cases) {
    clear_tmp({"surf1", "surf2", "surf3", "surf30", "nb_c.tmp", "dmax.dat", "fenetre", "distance.tmp"});
    tvrtest::ParValues par = base();
    par[3] = c.i3;
    par[10] = c.i10;
    par[7] = 0.5f;
    par[38] = 10;
    set(par);
    view(0, 0, {-1, 2, -3, 4});
    EXPECT_EQ(run(c.keyword).exit_code, 0) << c.keyword;
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(tmp(name), bytes) << name << " " << c.keyword;
    for (const char* a : c.absent) EXPECT_FALSE(has(a)) << a << " " << c.keyword;
    EXPECT_EQ(tmp("fenetre"), recs({"-1.00000", "2.00000", "-3.00000", "4.00000"})) << c.keyword;
    EXPECT_EQ(tmp("distance.tmp"), rec(lr("0.500000E-01"))) << c.keyword;
    EXPECT_EQ(tmp("surf3"), recs({"0.500000", "0.500000", "0.100000E-01"})) << c.keyword;
    EXPECT_EQ(tmp("dmax.dat"), rec(lr("0.150000E-01") + li(40))) << c.keyword;
    tvrtest::expect_items(tvrtest::read_par(), {{13, -1}, {14, 2}, {15, -3}, {16, 4}, {21, 1}}, c.keyword);
  }
}

TEST_F(WindowSteps, Dv9WithStepZeroStops) {
  tvrtest::ParValues par = base();
  par[38] = 10;
  set(par);
  const std::string before = par_bytes();
  const tvrtest::RunResult r = run("tvrpar.dv9");
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
  EXPECT_EQ(par_bytes(), before);
  EXPECT_FALSE(has("nb_c.tmp"));
  EXPECT_FALSE(has("dmax.dat"));
}

TEST_F(WindowSteps, Optfzcont) {
  for (float i27 : {3.0f, 3.5f, 2.0f}) {
    clear_tmp({"niveau.dat", "opt01", "surf3", "fenetre"});
    tvrtest::write_file(env.tmp_file("optfz.tmp"), "x");
    tvrtest::ParValues par = base();
    par[7] = 2;
    par[8] = 1;
    par[27] = i27;
    par[13] = 1;
    par[14] = 2;
    par[15] = 3;
    par[16] = 4;
    set(par);
    view(0, 0, {-10, 10, -10, 10});  // not used: the window of the set
    const std::string before = par_bytes();
    EXPECT_EQ(run("optfzcont").exit_code, 0);
    if (i27 == 2.0f) {
      EXPECT_FALSE(has("optfz.tmp"));
      EXPECT_EQ(par_bytes(), before);
      for (const char* f : {"niveau.dat", "opt01", "surf3", "fenetre"}) EXPECT_FALSE(has(f)) << f;
      continue;
    }
    EXPECT_EQ(tmp("optfz.tmp"), "");
    EXPECT_EQ(tmp("niveau.dat"), rec(lr("2.00000")));
    EXPECT_EQ(tmp("opt01"), rec(lr("0.300000")));
    EXPECT_EQ(tmp("surf3"), rec(lr("0.500000") + lr("2.00000") + lr("0.100000E-01")));
    EXPECT_EQ(tmp("fenetre"), recs({"1.00000", "2.00000", "3.00000", "4.00000"}));
    tvrtest::expect_items(tvrtest::read_par(), {{7, 0.3f}, {8, 0}, {9, 0.01f}, {21, 1}}, "optfzcont");
  }
}

// ---- tvrpar.ebv and tvrpar.eba ---------------------------------------------

TEST_F(WindowSteps, EbvAlignsTheWindowToTheGrid) {
  const struct {
    float i9, i11, i7;
    std::array<float, 5> want;  // item 7, items 13 to 16
  } cases[] = {
      {2, 0, 5, {4, -2, 12, -6, 8}},
      {2.9f, 0.5f, 5, {4, -2, 12, -6, 8}},  // int(item 9); int(X1 - 2 - 0.5) = -2, int(11 + 2.5) = 13
      {3, 1, 10, {9, -4, 14, -8, 10}},
  };
  for (const auto& c : cases) {
    tvrtest::ParValues par = base();
    par[7] = c.i7;
    par[9] = c.i9;
    par[11] = c.i11;
    set(par);
    view(0, 0, {0.4f, 10.6f, -3.5f, 7.2f});
    EXPECT_EQ(run("tvrpar.ebv").exit_code, 0);
    tvrtest::expect_items(tvrtest::read_par(),
                          {{7, c.want[0]}, {13, c.want[1]}, {14, c.want[2]}, {15, c.want[3]}, {16, c.want[4]}},
                          std::to_string(c.i9));
  }
}

TEST_F(WindowSteps, EbvWithoutGridSpacingStops) {
  tvrtest::ParValues par = base();
  par[7] = 5;
  par[9] = 0.5f;
  set(par);
  const std::string before = par_bytes();
  const tvrtest::RunResult r = run("tvrpar.ebv");
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
  EXPECT_EQ(par_bytes(), before);
}

TEST_F(WindowSteps, EbaTakesTheIntegerWindowAndTurnsTheSide) {
  const struct {
    float i8;
    float side, step;
  } cases[] = {{0.5f, 1, 9}, {1, 0, 11}};
  for (const auto& c : cases) {
    tvrtest::ParValues par = base();
    par[7] = 0.7f;
    par[8] = c.i8;
    set(par);
    view(0, 0, {0.4f, 10.6f, -3.5f, 5.2f});
    EXPECT_EQ(run("tvrpar.eba").exit_code, 0);
    tvrtest::expect_items(tvrtest::read_par(),
                          {{7, c.step}, {8, c.side}, {12, 0.7f}, {13, 0}, {14, 11}, {15, -4}, {16, 5}}, "eba");
  }
}

// ---- ebfim ----------------------------------------------------------------

TEST_F(WindowSteps, EbfimShrinksByTheSampling) {
  const struct {
    float i3, i4, i7, i8, i108;
    const char* console;
    std::array<float, 5> want;  // item 7, items 13 to 16
  } cases[] = {
      {5, 0, 4, 0, 0, "", {3.5f, 3, 17, 0, 10}},               // w = 5 - 2 on X
      {1, 0, 3, 0, 0, "", {20.0f / 7, 0, 20, 0, 10}},          // r < 2: no shrink
      {1, 5, 2, 1, 12, " echantil > rayon\n", {4.0f / 3, 0, 20, 3, 7}},  // s = 6 > r = 5: w = 3 on Y, 3 passes
      {1, 5, 2, 1, 8, "", {1.6f, 0, 20, 1, 9}},  // sqrt(25 - 16) - 2 = 1, 5 passes
  };
  for (const auto& c : cases) {
    tvrtest::ParValues par = base();
    par[3] = c.i3;
    par[4] = c.i4;
    par[7] = c.i7;
    par[8] = c.i8;
    par[108] = c.i108;
    set(par);
    view(0, 0, {0, 20, 0, 10});
    const tvrtest::RunResult r = run("ebfim");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.console);
    tvrtest::expect_items(tvrtest::read_par(),
                          {{7, c.want[0]}, {13, c.want[1]}, {14, c.want[2]}, {15, c.want[3]}, {16, c.want[4]}},
                          std::to_string(c.i108));
  }
}

TEST_F(WindowSteps, EbfimWithoutAStepOrAPassStops) {
  for (float i7 : {0.0f, -20.0f}) {  // L / 0; int(20 / -20) + 1 = 0 passes
    clear_tmp({"erreur.tmp"});
    tvrtest::ParValues par = base();
    par[3] = 1;
    par[7] = i7;
    set(par);
    view(0, 0, {0, 20, 0, 10});
    const std::string before = par_bytes();
    const tvrtest::RunResult r = run("ebfim");
    EXPECT_EQ(r.out, kStop) << i7;
    EXPECT_TRUE(marker());
    EXPECT_EQ(par_bytes(), before);
  }
}

// ---- newcol ---------------------------------------------------------------

TEST_F(WindowSteps, NewcolTable) {
  const std::vector<std::array<float, 4>> points = {
      {0, 5, 1, -1003}, {10, 8, 1, -1003}, {99999, 99999, 99999, -1004}, {4, 6, 0, -1003}};
  const std::vector<std::array<float, 4>> separators = {{99999, 99999, 99999, -1004}, {99999, 0, 0, -1004}};
  struct Case {
    const char* what;
    std::vector<std::string> arg;
    int header;
    const std::vector<std::array<float, 4>>* records;
    std::map<int, float> items;
    std::map<int, float> want;
  };
  const Case cases[] = {
      {"blank tolerance 0.02", {}, 0, &points, {{3, 1}, {10, 0.5f}},
       {{3, 1.48f}, {10, 0}, {13, -1.48f}, {14, 11.48f}, {15, 3.52f}, {16, 9.48f}, {70, 4}}},
      {"tolerance 0.1", {"0.1"}, 0, &points, {{3, 1}, {10, 0.5f}}, {{3, 1.4f}, {13, -1.4f}, {14, 11.4f}, {70, 4}}},
      {"header 1 swaps the ranges", {}, 1, &points, {{3, 1}, {10, 0.5f}},
       {{13, 3.52f}, {14, 9.48f}, {15, -1.48f}, {16, 11.48f}}},
      {"only separators", {}, 0, &separators, {{3, 1}, {13, 1}, {14, 2}, {15, 3}, {16, 4}},
       {{13, 1}, {14, 2}, {15, 3}, {16, 4}, {70, 2}}},
      {"torus, a < 0", {"0.2"}, 0, &points, {{3, 0.1f}, {4, 3}},
       {{3, 0}, {4, 2.7f}, {56, 0.1f}, {10, 0}, {13, 0}, {14, 10}}},
      {"torus, a >= 0", {}, 0, &points, {{3, 1}, {4, 3}, {10, 0.5f}, {56, 7}},
       {{3, 1.48f}, {4, 3.48f}, {56, 7}, {13, -1.48f}}},
  };
  for (const Case& c : cases) {
    tvrtest::write_res(950, c.header, 1.0f, *c.records);
    tvrtest::ParValues par = base();
    for (const auto& [k, v] : c.items) par[k] = v;
    par[28] = 505;
    set(par);
    const tvrtest::RunResult r = run("NEWCOL", c.arg);
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    std::map<int, float> want = c.want;
    want[2] = 950;
    want[28] = 301;
    const tvrtest::ParValues back = tvrtest::read_par();
    for (const auto& [k, v] : want) EXPECT_NEAR(back[k], v, 2e-5) << "item " << k << " " << c.what;
  }
}

TEST_F(WindowSteps, NewcolFailedReads) {
  // No tool path file, then an argument that holds no number.
  for (bool with_file : {false, true}) {
    clear_tmp({"erreur.tmp"});
    if (with_file) tvrtest::write_res(950, 0, 1.0f, {{0, 0, 0, -1003}});
    tvrtest::ParValues par = base();
    par[3] = 1;
    set(par);
    const std::string before = par_bytes();
    const tvrtest::RunResult r = with_file ? run("newcol", {"abc"}) : run("newcol");
    EXPECT_EQ(r.exit_code, 1) << with_file;
    EXPECT_EQ(r.err.rfind("run-time error ", 0), 0u) << r.err;
    EXPECT_TRUE(marker());
    EXPECT_EQ(par_bytes(), before);
  }
}

TEST(WindowRows, KeywordsAndOrder) {
  KeywordTable t;
  rows_window(t);
  const std::pair<int, const char*> want[] = {{6, "tvrpar.cr2"},  {7, "tvrpar.fid"}, {8, "tvrpar.fim"},
                                              {16, "tvrpar.dv9"}, {17, "tvrpar.dv8"}, {26, "tvrpar.ebv"},
                                              {27, "tvrpar.eba"}, {53, "newcol"},     {64, "optfzcont"},
                                              {68, "ebfim"}};
  ASSERT_EQ(t.rows().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.rows()[i].order, want[i].first);
    EXPECT_STREQ(t.rows()[i].keyword, want[i].second);
    EXPECT_EQ(t.rows()[i].use, want[i].first == 53 ? ArgUse::Arg2 : ArgUse::None);
  }
}

}  // namespace

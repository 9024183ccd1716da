// Surface-pass steps, run as the program runs them.

#include "parmprep/surface.h"

#include <gtest/gtest.h>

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

const char* const kFiles[] = {"sens0", "sens1", "surf1", "surf2", "surf3", "surf4", "surf5", "surf11", "surf12",
                              "cont1", "cont2", "cont3", "dmax.dat", "fenetre", "out1", "out2", "out3", "out4",
                              "phase.dat", "tore1.dat", "tore2.dat", "tore.dat", "boule.tmp", "surf7", "erreur.tmp"};

std::string cont(const char* a, int b, int c) { return rec(lr(a)) + rec(li(b)) + rec(li(c)); }

const std::map<std::string, std::string> kOut = {
    {"out1", "usi.x1\r\n"}, {"out2", "usi.y1\r\n"}, {"out3", "usi.x3\r\n"}, {"out4", "usi.y3\r\n"}};

class Surface : public StepTest {
 protected:
  void clear() {
    for (const char* f : kFiles) std::remove(env.tmp_file(f).c_str());
  }
  void expect_only(std::map<std::string, std::string> files, const std::string& where) {
    for (const char* f : kFiles) {
      const auto it = files.find(f);
      if (it == files.end())
        EXPECT_FALSE(has(f)) << f << " " << where;
      else
        EXPECT_EQ(tmp(f), it->second) << f << " " << where;
    }
  }
  static std::map<std::string, std::string> with_out(std::map<std::string, std::string> m) {
    m.insert(kOut.begin(), kOut.end());
    return m;
  }
};

const std::string kWindow = recs({"0.000000", "10.0000", "0.000000", "20.0000"});
const std::string kDmax = rec(lr("0.150000E-01") + li(40));

TEST_F(Surface, CrTable) {
  struct Case {
    const char* what;
    std::map<int, float> items;
    std::map<std::string, std::string> files;
    std::map<int, float> want;
  };
  const Case cases[] = {
      {"type 505", {{3, 3}, {5, 5}, {28, 505}},
       {{"sens0", ""}, {"fenetre", kWindow},
        {"surf1", recs({"1.00000", "0.500000E-01", "0.000000"})},
        {"surf2", recs({"0.500000", "0.500000E-01", "0.100000E-01"})},
        {"surf3", recs({"0.500000", "0.800000", "0.300000E-02"})},
        {"surf4", recs({"0.500000", "0.520683", "0.300000E-02"})},
        {"surf5", recs({"0.200000", "0.781025", "0.300000E-02"})},
        {"cont1", cont("3.00000", 4, -12)}, {"cont2", cont("3.00000", 2, -14)}, {"dmax.dat", kDmax}},
       {{3, 6}, {7, 0.489795f}, {8, 0}, {9, 0.01f}, {21, 1}, {13, -3}, {14, 13}, {15, -3}, {16, 23}}},
      {"type 601", {{3, 3}, {5, 5}, {8, 1}, {28, 601}},
       {{"sens1", ""}, {"fenetre", kWindow},
        {"surf1", recs({"1.00000", "0.500000E-01", "0.000000"})},
        {"surf2", recs({"1.00000", "0.500000E-01", "0.100000"})},
        {"cont1", cont("3.00000", 3, -12)}, {"cont2", cont("3.00000", 1, -14)}},
       {{3, 6}, {7, 0.692542f}, {8, 0}}},
      {"enlargement capped at 2", {{3, 3}, {5, 20}, {28, 601}},
       {{"sens0", ""}, {"fenetre", kWindow},
        {"surf1", recs({"1.00000", "0.500000E-01", "0.000000"})},
        {"surf2", recs({"1.00000", "0.500000E-01", "0.100000"})},
        {"cont1", cont("3.00000", 8, -12)}, {"cont2", cont("3.00000", 1, -14)}},
       {{3, 22}, {13, -19}, {16, 39}}},
      {"no enlarged radius keeps the step", {{3, 3}, {5, 0}, {28, 601}},
       {{"sens0", ""}, {"fenetre", kWindow},
        {"surf1", recs({"1.00000", "0.500000E-01", "0.000000"})},
        {"surf2", recs({"1.00000", "0.500000E-01", "0.100000"})},
        {"cont1", cont("3.00000", 3, -12)}, {"cont2", cont("3.00000", 1, -14)}},
       {{3, 0}, {7, 0.8f}}},
  };
  for (const Case& c : cases) {
    clear();
    tvrtest::ParValues par;
    par[2] = 8;
    par[7] = 0.8f;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    tvrtest::write_mul(env, 8, tvrtest::mul_translation(0, 0, 0, {0, 10, 0, 20}));
    const tvrtest::RunResult r = run("tvrpar.cr");
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    expect_only(with_out(c.files), c.what);
    const tvrtest::ParValues back = tvrtest::read_par();
    for (const auto& [k, v] : c.want) EXPECT_NEAR(back[k], v, 2e-5) << "item " << k << " " << c.what;
  }
}

TEST_F(Surface, SideFlagOfTheOtherSideStays) {
  clear();
  tvrtest::write_file(env.tmp_file("sens0"), "");
  tvrtest::ParValues par;
  par[2] = 8;
  par[3] = 3;
  par[5] = 5;
  par[8] = 1;
  set(par);
  EXPECT_EQ(run("tvrpar.cr").exit_code, 0);
  EXPECT_TRUE(has("sens0"));
  EXPECT_TRUE(has("sens1"));
}

TEST_F(Surface, CrWithoutARealStepStops) {
  clear();
  tvrtest::ParValues par;
  par[2] = 8;
  par[3] = 3;
  par[5] = -1;  // enlarged radius -1.2
  par[28] = 505;
  set(par);
  const std::string before = par_bytes();
  const tvrtest::RunResult r = run("tvrpar.cr");
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
  EXPECT_EQ(par_bytes(), before);
  EXPECT_FALSE(has("fenetre"));
}

TEST_F(Surface, TorTable) {
  struct Case {
    const char* what;
    std::map<int, float> items;
    std::map<std::string, std::string> files;
    std::map<int, float> want;
  };
  const std::map<std::string, std::string> ball = {
      {"phase.dat", rec(li(8))},
      {"tore1.dat", rec(lr("0.000000") + lr("2.50000") + lr("0.200000"))},
      {"tore2.dat", rec(lr("0.000000") + lr("4.10000") + lr("0.200000"))},
      {"sens0", ""},
      {"fenetre", kWindow},
      {"surf1", recs({"1.00000", "-0.150000", "0.000000"})},
      {"surf2", recs({"1.00000", "-0.150000", "0.100000E-01"})},
      {"surf11", recs({"1.00000", "0.600000", "0.000000"})},
      {"surf12", recs({"1.00000", "0.600000", "0.100000E-01"})},
      {"surf3", recs({"0.500000", "0.800000", "0.300000E-02"})},
      {"surf4", recs({"0.500000", "1.83066", "0.300000E-02"})},
      {"surf5", recs({"0.200000", "0.830662", "0.300000E-02"})},
      {"cont1", cont("3.00000", 3, -12)},
      {"cont2", cont("3.00000", 1, -14)}};
  auto plus = [](std::map<std::string, std::string> m, std::map<std::string, std::string> more) {
    for (auto& [k, v] : more) m[k] = v;
    return m;
  };
  const Case cases[] = {
      {"ball, type 505", {{28, 505}}, plus(ball, {{"cont3", cont("0.500000", 6, -12)}, {"dmax.dat", kDmax}}),
       {{3, 3.6f}, {4, 0}, {7, 0.379344f}, {8, 0}, {9, 0.01f}, {21, 1}, {13, -3.4f}, {14, 13.4f}, {16, 23.4f}}},
      {"ball, type 506", {{28, 506}}, plus(ball, {{"cont3", cont("0.500000", 6, -12)}, {"dmax.dat", kDmax}}),
       {{7, 0.536281f}}},
      {"ball, type 601", {{28, 601}}, ball, {{3, 3.6f}, {4, 0}}},
  };
  for (const Case& c : cases) {
    clear();
    tvrtest::ParValues par;
    par[2] = 8;
    par[3] = 2;
    par[10] = 0.5f;
    par[5] = 3;
    par[7] = 0.8f;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    tvrtest::write_mul(env, 8, tvrtest::mul_translation(0, 0, 0, {0, 10, 0, 20}));
    const tvrtest::RunResult r = run("tvrpar.tor");
    EXPECT_EQ(r.exit_code, 0) << c.what;
    expect_only(with_out(c.files), c.what);
    const tvrtest::ParValues back = tvrtest::read_par();
    for (const auto& [k, v] : c.want) EXPECT_NEAR(back[k], v, 2e-5) << "item " << k << " " << c.what;
  }
}

TEST_F(Surface, TorWithTorusTools) {
  clear();
  tvrtest::ParValues par;
  par[2] = 8;
  par[3] = 1;
  par[4] = 4;
  par[5] = 1;
  par[6] = 3;
  par[28] = 601;
  set(par);
  EXPECT_EQ(run("tvrpar.tor").exit_code, 0);
  EXPECT_EQ(tmp("tore1.dat"), rec(lr("3.00000") + lr("1.00000") + lr("0.200000")));
  EXPECT_EQ(tmp("tore2.dat"), rec(lr("2.00000") + lr("1.20000") + lr("0.200000")));
  EXPECT_EQ(tmp("cont1"), cont("3.00000", 3, -12));  // d = 3.2 - 0.2
  tvrtest::expect_items(tvrtest::read_par(), {{3, 1.2f}, {4, 3.2f}}, "torus");
}

TEST_F(Surface, TorWithTooSmallAToolStops) {
  clear();
  tvrtest::ParValues par;
  par[2] = 8;
  par[3] = 1;
  par[5] = 0.1f;  // Rt = 0.12
  set(par);
  const std::string before = par_bytes();
  const tvrtest::RunResult r = run("tvrpar.tor");
  EXPECT_EQ(r.out, kStop);
  EXPECT_TRUE(marker());
  EXPECT_EQ(par_bytes(), before);
  EXPECT_TRUE(has("tore2.dat"));
  EXPECT_FALSE(has("fenetre"));
}

TEST_F(Surface, TttColAndTestBoule) {
  struct Case {
    const char* keyword;
    std::map<int, float> items;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"tvrpar.ttt", {{3, 1.5f}, {10, 0.5f}},
       {{"phase.dat", rec(li(8))}, {"tore.dat", rec(lr("0.000000") + lr("1.50000") + lr("0.200000"))}}},
      {"tvrpar.ttt", {{3, 1}, {4, 3}},
       {{"phase.dat", rec(li(8))}, {"tore.dat", rec(lr("2.00000") + lr("1.00000") + lr("0.200000"))}}},
      {"tvrpar.col", {{3, 1.5f}, {10, 0.5f}},
       {{"phase.dat", rec(li(8))}, {"tore.dat", rec(lr("0.000000") + lr("2.00000") + lr("0.200000"))}}},
      {"tvrpar.col", {{3, 1}, {4, 3}, {10, 0.5f}},
       {{"phase.dat", rec(li(8))}, {"tore.dat", rec(lr("2.00000") + lr("1.50000") + lr("0.200000"))}}},
      {"test_boule", {{3, 1}, {10, 0.1f}},
       {{"boule.tmp", ""}, {"surf7", rec(lr("1.00000") + lr("0.500000") + lr("0.100000E-01"))}}},
      {"test_boule", {{3, 1}, {4, 2}}, {}},
  };
  for (const Case& c : cases) {
    clear();
    tvrtest::write_file(env.tmp_file("boule.tmp"), "old");
    tvrtest::ParValues par;
    par[2] = 8;
    for (const auto& [k, v] : c.items) par[k] = v;
    set(par);
    const std::string before = par_bytes();
    EXPECT_EQ(run(c.keyword).exit_code, 0) << c.keyword;
    std::map<std::string, std::string> files = c.files;
    if (std::string(c.keyword) != "test_boule") files["boule.tmp"] = "old";
    expect_only(files, c.keyword);
    EXPECT_EQ(par_bytes(), before) << c.keyword;
  }
}

TEST(SurfaceRows, KeywordsOrderAndType) {
  KeywordTable t;
  rows_surface(t);
  const std::pair<int, const char*> want[] = {
      {1, "tvrpar.cr"}, {29, "tvrpar.tor"}, {45, "tvrpar.ttt"}, {46, "tvrpar.col"}, {69, "test_boule"}};
  ASSERT_EQ(t.rows().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.rows()[i].order, want[i].first);
    EXPECT_STREQ(t.rows()[i].keyword, want[i].second);
  }
  EXPECT_EQ(t.rows()[1].use, ArgUse::Mode);
  EXPECT_EQ(t.rows()[1].mode, 505);
}

}  // namespace

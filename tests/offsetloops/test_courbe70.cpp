// The Z-level tracing: level loading, its turn and square searches, and the
// level loop with and without chaining.
#include "offsetloops/courbe70.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/trterror.h"
#include "recio/unit.h"
#include "tests/support/centrefixture.h"
#include "tests/support/contourwriters.h"
#include "tests/support/curvewriters.h"
#include "tests/support/files.h"
#include "tests/support/numericwriters.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"
#include "tests/support/zlevelwriters.h"

namespace {

namespace cw = contourwriters;
namespace ow = offsetwriters;
namespace zw = zlevelwriters;
using cw::Rec3;
using tvrtest::reals;

class Courbe70 : public offsettest::ModuleTest {
 protected:
  // The level files end with their last level open unless closed: an end
  // record at the end of the file is followed by one more (empty) level.
  void run(const std::vector<zw::DzLevel>& xs, const std::vector<zw::DzLevel>& ys, bool closed = false,
           float h = 7.0f) {
    cw::write_opt01(tmp("opt01"), cw::Opt01Form::Fixed2, 1.0f);
    zw::write_dz(tmp("dz.x"), 1.0f, xs, closed);
    zw::write_dz(tmp("dz.y"), h, ys, closed);
    testing::internal::CaptureStdout();
    courbe70();
    console = testing::internal::GetCapturedStdout();
  }

  std::string console;
};

std::string rec4(float x, float y, float z, float c) { return reals({x, y, z, c}); }

TEST_F(Courbe70, DuplicatesGoToTheResidueAndKindsChooseTheList) {
  ow::write_marker(tmp("dbug.dat"));
  // Far apart points: all isolated, so nothing is traced and none is free.
  run({{{0, 0, 5, 0}, {0.005f, 0.009f, 5.005f, 0}, {3, 0, 5, 2}, {6, 0, 5, 1}, {9, 0, 5, -1}, {9, 0.02f, 5, 3}}},
      {{{0, 9, 5, 1}, {5, 9, 5, 2}}});
  // The debug file of X: header, the end record, each point twice with
  // its list code (-1 X1, 0 X2).
  std::vector<std::string> dx = {reals({2.0f}) + tvrtest::ints({0}), rec4(99999, 99999, 99999, 9999)};
  for (const auto& [x, y, c] : std::vector<std::tuple<float, float, float>>{
           {0, 0, -1}, {3, 0, 0}, {6, 0, -1}, {9, 0, -1}, {9, 0.02f, 0}})
    for (int t = 0; t < 2; ++t) dx.push_back(rec4(x, y, 5, c));
  EXPECT_EQ(tvrtest::read_file(tmp("dx0")), tvrtest::unf_file(dx));
  std::vector<std::string> dy = {reals({2.0f}) + tvrtest::ints({0}), rec4(99999, 99999, 99999, 9999)};
  for (int t = 0; t < 2; ++t) dy.push_back(rec4(0, 9, 5, -13));
  for (int t = 0; t < 2; ++t) dy.push_back(rec4(5, 9, 5, -16));
  EXPECT_EQ(tvrtest::read_file(tmp("dy0")), tvrtest::unf_file(dy));
  // The residue: the point the duplicate repeated, a plain record.
  EXPECT_EQ(tvrtest::read_file(tmp("residu.tmp")), tvrtest::unf_file({reals({0, 0, 5})}));
  // The curve file: the dz.y header word, separators around nothing.
  const std::string sep = tvrtest::separator();
  EXPECT_EQ(tvrtest::read_file(tmp("c0")), tvrtest::unf_file({reals({7.0f}) + tvrtest::ints({0}), sep, sep}));
  EXPECT_EQ(tvrtest::read_file(tmp("indice.dat")), " " + std::string(10, ' ') + "1\r\n");
  EXPECT_FALSE(has("erreur.tmp"));
}

TEST(Courbe70Search, TurnLimitAndSquareAhead) {
  const float V[3] = {0, 0, 0}, P[3] = {1, 0, 0};
  struct Case {
    float degrees;
    bool taken;
  };
  for (const Case& c : {Case{0, true}, Case{30, true}, Case{36.5f, true}, Case{37.5f, false}, Case{50, false}}) {
    const float a = c.degrees * 3.14159265f / 180.0f;
    const float r = cosang70(V, P, 1 + std::cos(a), std::sin(a));
    EXPECT_EQ(r > 0.0f, c.taken) << c.degrees;
  }
  float xlo, ylo, xhi, yhi;
  fenetre70(V, P, 2.0f, xlo, ylo, xhi, yhi);
  EXPECT_EQ(std::vector<float>({xlo, ylo, xhi, yhi}), std::vector<float>({1, -2, 3, 0}));
  const float V2[3] = {2, 1, 0};
  fenetre70(V2, P, 2.0f, xlo, ylo, xhi, yhi);
  EXPECT_EQ(std::vector<float>({xlo, ylo, xhi, yhi}), std::vector<float>({-1, -2, 1, 0}));
}

TEST(Courbe70Search, SameListRunEndsAtASharpTurn) {
  Seg& s = seg_block();
  for (int l = 0; l < 4; ++l) s.count[l] = 0;
  const float V[3] = {0, 0, 0}, P[3] = {1, 0, 0};
  const float turn45[3] = {1.7f, 0.7f, 0}, turn20[3] = {1.9f, 0.33f, 0};
  s.append(1, V);
  s.append(1, P);
  s.append(1, turn45);
  initflag(s);
  s.set_free(1, 1, false);
  s.set_free(1, 2, false);
  int found = 0;
  float dist = 999;
  suivant70(s, 1, V, P, found, dist, 1.1f, 0.1f, 1);
  EXPECT_EQ(found, 0);  // 45 degrees: beyond the Z-level limit
  suivant(s, 1, V, P, found, dist, 1.1f, 0.1f, 1);
  EXPECT_EQ(found, 3);  // the boundary tracing's 60 degrees take it
  s.append(1, turn20);
  s.set_free(1, 4, true);
  suivant70(s, 1, V, P, found, dist, 1.1f, 0.1f, 1);
  EXPECT_EQ(found, 4);
}

// A level of points along y = 0 on X lines 0 .. n - 1 at height z.
zw::DzLevel line_level(int n, float z) {
  zw::DzLevel l;
  for (int i = 0; i < n; ++i) l.push_back({static_cast<float>(i), 0, z, 0});
  return l;
}

TEST_F(Courbe70, LevelsTracedWithAndWithoutChaining) {
  for (const bool chain : {false, true}) {
    SCOPED_TRACE(chain ? "chained" : "unchained");
    std::filesystem::remove(tmp("c2"));
    trt_reset_for_tests();
    std::filesystem::remove(tmp("courbe80.tmp"));
    if (chain) {
      ow::write_marker(tmp("courbe80.tmp"));
      curvewriters::write_dmax(tmp("dmax.dat"), 0.015f, 40);
    }
    ow::write_marker(tmp("grille.dat"));
    zlevelwriters::write_ints(tmp("level.tmp"), {2});
    run({line_level(5, 10), line_level(4, 20)}, {{}, {}});
    EXPECT_EQ(tvrtest::read_file(tmp("indice.dat")), " " + std::string(10, ' ') + "2\r\n");
    for (const char* name : {"c0", "c1"}) {
      auto recs = ow::read_records(tmp(name));
      ASSERT_TRUE(recs) << name;
      // The chaining rewrites each file with a header of three words.
      EXPECT_EQ((*recs)[0].size(), chain ? 12u : 8u) << name;
    }
    if (!chain) {
      auto c = ow::read_curve_file(tmp("c1"));
      ASSERT_TRUE(c);
      const auto pieces = ow::pieces_of(c->records);
      // The leading plain separator gives an empty piece, then the two
      // halves of the line, then the closing separator.
      std::vector<Rec3> pts;
      for (const auto& p : pieces)
        for (const Rec3& r : p.points) pts.push_back(r);
      EXPECT_EQ(pts.size(), 5u);  // four points, the start twice
      for (const Rec3& r : pts) EXPECT_EQ(r.z, 20.0f);
    }
  }
}

TEST_F(Courbe70, EndRecordAtTheEndOfTheFileGivesAnEmptyLastLevel) {
  ow::write_marker(tmp("grille.dat"));
  run({line_level(3, 10)}, {{}}, true);
  EXPECT_EQ(tvrtest::read_file(tmp("indice.dat")), " " + std::string(10, ' ') + "2\r\n");
  const std::string sep = tvrtest::separator();
  EXPECT_EQ(tvrtest::read_file(tmp("c1")), tvrtest::unf_file({reals({7.0f}) + tvrtest::ints({0}), sep, sep}));
}

}  // namespace

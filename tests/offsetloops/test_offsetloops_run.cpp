// The offsetloops program run as a child after xysweep: the default mode
// on the swept region, then the loop of offset levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/centrewriters.h"
#include "tests/support/contourrun.h"
#include "tests/support/contourwriters.h"
#include "tests/support/curvewriters.h"
#include "tests/support/files.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"
#include "tests/support/zlevelwriters.h"

namespace {

namespace cw = contourwriters;
namespace ow = offsetwriters;
using cw::Rec3;

struct Box {
  float xlo = 1e30f, ylo = 1e30f, xhi = -1e30f, yhi = -1e30f;
};

class Sequence : public ::testing::Test {
 protected:
  std::string tmp(const char* name) const { return env.tmp_file(name); }
  bool has(const char* name) const { return tvrtest::path_exists(tmp(name)); }

  // A 20 x 20 square swept with step 1 and band 10.5 (the band of its
  // sides covers the inside: a region from -10.5 to 30.5), then traced and
  // chained in the default mode on counter 1.
  void sweep_and_trace() {
    cw::write_opt01(tmp("opt01"), cw::Opt01Form::List1, 1.0f);
    cw::write_opt02(tmp("opt02"), cw::Opt02Form::Fixed3, cw::Opt02{10.5f, 0, 0, 10.5f, 10.5f});
    cw::write_c0(tmp("c0"), {cw::square(0, 0, 20)});
    ASSERT_EQ(contourrun::run(TVR_BINARY_DIR "/xysweep").exit_code, 0);
    curvewriters::write_dmax(tmp("dmax.dat"), 0.015f, 40);
    ow::write_counter(tmp("indice.dat"), 1);
    const auto r = contourrun::run(TVR_BINARY_DIR "/offsetloops");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    ASSERT_FALSE(has("erreur.tmp")) << r.out;
  }

  // The chains of a curve file and their common bounding box.
  Box box_of(const char* name, size_t* chains = nullptr) const {
    Box b;
    auto c = curvewriters::read_chains(tmp(name));
    if (!c) {
      ADD_FAILURE() << name << " missing";
      return b;
    }
    if (chains) *chains = c->size();
    for (const auto& ch : *c)
      for (const Rec3& p : ch.points) {
        b.xlo = std::min(b.xlo, p.x), b.ylo = std::min(b.ylo, p.y);
        b.xhi = std::max(b.xhi, p.x), b.yhi = std::max(b.yhi, p.y);
      }
    return b;
  }

  TestEnv env{TVR_SOURCE_DIR "/install"};
};

TEST_F(Sequence, DefaultModeThenLoopOfThreeLevels) {
  sweep_and_trace();
  size_t n0 = 0;
  const Box b0 = box_of("c0", &n0);
  EXPECT_EQ(n0, 1u);
  EXPECT_NEAR(b0.xlo, -10.5, 1.0);
  EXPECT_NEAR(b0.xhi, 30.5, 1.0);
  EXPECT_NEAR(b0.ylo, -10.5, 1.0);
  EXPECT_NEAR(b0.yhi, 30.5, 1.0);

  // The loop: the first-level runs are the sweep's, those on lines of
  // constant Y with their direction word 1.0; the band width s2 = 2.
  std::filesystem::copy_file(tmp("diff1.res"), tmp("outil803.res"));
  std::filesystem::copy_file(tmp("diff2.res"), tmp("outil804.res"));
  zlevelwriters::set_run_direction(tmp("outil804.res"), 1.0f);
  centrewriters::write_surf(tmp("surf"), 0.5f, 2.0f, 0.05f);
  centrewriters::write_fenetre(tmp("fenetre"), -11, 31, -11, 31);
  zlevelwriters::write_ints(tmp("nb_c.tmp"), {4});
  ow::write_marker(tmp("nbp"));
  ow::write_marker(tmp("boucle.tmp"));
  const auto r = contourrun::run(TVR_BINARY_DIR "/offsetloops");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(has("erreur.tmp")) << r.out;
  EXPECT_FALSE(has("nbp"));
  EXPECT_FALSE(has("diff1.res"));
  EXPECT_FALSE(has("diff2.res"));
  EXPECT_TRUE(has("outil803.res"));
  EXPECT_TRUE(has("outil804.res"));
  EXPECT_FALSE(has("c4"));
  // Each level is one curve s2 = 2 inside the previous one.
  Box prev = b0;
  for (const char* name : {"c1", "c2", "c3"}) {
    SCOPED_TRACE(name);
    size_t n = 0;
    const Box b = box_of(name, &n);
    EXPECT_EQ(n, 1u);
    EXPECT_NEAR(b.xlo - prev.xlo, 2, 0.1);
    EXPECT_NEAR(prev.xhi - b.xhi, 2, 0.1);
    EXPECT_NEAR(b.ylo - prev.ylo, 2, 0.1);
    EXPECT_NEAR(prev.yhi - b.yhi, 2, 0.1);
    prev = b;
  }
}

// A strip too narrow for another loop leaves centre points; the
// segment-centre mode links them into the next level's curve.
TEST_F(Sequence, NarrowStripThenSegmentCentreMode) {
  cw::write_opt01(tmp("opt01"), cw::Opt01Form::List1, 1.0f);
  cw::write_opt02(tmp("opt02"), cw::Opt02Form::Fixed3, cw::Opt02{1.5f, 0, 0, 1.5f, 1.5f});
  cw::write_c0(tmp("c0"), {{{0, 0, 0}, {30, 0, 0}}});
  ASSERT_EQ(contourrun::run(TVR_BINARY_DIR "/xysweep").exit_code, 0);
  curvewriters::write_dmax(tmp("dmax.dat"), 0.015f, 40);
  ow::write_counter(tmp("indice.dat"), 1);
  ASSERT_EQ(contourrun::run(TVR_BINARY_DIR "/offsetloops").exit_code, 0);
  std::filesystem::copy_file(tmp("diff1.res"), tmp("outil803.res"));
  std::filesystem::copy_file(tmp("diff2.res"), tmp("outil804.res"));
  zlevelwriters::set_run_direction(tmp("outil804.res"), 1.0f);
  centrewriters::write_surf(tmp("surf"), 0.25f, 2.0f, 0.05f);
  centrewriters::write_fenetre(tmp("fenetre"), -2, 32, -2, 2);
  ow::write_counter(tmp("indice.dat"), 2);
  ow::write_marker(tmp("centre.tmp"));
  ASSERT_EQ(contourrun::run(TVR_BINARY_DIR "/offsetloops").exit_code, 0);
  auto seg = centrewriters::read_centre_points(tmp("segx.res"));
  ASSERT_TRUE(seg);
  ASSERT_GT(seg->points.size(), 10u);
  std::filesystem::remove(tmp("centre.tmp"));
  ow::write_marker(tmp("courbe90.tmp"));
  const auto r = contourrun::run(TVR_BINARY_DIR "/offsetloops");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(has("erreur.tmp"));
  auto chains = curvewriters::read_chains(tmp("c1"));
  ASSERT_TRUE(chains);
  ASSERT_FALSE(chains->empty());
  // The centre line of the strip: y = 0 along its length.
  size_t points = 0;
  float xlo = 1e30f, xhi = -1e30f;
  for (const auto& ch : *chains)
    for (const Rec3& p : ch.points) {
      EXPECT_NEAR(p.y, 0, 0.15);  // the rounded ends move the last centres a little
      xlo = std::min(xlo, p.x), xhi = std::max(xhi, p.x);
      ++points;
    }
  EXPECT_EQ(chains->size(), 1u);
  EXPECT_GE(points, 2u);
  EXPECT_LT(xlo, 2.0f);
  EXPECT_GT(xhi, 28.0f);
}

}  // namespace

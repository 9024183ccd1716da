// The tool dropped on the part: heights on a plane, an edge and a vertex for
// torus, ball and flat tools, profiles and their sizes, overflows, the pause
// of a full facet table, the dump and the lifts, and the grid against the
// plain scan of every facet.

#include "partdata/outbase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/geometry.h"
#include "partdata/libbase.h"
#include "partdata/reperes.h"
#include "recio/unit.h"
#include "tests/support/modelwriter.h"
#include "tests/support/roughpart.h"
#include "tests/support/testenv.h"

namespace {

using modelwriter::Facet;
using modelwriter::Group;

Facet square(float x0, float y0, float s, float z) {
  return modelwriter::facet({{x0, y0, z}, {x0 + s, y0, z}, {x0 + s, y0 + s, z}, {x0, y0 + s, z}});
}

Facet rect(float x0, float x1, float y0, float y1, float z) {
  return modelwriter::facet({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

Group grp(std::vector<Facet> facets) {
  Group g;
  g.facets = std::move(facets);
  return g;
}

class Drop : public ::testing::Test {
 protected:
  Drop() : env(TVR_SOURCE_DIR "/install") {
    libbase_reset();
    outbase_reset();
    bs_reset();
    reperes_reset();
  }
  ~Drop() override {
    libbase_reset();
    outbase_reset();
    bs_reset();
    reperes_reset();
  }
  // Writes the groups (each with an active entity unless it has one),
  // loads them and sets the tool.
  void model(std::vector<Group> groups, float rc, float r) {
    libbase_reset();
    bs_reset();
    const std::vector<int> ents = modelwriter::write_entities(1);
    for (Group& g : groups) {
      if (g.entity == 0) g.entity = ents[0];
    }
    ASSERT_EQ(modelwriter::write_model(groups), 0);
    int du = 0, ru = 0, st = -1;
    lipiece(&du, &ru, &st);
    ASSERT_EQ(st, 0);
    tool(rc, r);
  }
  void tool(float rc, float r) {
    const int n = 1;
    outbini(&rc, &r, &n);
  }
  float zpt(float x, float y, float extra = 0, int* status = nullptr) {
    float h = 12345.0f;
    int st = -1;
    outbzpt(&x, &y, &extra, &h, &st);
    if (status) *status = st;
    return h;
  }
  std::vector<float> prof(float x1, float y1, float x2, float y2, float step = 1,
                          float extra = 0, int capacity = 5000) {
    std::vector<float> pts(static_cast<std::size_t>(capacity) * 3);
    int n = -1;
    outbprof(&x1, &y1, &x2, &y2, &extra, &step, pts.data(), &n, capacity);
    pts.resize(static_cast<std::size_t>(n) * 3);
    return pts;
  }
  TestEnv env;
};

TEST_F(Drop, TorusOnAPlaneAnEdgeAndAVertex) {
  // A plane at 10: A = 2, R = 3, inside the facet: 10 + A.
  model({grp({square(-50, -50, 100, 10)})}, 2, 3);
  EXPECT_EQ(zpt(0, 0), 12.0f);
  // Thickness adds to the height.
  Group g = grp({square(-50, -50, 100, 10)});
  g.thickness = 0.5f;
  model({g}, 2, 3);
  EXPECT_EQ(zpt(0, 0), 12.5f);
}

TEST_F(Drop, OnlyAVertexWithinReach) {
  // A triangle falling away from its vertex (0, 0, 10) towards -X: nothing
  // but the vertex lies within reach of a tool standing at +X.
  model({grp({modelwriter::facet({{0, 0, 10}, {-50, -50, 0}, {-50, 50, 0}})})}, 2, 3);
  const float rho = LB_MARGIN + 0.0f + 2.0f;  // 2.06
  EXPECT_EQ(zpt(3, 0), 10.0f + rho);                         // under the flat bottom
  EXPECT_FLOAT_EQ(zpt(4, 0), 10.0f + std::sqrt(2.06f * 2.06f - 1.0f));  // on the corner
  EXPECT_NEAR(zpt(4, 0), 10 + std::sqrt(2.06 * 2.06 - 1), 1e-5);
  EXPECT_LT(zpt(20, 0), -90000.0f);  // out of reach: nothing under the tool
}

TEST_F(Drop, BallAndFlatToolsOnAPlaneAnEdgeAndAVertex) {
  const std::vector<Group> part = {grp({square(0, 0, 10, 10)})};
  // Ball: A = 2, R = 0 (samples of (y, z, h)); edges are sampled every
  // 2 sqrt(2.06^2 - 2^2) = 0.987: the edge y = 10 of length 10 in 11
  // intervals.
  model(part, 2, 0);
  EXPECT_EQ(zpt(5, 5), 12.0f);
  const double rho2 = 2.06 * 2.06;
  const double sx = 10.0 * 5 / 11;  // sample nearest to x = 5
  EXPECT_NEAR(zpt(5, 11), 10 + std::sqrt(rho2 - (5 - sx) * (5 - sx) - 1 + 0.000004), 1e-5);
  // Off the corner (10, 10) by (1, 1).
  EXPECT_NEAR(zpt(11, 11), 10 + std::sqrt(rho2 - 2 + 0.000004), 1e-5);

  // Flat: A = 0, R = 3: the sphere radius is raised to 0.2, the spacing is
  // 2 sqrt(0.04) = 0.4 and an edge under the bottom stands 0.2 high.
  outbase_reset();
  tool(0, 3);
  EXPECT_EQ(zpt(5, 5), 10.0f);
  EXPECT_EQ(zpt(5, 12), 10.2f);
  EXPECT_EQ(zpt(5, 9), 10.2f);                 // the edge 1 away is under it too
  EXPECT_LT(zpt(5, 13.5f), -90000.0f);         // beyond R + rho - 0.002
}

TEST_F(Drop, ProfileSizesAndEnds) {
  model({grp({square(-500, -500, 1000, 10)})}, 2, 3);
  // 250 long with step 1: three pieces of 83.33, 84 intervals each.
  std::vector<float> p = prof(0, 0, 150, 200);
  ASSERT_EQ(p.size(), 253u * 3);
  EXPECT_NEAR(p[0], 0, 1e-4);
  EXPECT_NEAR(p[1], 0, 1e-4);
  EXPECT_NEAR(p[252 * 3], 150, 1e-3);
  EXPECT_NEAR(p[252 * 3 + 1], 200, 1e-3);
  for (std::size_t i = 0; i < 253; ++i) {
    EXPECT_EQ(p[3 * i + 2], 12.0f) << i;
    EXPECT_NEAR(p[3 * i] * 4 - p[3 * i + 1] * 3, 0, 2e-3) << i;  // on the segment
  }
  // A segment shorter than 0.01: both ends at the first end's height.
  p = prof(1, 1, 1.003f, 1.004f);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[2], 12.0f);
  EXPECT_EQ(p[3], 1.003f);
  EXPECT_EQ(p[5], 12.0f);

  // A step of 0 (or below) is used as 1, also in the caller's variable.
  for (float bad : {0.0f, -2.0f, NAN}) {
    float x1 = 0, y1 = 0, x2 = 10, y2 = 0, extra = 0, step = bad;
    std::vector<float> pts(100 * 3);
    int n = 0;
    outbprof(&x1, &y1, &x2, &y2, &extra, &step, pts.data(), &n, 100);
    EXPECT_EQ(step, 1.0f);
    EXPECT_EQ(n, 12);  // 11 intervals
  }
}

TEST_F(Drop, ProfileNeverWritesBeyondTheCallersArray) {
  model({grp({square(-500, -500, 1000, 10)})}, 2, 3);
  std::vector<float> pts(300 * 3 + 3, 777.0f);
  float x1 = 0, y1 = 0, x2 = 150, y2 = 200, extra = 0, step = 1;
  int n = -1;
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, pts.data(), &n, 252);  // needs 253
  EXPECT_EQ(n, 0);
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, pts.data(), &n, 253);
  EXPECT_EQ(n, 253);
  EXPECT_EQ(pts[253 * 3], 777.0f);
  step = 1e-30f;  // intervals beyond any array
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, pts.data(), &n, 300);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(pts[300 * 3], 777.0f);
}

TEST_F(Drop, HighestPointAlongASegment) {
  // Two plateaus: 10 on 0 <= x <= 10 and 15 on 20 <= x <= 30.
  model({grp({rect(0, 10, -20, 20, 10), rect(20, 30, -20, 20, 15)})}, 1, 0);
  std::vector<float> work(1000 * 3);
  auto zmax = [&](float x1, float x2, float def) {
    float y = 0, highest = 0, extra = 0, step = 0.5f;
    outbzmax(&x1, &y, &x2, &y, &highest, &def, &extra, &step, work.data(), 1000);
    return highest;
  };
  EXPECT_FLOAT_EQ(zmax(2, 8, -5), 11.0f);
  // Over the edge x = 20 the ball rests on edge samples: up to 15 + 1.06.
  const float over = zmax(2, 28, -5);
  EXPECT_GE(over, 16.0f);
  EXPECT_LE(over, 16.06f);
  EXPECT_EQ(zmax(100, 150, 42.0f), 42.0f);  // nothing under: the default
  // Undefined samples between the plateaus become the default in the array.
  EXPECT_EQ(zmax(12, 18, 3.0f), 3.0f);
  EXPECT_EQ(work[2], 3.0f);
}

TEST_F(Drop, WithoutAModelNothingLiesUnderTheTool) {
  tool(2, 3);
  int st = -1;
  EXPECT_EQ(zpt(1, 2, 0, &st), OB_NOTHING);
  EXPECT_EQ(st, 0);
  std::vector<float> p = prof(0, 0, 5, 0);
  ASSERT_EQ(p.size(), 7u * 3);
  EXPECT_EQ(p[20], OB_NOTHING);
}

TEST_F(Drop, EdgeTableOverflow) {
  // 6000 triangles stacked on each other: 3 edges of about 10 sampled in
  // some 11 intervals each, far more than the edge table holds.
  Group g;
  for (int i = 0; i < 6000; ++i) g.facets.push_back(modelwriter::facet({{-4, -4, 0}, {4, -4, 0}, {0, 4, 0}}));
  model({g}, 2, 3);
  testing::internal::CaptureStdout();
  int st = 0;
  const float h = zpt(0, 0, 0, &st);
  std::vector<float> p = prof(-1, 0, 1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, 1);
  EXPECT_EQ(h, 12345.0f);  // not set
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(out, " ncermax \n ncermax \n");
}

// Degenerate tools: a corner radius that makes the sample spacing no
// number, and a thickness that is no number, give answers, not hangs.
TEST_F(Drop, DegenerateSpacingOrThicknessDoesNotHang) {
  Group g = grp({square(0, 0, 10, 10)});
  Group bad = grp({square(0, 0, 10, 20)});
  bad.thickness = NAN;
  model({g, bad}, 2, 3);
  int st = -1;
  const float h = zpt(5, 5, -2.5f, &st);  // A = -0.5: 0.04 - 0.25 < 0
  EXPECT_EQ(st, 0);
  EXPECT_EQ(h, 9.5f);  // the plane offset by A; the bad entry is skipped
  EXPECT_EQ(zpt(5, 5), 12.0f);
  EXPECT_EQ(prof(1, 1, 9, 9).size(), 13u * 3);
}

// More than 19000 pairs in the facet table pause the run (an unattended
// run goes on); the table never takes more than it holds: the query then
// fails like an overflow.
TEST_F(Drop, FullFacetTablePausesThenRefuses) {
  auto run = [this](int squares, int* status) {
    Group g;
    for (int i = 0; i < squares; ++i) g.facets.push_back(square(-20, -20, 40, static_cast<float>(i) * 0.001f));
    model({g}, 2, 3);
    std::fflush(stdout);
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    zpt(0, 0, 0, status);
    return;
  };
  ASSERT_EXIT(
      {
        int st = -1;
        run(19001, &st);
        const std::string out = testing::internal::GetCapturedStdout();
        if (st != 0 || !out.empty()) std::_Exit(1);
        run(19003, &st);
        const std::string two = testing::internal::GetCapturedStdout();
        const std::string pause =
            "Pause - Please enter a blank line (to continue) or a DOS command.";
        std::size_t count = 0;
        for (std::size_t at = two.find(pause); at != std::string::npos; at = two.find(pause, at + 1)) ++count;
        if (st != 0 || count != 2) std::_Exit(2);
        run(20001, &st);
        (void)testing::internal::GetCapturedStdout();
        std::_Exit(st == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Drop, DumpOfTheOffsetFacets) {
  Group g = grp({modelwriter::facet({{0, 0, 10}, {10, 0, 10}, {0, 10, 10}})});
  g.thickness = 0.5f;
  model({g}, 2, 3);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(env.zone().c_str()), 0);
  std::vector<float> buf(LB_MAX_POINTS * 3);
  const int unit = 21;
  const float a = 2, r = 3;
  testing::internal::CaptureStdout();
  outbdump(&unit, buf.data(), &a, &r);
  const std::string out = testing::internal::GetCapturedStdout();
  recio::close(unit);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(out,
            "        0.000000        10.0000       0.000000        10.0000"
            "          1         17         10          2\n");
  EXPECT_EQ(tvrtest::read_file(env.zone_file("outil900.res")),
            "     2.000         0         0     0\r\n"
            "     0.000     0.000    12.500    -2\r\n"
            "    10.000     0.000    12.500    -2\r\n"
            "     0.000    10.000    12.500    -2\r\n"
            "     0.000     0.000    12.500    -2\r\n"
            " 99999.000 99999.000 99999.000  9999\r\n");
}

TEST(Lift, ProfilesLiftedOverTheirEnds) {
  struct Case {
    const char* what;
    int which;  // 1 outblift, 2 outblift2
    float ref;
    std::vector<float> z;
    int result;
    std::vector<float> after;
  };
  const std::vector<Case> cases = {
      {"reference not above the profile", 1, 5, {1, 6, 2}, 0, {1, 6, 2}},
      {"lifted: raised to the last, ends +0.1, inner +0.2", 1, 20, {3, 1, 2, 4}, 1,
       {4.1f, 4.2f, 4.2f, 4.1f}},
      {"an undefined height reaches the reference: left", 1, 20, {-99999, 19, 19}, 0, {20, 19, 19}},
      {"a step of more than 2 leaves it", 1, 20, {1, 10, 2}, 0, {2, 10, 2}},
      {"outblift2 from the lower first end", 2, 20, {2, 1, 3, 4}, 1, {2, 2.1f, 3.1f, 4.1f}},
      {"outblift2 from the lower last end", 2, 20, {4, 3, 1, 2}, 1, {4.1f, 3.1f, 2.1f, 2}},
      {"outblift2 too high above the higher end", 2, 40, {1, 2, 4, 6, 8, 3}, 0, {1, 2, 4, 6, 8, 3}},
  };
  for (const Case& k : cases) {
    std::vector<float> pts;
    for (std::size_t i = 0; i < k.z.size(); ++i) pts.insert(pts.end(), {static_cast<float>(i), 100.0f + i, k.z[i]});
    const int n = static_cast<int>(k.z.size());
    int result = -1;
    const int swap = 1;
    if (k.which == 1) {
      outblift(&k.ref, pts.data(), &n, &result, &swap);
    } else {
      outblift2(&k.ref, pts.data(), &n, &result, &swap);
    }
    EXPECT_EQ(result, k.result) << k.what;
    for (std::size_t i = 0; i < k.after.size(); ++i) {
      EXPECT_FLOAT_EQ(pts[3 * i + 2], k.after[i]) << k.what << " " << i;
      EXPECT_EQ(pts[3 * i], k.result ? 100.0f + i : static_cast<float>(i)) << k.what;
    }
  }
}

// The section of a facet by planes just beside its vertex and its edge:
// an end within 0.001 of the plane is moved 0.001 beyond it (the vertex
// drops out of the section, the edge at x = 6 comes to reach past the
// plane), an end 0.002 away stays where it is.
TEST_F(Drop, SectionBesideAVertexAndAnEdge) {
  model({grp({modelwriter::facet({{5, 0, 10}, {6, -5, 10}, {6, 5, 10}})})}, 0, 0);
  struct Case {
    float x;
    int pairs;
    float y;  // the pair runs from -y to y
  };
  const Case cases[] = {{4.998f, 0, 0},         {5.0005f, 0, 0}, {5.002f, 1, 0.01f},
                        {5.998f, 1, 4.99f},     {6.0005f, 1, 5.0f * 1.0005f / 1.0015f},
                        {6.002f, 0, 0}};
  std::vector<float> facets(OB_MAX_PAIRS * OB_ENTRY), edges(OB_MAX_EDGES * OB_ENTRY);
  const float none[9] = {LB_NO_ROTATION};
  // A corner radius of 0.5 (R = 0): the window reaches 0.5 beyond the plane
  // and the horizontal facet's offset stands at 10.5.
  const float a = 0.5f, r = 0, ylow = -10, yhigh = 10;
  for (bool scan : {false, true}) {
    for (const Case& k : cases) {
      int nf = -1, ne = -1, st = -1;
      (scan ? outbtab_scan : outbtab)(&a, &r, &k.x, facets.data(), &nf, edges.data(), &ne, &ylow,
                                      &yhigh, none, &st);
      EXPECT_EQ(st, 0);
      ASSERT_EQ(nf, k.pairs) << k.x << (scan ? " scan" : " grid");
      if (k.pairs == 0) continue;
      EXPECT_NEAR(facets[0], -k.y, 1e-4) << k.x;
      EXPECT_EQ(facets[1], 10.5f);
      EXPECT_NEAR(facets[2], k.y, 1e-4) << k.x;
      EXPECT_EQ(facets[3], 10.5f);
    }
  }
}

// A part of surfaces and walls with thicknesses and a switched-off entity,
// in a calculation frame turned 30 degrees about Z and shifted.
void mixed_part() {
  const std::vector<int> ents = modelwriter::write_entities({1, 3, 1});
  std::vector<Facet> facets = modelwriter::wavy_part(60, 24, 12);
  // A sloped roof, a tall needle and a facet with an undefined point.
  facets.push_back(modelwriter::facet({{10, 10, 20}, {30, 10, 24}, {30, 30, 30}, {10, 30, 26}}));
  facets.push_back(modelwriter::facet({{40, 40, 10}, {40.5f, 40, 10}, {40.2f, 40.3f, 40}}));
  Facet holed = modelwriter::facet({{5, 50, 12}, {15, 50, 12}, {15, 55, 12}, {5, 55, 12}});
  holed.points[2] = {99999, 99999, 99999};
  facets.push_back(holed);
  std::vector<Group> groups = modelwriter::split(facets, 97, {ents[0], ents[1], ents[2]});
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i].thickness = (i % 3 == 0) ? 0.25f : 0.0f;
  ASSERT_EQ(modelwriter::write_model(groups), 0);
  int du = 0, ru = 0, st = -1;
  lipiece(&du, &ru, &st);
  ASSERT_EQ(st, 0);
}

// The groups that make makes of one entity, loaded in a fresh workzone
// state.
template <class Make>
void load_groups(Make&& make) {
  libbase_reset();
  bs_reset();
  reperes_reset();
  const std::vector<int> ents = modelwriter::write_entities(1);
  ASSERT_EQ(modelwriter::write_model(make(ents)), 0);
  int du = 0, ru = 0, st = -1;
  lipiece(&du, &ru, &st);
  ASSERT_EQ(st, 0);
}

// The facets in entries of 120 of one entity, thickness 0.25, in a fresh
// workzone state.
void one_entity_part(const std::vector<Facet>& facets) {
  load_groups([&](const std::vector<int>& ents) { return modelwriter::split(facets, 120, ents, 0.25f); });
}

// Pyramids of 2 x 2 with their tops 1 high over 60 x 60: of the four
// faces of each, two in entries of thickness 0 and two in entries of
// thickness 0.4, so that the facets around a point or along an edge differ
// in thickness.
void two_thickness_pyramids() {
  std::vector<modelwriter::Facet> thin, thick;
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 30; ++j) {
      const float x = 2.0f * static_cast<float>(i), y = 2.0f * static_cast<float>(j);
      const partbuilder::Point c{x + 1, y + 1, 11}, p[4] = {{x, y, 10}, {x + 2, y, 10}, {x + 2, y + 2, 10}, {x, y + 2, 10}};
      for (int k = 0; k < 4; ++k) (k % 2 == 0 ? thin : thick).push_back(modelwriter::facet({p[k], p[(k + 1) % 4], c}));
    }
  }
  load_groups([&](const std::vector<int>& ents) {
    std::vector<modelwriter::Group> groups = modelwriter::split(thin, 120, ents, 0.0f);
    for (const modelwriter::Group& g : modelwriter::split(thick, 120, ents, 0.4f)) groups.push_back(g);
    return groups;
  });
}

void turned_frame(float* mats) {
  mat_identity(mats);
  mat_rotate(mats, 0, 0, 0.5235987755982988);
  mats[12] = 3;
  mats[13] = -4;
  mats[14] = 1;
  mat_inverse(mats, mats + 16);
  ASSERT_EQ(rep_set(REP_CALCUL, mats), 0);
}

// The grid builds the same edge table as the plain scan, entry for entry
// and in the same order, and the same pieces of section within the band,
// for planes along the axes and along turned segments.
TEST_F(Drop, GridBuildsTheTablesOfThePlainScan) {
  mixed_part();
  float mats[32];
  turned_frame(mats);
  std::vector<float> fa(OB_MAX_PAIRS * OB_ENTRY), fb(OB_MAX_PAIRS * OB_ENTRY);
  std::vector<float> ea(OB_MAX_EDGES * OB_ENTRY), eb(OB_MAX_EDGES * OB_ENTRY);
  // The pieces of section that meet the band, in table order.
  auto in_band = [](const std::vector<float>& t, int n, float lo, float hi) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
      const float* p = &t[static_cast<std::size_t>(i) * OB_ENTRY];
      if (std::max(p[0], p[2]) >= lo && std::min(p[0], p[2]) <= hi) out.insert(out.end(), p, p + 4);
    }
    return out;
  };
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> pos(-30, 70), len(0, 40), turn(0, 6.2831853f);
  const float tools[][2] = {{2, 3}, {3, 0}, {0, 4}, {0.5f, 1}};
  int compared = 0;
  for (int q = 0; q < 400; ++q) {
    const float a = tools[q % 4][0] + (q % 3) * 0.25f, r = tools[q % 4][1];
    float m[9] = {LB_NO_ROTATION};
    float x = pos(rng), ylow = pos(rng);
    const float yhigh = ylow + len(rng);
    if (q % 2) {
      const float x1 = pos(rng), y1 = pos(rng), t = turn(rng);
      const float x2 = x1 + std::cos(t), y2 = y1 + std::sin(t);
      segmat(&x1, &y1, &x2, &y2, m);
    }
    int nfa = -1, nea = -1, sa = -1, nfb = -2, neb = -2, sb = -2;
    outbtab(&a, &r, &x, fa.data(), &nfa, ea.data(), &nea, &ylow, &yhigh, m, &sa);
    outbtab_scan(&a, &r, &x, fb.data(), &nfb, eb.data(), &neb, &ylow, &yhigh, m, &sb);
    ASSERT_EQ(sa, sb) << q;
    ASSERT_EQ(nea, neb) << q;
    EXPECT_EQ(std::memcmp(ea.data(), eb.data(), static_cast<std::size_t>(nea) * OB_ENTRY * 4), 0) << q;
    const std::vector<float> pa = in_band(fa, nfa, ylow, yhigh), pb = in_band(fb, nfb, ylow, yhigh);
    ASSERT_EQ(pa.size(), pb.size()) << q;
    if (!pa.empty()) {
      EXPECT_EQ(std::memcmp(pa.data(), pb.data(), pa.size() * 4), 0) << q;
    }
    if (nea > 0 && !pa.empty()) ++compared;
  }
  EXPECT_GT(compared, 100);  // the planes do meet the part
}

// The grid and the plain scan give bit-identical heights on the same part
// for torus, ball and flat tools.
// The profile from (x1, y1) to (x2, y2) through the grid into a and by the
// plain scan into b (of capacity points each): whether the two agree bit
// for bit, their sizes included; *n gets the plain scan's size.
bool index_and_scan_agree(float x1, float y1, float x2, float y2, float extra, float step, std::vector<float>& a,
                          std::vector<float>& b, int capacity, int* n) {
  int na = -1;
  *n = -2;
  outb_use_index(true);
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, a.data(), &na, capacity);
  outb_use_index(false);
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, b.data(), n, capacity);
  outb_use_index(true);
  EXPECT_EQ(na, *n);
  return na == *n && std::memcmp(a.data(), b.data(), static_cast<std::size_t>(na) * 12) == 0;
}

TEST_F(Drop, GridAndPlainScanAgreeBitForBit) {
  mixed_part();
  float mats[32];
  turned_frame(mats);

  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> pos(-30, 70), ext(-0.5f, 1.5f);
  const float tools[][2] = {{2, 3}, {3, 0}, {0, 4}, {0.5f, 1}};
  std::vector<float> a(3000 * 3), b(3000 * 3);
  int differ = 0, nonempty = 0;
  for (const auto& t : tools) {
    const float rc = t[0], r = t[1];
    const int n = 1;
    outbini(&rc, &r, &n);
    rep_set(REP_CALCUL, mats);  // outbini reloads frame 3 from a file that is missing
    for (int q = 0; q < 150; ++q) {
      float x = pos(rng), y = pos(rng), extra = ext(rng);
      float ha = 0, hb = 0;
      int sa = -1, sb = -1;
      outb_use_index(true);
      outbzpt(&x, &y, &extra, &ha, &sa);
      outb_use_index(false);
      outbzpt(&x, &y, &extra, &hb, &sb);
      EXPECT_EQ(sa, sb);
      if (std::memcmp(&ha, &hb, 4) != 0) ++differ;
      if (ha > -90000) ++nonempty;

      const float x2 = pos(rng), y2 = pos(rng), step = (q % 2) ? 1.0f : 0.37f;
      int n = 0;
      if (!index_and_scan_agree(x, y, x2, y2, extra, step, a, b, 3000, &n)) ++differ;
    }
  }
  outb_use_index(true);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(nonempty, 150);  // the queries do meet the part
}

// The shortcuts of point and profile queries give the heights of the tables
// taken entry by entry, bit for bit, on the mixed part in a turned frame and
// on a rough part; among the profiles some run across the ridges of the
// rough part so that samples of a ridge edge lie on a profile sample's Y.
TEST_F(Drop, ShortcutsGiveTheHeightsOfTheTables) {
  const float tools[][2] = {{2, 3}, {3, 0}, {0, 4}, {0.5f, 1}, {5, 0}};
  std::vector<float> a(3000 * 3), b(3000 * 3), c(3000 * 3);
  for (int part = 0; part < 2; ++part) {
    float mats[32];
    if (part == 0) {
      mixed_part();
      turned_frame(mats);
    } else {
      one_entity_part(roughpart::make(60, 1.5f, 7));
    }
    std::mt19937 rng(77 + part);
    std::uniform_real_distribution<float> pos(-5, 65), ext(-0.4f, 0.8f);  // below 0: degenerate corners too
    int differ = 0, met = 0;
    for (const auto& t : tools) {
      tool(t[0], t[1]);
      if (part == 0) rep_set(REP_CALCUL, mats);
      auto heights = [&](float x, float y, float extra, float* h, int* st) {
        outb_use_index(true);
        outb_use_shortcuts(true);
        outbzpt(&x, &y, &extra, &h[0], &st[0]);
        outb_use_shortcuts(false);
        outbzpt(&x, &y, &extra, &h[1], &st[1]);
        outb_use_index(false);
        outbzpt(&x, &y, &extra, &h[2], &st[2]);
      };
      // Many queries with one extra radius: past a few hundred the tool's
      // own grid serves them.
      for (int q = 0; q < 450; ++q) {
        float h[3] = {1, 2, 3};
        int st[3] = {-1, -2, -3};
        heights(pos(rng), pos(rng), q < 300 ? 0.25f : ext(rng), h, st);
        EXPECT_TRUE(st[0] == 0 && st[1] == 0 && st[2] == 0);
        if (std::memcmp(&h[0], &h[1], 4) != 0 || std::memcmp(&h[0], &h[2], 4) != 0) ++differ;
        if (h[0] > -90000) ++met;
      }
      auto profiles = [&](float x1, float y1, float x2, float y2, float extra, float step) {
        int n[3] = {-1, -2, -3};
        float* out[3] = {a.data(), b.data(), c.data()};
        for (int k = 0; k < 3; ++k) {
          outb_use_index(k < 2);
          outb_use_shortcuts(k == 0);
          float s = step;
          outbprof(&x1, &y1, &x2, &y2, &extra, &s, out[k], &n[k], 3000);
        }
        ASSERT_EQ(n[0], n[1]);
        ASSERT_EQ(n[0], n[2]);
        if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n[0]) * 12) != 0 ||
            std::memcmp(a.data(), c.data(), static_cast<std::size_t>(n[0]) * 12) != 0) {
          ++differ;
        }
      };
      for (int q = 0; q < 40; ++q) profiles(pos(rng), pos(rng), pos(rng), pos(rng), ext(rng), (q % 2) ? 1.0f : 0.37f);
      // Across the ridges of the rough part (rows at y = 19.5 and 39, a
      // column at x = 12): profile samples at whole steps from 0.5 and 0.
      for (float across : {10.3f, 31.1f, 47.6f}) {
        profiles(across, 0.5f, across, 40.5f, 0, 1);
        profiles(0, across, 40, across, 0, 1);
      }
    }
    outb_use_index(true);
    outb_use_shortcuts(true);
    EXPECT_EQ(differ, 0) << "part " << part;
    EXPECT_GT(met, 1000) << "part " << part;
  }
}

// Profiles with one corner radius: past a few hundred pieces the tool's own
// grid serves them (sections from the cells along the segment, samples from
// the highest facets first). Their heights are those of the tables and of
// the plain scan bit for bit, on the mixed part in a turned frame, on the
// rough part in either frame, on a wavy surface and on pyramids whose
// neighbouring faces differ in thickness, with thickness, for
// every tool kind, at steps that fall on the facets' edges and beside them,
// over pieces of one and of several.
TEST_F(Drop, ProfilesFromTheToolGridGiveTheHeightsOfTheTables) {
  const float tools[][2] = {{2, 3}, {3, 0}, {0, 4}, {0.5f, 1}};
  std::vector<float> a(4000 * 3), b(4000 * 3), c(4000 * 3);
  // The mixed part holds a facet with an undefined point: where its entry
  // counts, the tables are built (no pieces from the tool's grid). The rough
  // part is also taken in the turned frame; a wavy surface has slopes of
  // every direction; the pyramids' points and edges are samples of facets
  // of two thicknesses.
  for (int part = 0; part < 5; ++part) {
    float mats[32];
    if (part == 0) {
      mixed_part();
      turned_frame(mats);
    } else if (part == 4) {
      two_thickness_pyramids();
    } else {
      one_entity_part(part == 3 ? modelwriter::wavy_part(60, 50, 45) : roughpart::make(60, 1.5f, 7));
      if (part == 2) turned_frame(mats);
    }
    std::mt19937 rng(91 + part);
    std::uniform_real_distribution<float> pos(-5, 65), len(0.5f, 30.0f), ang(0.0f, 6.2831853f);
    int differ = 0, met = 0;
    for (const auto& t : tools) {
      tool(t[0], t[1]);
      if (part == 0 || part == 2) rep_set(REP_CALCUL, mats);
      const float extra = 0.25f;
      auto segment = [&](float* s) {
        const float x = pos(rng), y = pos(rng), l = len(rng), w = ang(rng);
        s[0] = x;
        s[1] = y;
        s[2] = x + l * std::cos(w);
        s[3] = y + l * std::sin(w);
      };
      for (int q = 0; q < 300; ++q) {
        float s[4], e = extra, step = 1.0f;
        int n = 0;
        segment(s);
        outbprof(&s[0], &s[1], &s[2], &s[3], &e, &step, a.data(), &n, 4000);
      }
      const int fast_before = outb_fast_pieces();
      auto profiles = [&](float x1, float y1, float x2, float y2, float step) {
        int n[3] = {-1, -2, -3};
        float* out[3] = {a.data(), b.data(), c.data()};
        for (int k = 0; k < 3; ++k) {
          outb_use_index(k < 2);
          outb_use_shortcuts(k == 0);
          float s = step, e = extra;
          outbprof(&x1, &y1, &x2, &y2, &e, &s, out[k], &n[k], 4000);
        }
        outb_use_index(true);
        outb_use_shortcuts(true);
        ASSERT_EQ(n[0], n[1]);
        ASSERT_EQ(n[0], n[2]);
        if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n[0]) * 12) != 0 ||
            std::memcmp(a.data(), c.data(), static_cast<std::size_t>(n[0]) * 12) != 0) {
          ++differ;
        }
        for (int i = 0; i < n[0]; ++i) met += a[3 * static_cast<std::size_t>(i) + 2] > -90000.0f;
      };
      for (int q = 0; q < 40; ++q) {
        float s[4];
        segment(s);
        profiles(s[0], s[1], s[2], s[3], (q % 3 == 0) ? 0.37f : (q % 3 == 1) ? 1.0f : 0.1f);
      }
      // Across the ridges of the rough part, and along it in pieces of 100.
      for (float across : {10.3f, 31.1f, 47.6f}) {
        profiles(across, 0.5f, across, 40.5f, 1);
        profiles(0, across, 40, across, 0.5f);
      }
      profiles(-20, 3, 250, 57, 0.5f);
      if (part > 0) {
        EXPECT_GT(outb_fast_pieces() - fast_before, 30) << "part " << part << " tool " << t[0] << " " << t[1];
      }
    }
    EXPECT_EQ(differ, 0) << "part " << part;
    EXPECT_GT(met, 3000) << "part " << part;
  }
}

// The ball's height at (0, 1) and its profile from (0, 0) to (0, 3) at
// step 1.5 with the shortcuts (hp[0]) and without (hp[1]) are the same bit
// for bit; for every eighth case the point query is repeated 300 times, so
// that the tool's own grid serves it (and the profile after it).
void same_with_and_without_shortcuts(int k, float* hp) {
  std::vector<float> pa(10 * 3), pb(10 * 3);
  float x = 0, y = 1, extra = 0;
  int st = 0, n[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    outb_use_shortcuts(s == 0);
    outbzpt(&x, &y, &extra, &hp[s], &st);
    // Past a few hundred queries with one radius the tool's own grid
    // serves them: the same height.
    for (int i = 0; s == 0 && k % 8 == 0 && i < 300; ++i) {
      float again = 0;
      outbzpt(&x, &y, &extra, &again, &st);
      EXPECT_EQ(std::memcmp(&again, &hp[0], 4), 0) << k << " " << i;
    }
    float x1 = 0, y1 = 0, x2 = 0, y2 = 3, step = 1.5f;  // samples at 0, 1, 2, 3
    outbprof(&x1, &y1, &x2, &y2, &extra, &step, (s == 0 ? pa : pb).data(), &n[s], 10);
  }
  outb_use_shortcuts(true);
  EXPECT_EQ(std::memcmp(&hp[0], &hp[1], 4), 0) << k << ": " << hp[0] << " " << hp[1];
  ASSERT_EQ(n[0], 4);
  ASSERT_EQ(n[1], 4);
  EXPECT_EQ(std::memcmp(pa.data(), pb.data(), 12 * 4), 0) << k << ": " << pa[5] << " " << pb[5];
}

// A ball over the top edges of two walls along X: the wall at y = 1.5 comes
// first in the edge table, the wall at y = 1 lies under the query's Y, so
// that its samples give a little more than their key, and reaches higher
// out of the tool's reach. Heights of the two
// walls' samples are swept across the point where the order decides; points
// and profiles keep the order of the tables.
TEST_F(Drop, ShortcutsKeepTheOrderOfTheEdgeTable) {
  auto wall = [](float y, float top) {
    return modelwriter::facet({{-3, y, -50}, {3, y, -50}, {3, y, top}, {-3, y, top}});
  };
  // The wall at y = 1 rises to 5 at its end x = 3, out of reach: its
  // highest point lies above the other wall's.
  const Facet under = modelwriter::facet({{-3, 1, -50}, {3, 1, -50}, {3, 1, 5}, {3, 1, 0}, {-3, 1, 0}});
  // Samples at x = +-1/3: h = sqrt(1.06^2 - 1/9); at dy = 0.5 the candidate
  // lies sqrt(h^2 - 0.25) above the sample.
  const double h = std::sqrt(1.06 * 1.06 - 1.0 / 9), side = std::sqrt(h * h - 0.25);
  const double centre = h + 1e-6 - side;
  int sure = 0;
  for (int k = -80; k <= 80; ++k) {
    const float zi = static_cast<float>(centre + k * 2.5e-7);
    model({grp({wall(1.5f, zi), under})}, 1, 0);
    float hp[2];
    same_with_and_without_shortcuts(k, hp);
    if (hp[1] > h - 1e-4 && hp[1] < h + 1e-4) ++sure;
  }
  EXPECT_GT(sure, 10);  // the heights do come from the edge samples
}

// A ball over a plane and the top edge of a wall along X under the query's
// Y: the plane's section holds the tool at 1, the edge's samples have their
// key just below that and give a little more than it. Such a sample never
// counts (its key lies below the height before it), wherever it comes; the
// shortcuts leave it too, also beside a sample whose key lies higher.
TEST_F(Drop, ShortcutsLeaveSamplesBelowTheSections) {
  const Facet plane = square(-50, -50, 100, 0);
  const double h = std::sqrt(1.06 * 1.06 - 1.0 / 9);
  int above = 0;
  for (int k = -60; k <= 60; ++k) {
    const float top = static_cast<float>(1.0 - h + k * 2.5e-7);
    const Facet wall =
        modelwriter::facet({{-3, 1, -50}, {3, 1, -50}, {3, 1, top}, {-3, 1, top}});
    // A second wall 0.1 away whose key lies above the plane's height, its
    // candidate at the query's Y below it.
    const float top2 = static_cast<float>(1.0 - h + 0.003);
    const Facet beside =
        modelwriter::facet({{-3, 1.1f, -50}, {3, 1.1f, -50}, {3, 1.1f, top2}, {-3, 1.1f, top2}});
    model({grp({plane, wall, beside})}, 1, 0);
    float hp[2];
    same_with_and_without_shortcuts(k, hp);
    if (hp[1] > 1.0f) ++above;
  }
  EXPECT_GT(above, 10);  // the edge does hold the tool up for the higher walls
  EXPECT_LT(above, 110);
}

// A ball over a small level square under the point, ringed by many steep
// slivers that rise from below the square's level, a little away from the
// point, to high above it near the tool's reach: the slivers' highest points
// lie well above the square, but only the square's edge samples lift the
// tool above the square's section, whatever the number of slivers that the
// point query must look at first. Far facets make the grid coarse, so that
// all of them share a cell.
TEST_F(Drop, ManyHigherFacetsBeforeTheOneThatHoldsTheToolUp) {
  std::vector<Facet> facets;
  for (const float c : {-100.0f, 100.0f}) {
    for (const float d : {-100.0f, 100.0f}) facets.push_back(square(c, d, 0.5f, -50));
  }
  facets.push_back(square(-0.1f, -0.1f, 0.2f, 0));
  constexpr int kSlivers = 40;
  for (int k = 0; k < kSlivers; ++k) {
    const float t = 6.2831853f * (static_cast<float>(k) + 0.5f) / kSlivers;
    const float c = std::cos(t), s = std::sin(t);
    // Below the sphere cap of the tool's samples: z + sqrt(3.06^2 - d^2)
    // stays under 3 along it.
    facets.push_back(modelwriter::facet({{1.0f * c, 1.0f * s, -2},
                                         {2.95f * c - 0.02f * s, 2.95f * s + 0.02f * c, 2},
                                         {2.95f * c + 0.02f * s, 2.95f * s - 0.02f * c, 2}}));
  }
  model({grp(facets)}, 3, 0);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> near(-0.05f, 0.05f);
  int differ = 0, held = 0;
  // Past a few hundred queries with one radius the tool's own grid serves
  // them.
  for (int q = 0; q < 400; ++q) {
    const float x = near(rng), y = near(rng);
    float h[2];
    int st[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
      outb_use_index(k == 0);
      float xx = x, yy = y, extra = 0;
      outbzpt(&xx, &yy, &extra, &h[k], &st[k]);
    }
    outb_use_index(true);
    EXPECT_TRUE(st[0] == 0 && st[1] == 0);
    if (std::memcmp(&h[0], &h[1], 4) != 0) ++differ;
    if (h[1] > 3.001f && h[1] < 3.07f) ++held;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(held, 400);  // the square's samples, not its section nor the slivers
}

// Walls of one facet each, every one an index entry of its own, in a row
// along X or a column along Y, lie just beyond the query's window
// (half-width A + R around the point) in X or in Y, by less than the reach
// of their edge samples: only those samples hold the tool up. Wherever the
// walls lie along the row, every query meets its wall, and the shortcuts
// (also once the tool's own grid serves them) give the heights of the plain
// scan. A plane far below them, an entry that spans the whole row, holds
// the tool between the walls.
// Turned profiles find the entries that reach them whatever the size of
// the entries: a floor of small square entries, crossed near their ends by
// three long ridges of one entry each (along X, along Y and on the
// diagonal), whose discs are far larger than the floor's.
TEST_F(Drop, TurnedProfilesFindEntriesOfEverySize) {
  std::vector<Group> groups;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) {
      const float x = 5.0f * static_cast<float>(i), y = 5.0f * static_cast<float>(j);
      groups.push_back(grp({rect(x, x + 5, y, y + 5, 0)}));
    }
  }
  // A tent 4 high and 2 wide from (x0, y0) to (x1, y1).
  auto ridge = [](float x0, float y0, float x1, float y1) {
    const float len = std::hypot(x1 - x0, y1 - y0), nx = -(y1 - y0) / len, ny = (x1 - x0) / len;
    const partbuilder::Point a{x0 + nx, y0 + ny, 0}, b{x1 + nx, y1 + ny, 0}, c{x1, y1, 4}, d{x0, y0, 4},
        e{x0 - nx, y0 - ny, 0}, f{x1 - nx, y1 - ny, 0};
    return grp({modelwriter::facet({a, b, c, d}), modelwriter::facet({d, c, f, e})});
  };
  groups.push_back(ridge(0, 50, 200, 50));
  groups.push_back(ridge(120, 0, 120, 200));
  groups.push_back(ridge(0, 0, 200, 200));
  model(groups, 0, 0);

  std::mt19937 rng(8);
  std::uniform_real_distribution<float> along(-5, 5), ang(0, 6.2831853f), side(-6, 6);
  const float tools[][2] = {{5, 0}, {2, 3}, {0, 5}};
  std::vector<float> pa(200 * 3), pb(200 * 3);
  for (const auto& t : tools) {
    tool(t[0], t[1]);
    int differ = 0, raised = 0;
    // Past the tool grid's first queries, so that the profiles take every path.
    for (int k = 0; k < 400; ++k) {
      // Across a ridge near one of its ends, far from its centre.
      const float s = k % 4 < 2 ? along(rng) : 200 - along(rng), o = side(rng), a = ang(rng);
      float x1 = s, y1 = 50 + o;
      if (k % 3 == 1) {
        x1 = 120 + o;
        y1 = s;
      } else if (k % 3 == 2) {
        x1 = s + o;
        y1 = s - o;
      }
      int nb = 0;
      if (!index_and_scan_agree(x1, y1, x1 + 20 * std::cos(a), y1 + 20 * std::sin(a), 0, 1, pa, pb, 200, &nb)) ++differ;
      for (int i = 0; i < nb; ++i) {
        if (pb[3 * static_cast<std::size_t>(i) + 2] > 1.0f) {
          ++raised;
          break;
        }
      }
    }
    EXPECT_EQ(differ, 0) << t[0] << " " << t[1];
    EXPECT_GT(raised, 300) << t[0] << " " << t[1];  // the ridges do hold the tool up
  }
}

TEST_F(Drop, EntriesJustBeyondTheWindowHoldTheToolUp) {
  // Tool (corner radius, radius) and how far beyond the window its samples
  // still reach (sample spheres of radius A + 0.06, at least 0.2, on the
  // walls' top edges).
  struct Case {
    float rc, r;
    std::vector<float> beyond;
  };
  const Case cases[] = {{3, 0, {0.005f, 0.015f, 0.03f, 0.045f, 0.055f}},
                        {0, 3, {0.02f, 0.06f, 0.1f, 0.14f, 0.19f}},
                        // Samples a third of the wall's length from the point.
                        {1, 2, {0.005f, 0.01f, 0.02f, 0.03f, 0.035f}}};
  constexpr int kWalls = 120;
  for (const bool across : {true, false}) {
    // across: top edges along Y, beyond the window in X.
    std::vector<Group> groups;
    for (int i = 0; i < kWalls; ++i) {
      const float u = 10.0f * static_cast<float>(i);
      groups.push_back(grp({across ? modelwriter::facet({{u, -1, -5}, {u, 1, -5}, {u, 1, 0}, {u, -1, 0}})
                                   : modelwriter::facet({{-1, u, -5}, {1, u, -5}, {1, u, 0}, {-1, u, 0}})}));
    }
    const float end = 10.0f * kWalls + 10.0f;
    groups.push_back(grp({across ? rect(-10, end, -10, 10, -50) : rect(-10, 10, -10, end, -50)}));
    model(groups, 0, 0);
    for (const Case& c : cases) {
      tool(c.rc, c.r);
      const float reach = c.rc + c.r;
      int differ = 0, empty = 0, asked = 0, between = 0;
      for (int i = 0; i < kWalls; ++i) {
        for (const float d : c.beyond) {
          for (const float side : {-1.0f, 1.0f, 0.0f}) {
            // side 0: half-way to the next wall, out of every wall's reach.
            const float u = 10.0f * static_cast<float>(i) + (side == 0.0f ? 5.0f + d : side * (reach + d));
            const float x = across ? u : 0.0f, y = across ? 0.0f : u;
            float h[2];
            int st[2] = {-1, -1};
            for (int k = 0; k < 2; ++k) {
              outb_use_index(k == 0);
              float xx = x, yy = y, extra = 0;
              outbzpt(&xx, &yy, &extra, &h[k], &st[k]);
            }
            outb_use_index(true);
            ++asked;
            EXPECT_TRUE(st[0] == 0 && st[1] == 0);
            if (std::memcmp(&h[0], &h[1], 4) != 0) ++differ;
            if (side == 0.0f) {
              if (h[1] > -60 && h[1] < -40) ++between;
            } else if (!(h[1] > -40)) {
              ++empty;
            }
          }
        }
      }
      EXPECT_EQ(differ, 0) << c.rc << " " << c.r << " " << across << " of " << asked;
      EXPECT_EQ(empty, 0) << c.rc << " " << c.r << " " << across << " of " << asked;
      EXPECT_EQ(between, asked / 3) << c.rc << " " << c.r << " " << across;
    }
  }
}

}  // namespace

namespace {

// The edge table is taken entry by entry: for a ball an entry counts only
// while its key z + h lies above the height so far, though a sample within
// 0.002 of y in Y gives a little more than its key. So the order of the
// entries matters: a sample beside y taken first raises the height past the
// key of the sample at y, which then no longer counts. The entries sit at
// every place of the table, alone or among others far away.
TEST(EdgeTable, BallEntriesTakenInOrder) {
  // At y: key 1, candidate sqrt(1 + 0.000004). Beside it (dy = 0.5):
  // candidate between 1 and that, key well above.
  const float at[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  const float zb = 1.000001f - std::sqrt(1.0f - 0.25f + 0.000004f);
  const float beside[4] = {0.5f, zb, 1.0f, 0.0f};
  const float far[4] = {50.0f, 3.0f, 1.0f, 0.0f};
  const float c_at = std::sqrt(1.0f * 1.0f - 0.0f + 0.000004f);
  const float c_beside = zb + std::sqrt(1.0f - 0.25f + 0.000004f);
  ASSERT_GT(c_beside, 1.0f);
  ASSERT_LT(c_beside, c_at);
  const float a = 1, r = 0, x = 0, y = 0;
  for (int n = 2; n <= 11; ++n) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        if (i == j) continue;
        std::vector<float> t;
        for (int k = 0; k < n; ++k) {
          const float* e = k == i ? beside : k == j ? at : far;
          t.insert(t.end(), e, e + 4);
        }
        const int nf = 0;
        float h = 0;
        outbz(&a, &r, nullptr, &nf, t.data(), &n, &x, &y, &h);
        EXPECT_EQ(h, i < j ? c_beside : c_at) << n << " " << i << " " << j;
      }
    }
  }
}

}  // namespace

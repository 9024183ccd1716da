// Approach and link moves on part models made for the test: a flat plane at
// z = 0 (a ball of radius 1 stands at 1 + the extra radius) and a plane
// rising at 45 degrees.

#include "relinker/moves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/fichfuns.h"
#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/outilres.h"
#include "partdata/reperes.h"
#include "recio/recio.h"
#include "tests/support/files.h"
#include "tests/support/modelwriter.h"
#include "tests/support/pathwriter.h"
#include "tests/support/testenv.h"

namespace {

using pathwriter::line;

// Fixture for the moves: model() builds and loads a part, link() runs one link and returns its
// lines. The part and tool data live outside the object, so they are cleared both before and after
// each test; otherwise a test could work on the part of the one before it.
class Moves : public ::testing::Test {
 protected:
  Moves() : env(TVR_SOURCE_DIR "/install") { reset(); }
  ~Moves() override { reset(); }
  static void reset() {
    libbase_reset();
    outbase_reset();
    bs_reset();
    reperes_reset();
  }
  // Writes the facets as a part model with a single entity and loads it back through lipiece. Call
  // it, or flat(), before any move is computed. A failed ASSERT leaves only this function, and the
  // calling test goes on.
  void model(const std::vector<modelwriter::Facet>& facets) {
    reset();
    const std::vector<int> ents = modelwriter::write_entities(1);
    bs_reset();
    modelwriter::Group g;
    g.entity = ents[0];
    g.facets = facets;
    ASSERT_EQ(modelwriter::write_model({g}), 0);
    // The status starts at -1 so that a load that never sets it fails the check.
    int du = lunfre(), ru = du + 1, st = -1;
    lipiece(&du, &ru, &st);
    ASSERT_EQ(st, 0);
    const float rc = 1, r = 0;
    const int n = 7;
    // Sets up the ball of radius 1 on which the expected heights rest; it comes after the reset
    // and the load.
    outbini(&rc, &r, &n);
  }
  // The square reaches 1000 to each side of the origin, so points at 5000 are off the part.
  void flat() {
    model({modelwriter::facet({{-1000, -1000, 0}, {1000, -1000, 0}, {1000, 1000, 0}, {-1000, 1000, 0}})});
  }
  // The records that link_moves writes, as the file's lines.
  std::string link(float lx, float ly, float lz, float tx, float ty, float zt0, bool mark = false) {
    const std::string name = env.tmp_file("link.res");
    const int unit = lunfre();
    const int zero = 0;
    const float dim = 1;
    crfres(&unit, name.c_str(), static_cast<int>(name.size()), &zero, &dim);
    // 25 is the safety height and 2 the clearance in all the cases that follow.
    link_moves(lx, ly, lz, tx, ty, zt0, 25.0f, 2.0f, unit, mark);
    recio::close(unit);
    const std::string text = tvrtest::read_file(name);
    // Drops the header line that precedes the moves. The file is read only after the close, when
    // all records are on disk.
    return text.substr(text.find('\n') + 1);
  }
  TestEnv env;
};

TEST_F(Moves, LinkCases) {
  flat();
  const std::string marker = "  99999.00  99999.00  99999.00 -1004\r\n";
  struct Case {
    const char* what;
    float lx, ly, lz, tx, ty, zt0;
    bool mark;
    std::string want;
  };
  // With clearance 2 the part counts as 3 (ball at 1, plus 2), and a target at 1.5 is approached
  // from 3.5. As 3 is below 3.5, the link goes 0.5 above the target height, at 4. For a target at
  // 0.5 the height 2.5 is raised to the part's 3; the link's 3 is then not below it, so nothing is
  // added. 99999 as the previous point means that there is none. The lift to 1.2 is 0.2 above
  // where the ball stands.
  const std::vector<Case> cases = {
      {"first contour: no rise, no marker", 99999, 99999, 99999, 5, 5, 1.5f, true,
       line(5, 5, 25, -1001) + line(5, 5, 3.5f, -1001) + line(5, 5, 1.5f, -1002)},
      {"500 or more in the plane: at the safety height", 0, 0, 1.5f, 500, 0, 1.5f, false,
       line(0, 0, 25, -1001) + line(500, 0, 25, -1001) + line(500, 0, 3.5f, -1001) +
           line(500, 0, 1.5f, -1002)},
      {"part height 3 below the target 3.5", 0, 0, 1.5f, 10, 0, 1.5f, false,
       line(0, 0, 4, -1001) + line(10, 0, 4, -1001) + line(10, 0, 3.5f, -1001) +
           line(10, 0, 1.5f, -1002)},
      {"previous point under the part: approach lift to 1.2", 0, 0, 0.5f, 10, 0, 1.5f, false,
       line(0, 0, 1.2f, -1002) + line(0, 0, 4, -1001) + line(10, 0, 4, -1001) +
           line(10, 0, 3.5f, -1001) + line(10, 0, 1.5f, -1002)},
      {"mark: a marker after the rise", 0, 0, 1.5f, 10, 0, 1.5f, true,
       line(0, 0, 4, -1001) + marker + line(10, 0, 4, -1001) + line(10, 0, 3.5f, -1001) +
           line(10, 0, 1.5f, -1002)},
      {"target under the part: the target rises to the part's 3, which the link's 3 meets", 0, 0,
       1.5f, 10, 0, 0.5f, false,
       line(0, 0, 3, -1001) + line(10, 0, 3, -1001) + line(10, 0, 3, -1001) +
           line(10, 0, 0.5f, -1002)},
  };
  for (const Case& c : cases) EXPECT_EQ(link(c.lx, c.ly, c.lz, c.tx, c.ty, c.zt0, c.mark), c.want) << c.what;
}

TEST_F(Moves, RampApproach) {
  flat();
  // Ramp records from the top down (z 3.5, 3.25, 2.5, 1.5, 1.5), then the
  // end record. From the third-to-last up, the first that clears the
  // part's 3 is 3.25.
  auto ramp_file = [&](bool complete) {
    // ramp_approach is given neither the name nor the unit of this file, so the test must put it
    // under just this name in the temporary directory.
    const std::string name = env.tmp_file("first.tmp");
    ASSERT_EQ(recio::open(21, name, recio::FileStatus::Replace, recio::Access::Sequential,
                          recio::Form::Unformatted),
              0);
    const float recs[][3] = {{4, 0, 3.5f}, {3, 0, 3.25f}, {2, 0, 2.5f}, {1, 0, 1.5f}, {0, 0, 1.5f}};
    for (const auto& r : recs) recio::write_unf(21) << r[0] << r[1] << r[2];
    // The end record is known by its z of -99999; without it the file counts as cut short.
    if (complete) recio::write_unf(21) << 1.0f << 0.0f << -99999.0f;
    recio::close(21);
  };
  auto approach = [&]() {
    const std::string name = env.tmp_file("link.res");
    const int unit = lunfre();
    const int zero = 0;
    const float dim = 1;
    crfres(&unit, name.c_str(), static_cast<int>(name.size()), &zero, &dim);
    // The previous point is 99999, so the approach starts from the safety height with no rise
    // before it.
    ramp_approach(99999, 99999, 99999, 0, 0, 1.5f, 25, 2, unit, false);
    recio::close(unit);
    const std::string text = tvrtest::read_file(name);
    return text.substr(text.find('\n') + 1);
  };
  ramp_file(true);
  // The record at 2.5 is below 3 and the one at 3.25 is the first to clear it, so the ramp is
  // entered at x = 3 and the record at 3.5 is left out. Above the entry come 25, then 3.25 + 4 =
  // 7.25 and 3.25 + 2 = 5.25.
  EXPECT_EQ(approach(), line(3, 0, 25, -1001) + line(3, 0, 7.25f, -1001) + line(3, 0, 5.25f, -1002) +
                            line(3, 0, 3.25f, -1002) + line(2, 0, 2.5f, -1002) + line(1, 0, 1.5f, -1002) +
                            line(0, 0, 1.5f, -1002));
  // A ramp that was used is removed, while the one cut short, tested below, stays in place.
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("first.tmp")));
  // Cut short before its end record: a straight approach to the entry point.
  ramp_file(false);
  EXPECT_EQ(approach(), line(0, 0, 25, -1001) + line(0, 0, 3.5f, -1001) + line(0, 0, 1.5f, -1002));
  EXPECT_TRUE(tvrtest::path_exists(env.tmp_file("first.tmp")));
}

TEST_F(Moves, LeadinLineCandidates) {
  flat();
  struct Case {
    const char* what;
    float x1, y1;
    float x, y, z;
  };
  // The diagonal candidate is also 3 away from the start: 3 / sqrt(2) = 2.121 along each axis.
  const float q = 3.0f / std::sqrt(2.0f);
  const std::vector<Case> cases = {
      {"along +X, longer than 0.1: behind the start", 5, 0, -3, 0, 1},
      {"along +X, shorter than 0.1: ahead", 0.05f, 0, 3, 0, 1},
      {"along +Y", 0, 5, 0, -3, 1},
      {"diagonal", 5, 5, -q, -q, 1},
      {"no first segment", 0.00005f, 0.00005f, 99999, 99999, RL_NO_HEIGHT},
  };
  for (const Case& c : cases) {
    float x = 0, y = 0, z = 0;
    // The start is the origin and x1, y1 the next point of the contour. The candidate lies 3 away
    // against that direction, or along it when the segment is shorter than 0.1. With no usable
    // direction x and y are 99999 and z is RL_NO_HEIGHT.
    leadin_line(0, 0, c.x1, c.y1, 2.0f, x, y, z);
    EXPECT_NEAR(x, c.x, 1e-4) << c.what;
    EXPECT_NEAR(y, c.y, 1e-4) << c.what;
    EXPECT_FLOAT_EQ(z, c.z) << c.what;
  }
}

TEST_F(Moves, OffThePartNothingCounts) {
  flat();
  float x = 0, y = 0, z = 0;
  leadin_line(5000, 5000, 5010, 5000, 2.0f, x, y, z);
  EXPECT_EQ(z, -10000000.0f);  // a candidate, but no defined height on its way
  // Unlike the line, the circle gives no candidate at all here: the point stays at 99999.
  leadin_circle(5000, 5000, 2.0f, x, y, z);
  EXPECT_EQ(x, 99999.0f);
  EXPECT_EQ(y, 99999.0f);
  EXPECT_EQ(z, RL_NO_HEIGHT);
}

TEST_F(Moves, LeadinCircleOnAFlatPart) {
  flat();
  // Every circle point sees the same top 3: the last one wins, on the
  // circle of radius 5 around the start.
  float x = 0, y = 0, z = 0;
  leadin_circle(0, 0, 2.0f, x, y, z);
  EXPECT_FLOAT_EQ(z, 3.0f);
  EXPECT_NEAR(std::hypot(x, y), 5.0f, 1e-3);
  // Checks only the half in which the last circle point lies, not its exact angle.
  EXPECT_LT(y, 0.0f);
}

TEST_F(Moves, ProfileTop) {
  // Triples of x, y and z. The first two lie 0 and 0.42 from the origin and are too near to count,
  // although they are the highest; the third, at exactly 0.5, counts and gives the 2. The -99995
  // marks an undefined height.
  const std::vector<float> samples = {0, 0, 50,  0.3f, 0.3f, 40, 0.5f, 0, 2,
                                      1, 0, -99995, 2, 0, 1};
  struct Case {
    const char* what;
    int count;
    float want;
  };
  const std::vector<Case> cases = {
      {"near samples and undefined ones do not count", 5, 2},
      {"only near samples", 2, -10000000.0f},
      {"none", 0, -10000000.0f},
  };
  // The count is in samples, not in floats: 5 for the 15 values.
  for (const Case& c : cases) EXPECT_EQ(profile_top(0, 0, c.count, samples), c.want) << c.what;
}

TEST_F(Moves, ProfileSlope) {
  // z = x over x in [-10, 10]: a ball of radius 1 stands at x + sqrt(2).
  model({modelwriter::facet({{-10, -10, -10}, {10, -10, 10}, {10, 10, 10}, {-10, 10, -10}})});
  // Perpendicular distance 1 from a 45 degree plane is sqrt(2) measured upwards, so over x = 2 the
  // ball stands at 3.414.
  const float z0 = 2.0f + std::sqrt(2.0f);
  EXPECT_NEAR(profile_slope(2, 0, z0, 7, 0), 1.0f, 0.01f);  // up the slope
  // The end point is 5 lower over a distance of 5, yet the result is exactly 0 and not -1: only a
  // rise counts.
  EXPECT_EQ(profile_slope(2, 0, z0, -3, 0), 0.0f);          // down it
  EXPECT_NEAR(profile_slope(2, 0, z0, 2, 5), 0.0f, 1e-4f);  // across it
}

}  // namespace

namespace {

// Points as three separate lists, as the contour functions take them. Filling them only through
// add keeps them equally long. The functions number points from 1, so point n is at index n - 1.
struct Pts {
  std::vector<float> x, y, z;
  void add(float a, float b, float c) {
    x.push_back(a);
    y.push_back(b);
    z.push_back(c);
  }
};

TEST(ContourTests, ClosedTest) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> pts;
    int want;
  };
  // Half the ramp length is 11.43 for a clearance of 2.
  const float ramp = 2.0f / std::tan(5.0f * 0.0175f);
  // The ends may be 0.4 apart but not 0.6. The ring of four points is 34 long, far more than
  // 11.43, so only its number of points keeps it open. The small ring has five points but a length
  // of 8.
  const std::vector<Case> cases = {
      {"ring back at its start", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, 1},
      {"ends 0.4 above its start", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0.4f}}, 1},
      {"ends 0.6 from its start", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0.6f, 0, 0}}, 0},
      {"overshoots: second-to-last at the start, last within 3",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0.2f, 0}, {2.5f, 0, 0}}, 1},
      {"overshoots by 3 or more",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0.2f, 0}, {3.5f, 0, 0}}, 0},
      {"four points", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}, 0},
      {"five points shorter than half the ramp", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    Pts p;
    // It makes the contour start at number 2, so a test that began at the first stored point would
    // measure from (99, 99, 99) and fail.
    p.add(99, 99, 99);  // a point of another contour before this one
    for (const auto& q : c.pts) p.add(q[0], q[1], q[2]);
    const int e = static_cast<int>(p.x.size());
    EXPECT_EQ(closed_test(p.x, p.y, p.z, 2, e, ramp), c.want) << c.what;
  }
}

TEST(ContourTests, PartnerSearch) {
  // Contour 1..3: (0, 0, 1) -> (10, 0, 3) -> (10, 10, 3); the start sought
  // is point 4.
  struct Case {
    const char* what;
    float x0, y0, z0;
    bool found;
    float px, py, pz, pd;
  };
  // In the first row the foot on the segment is (5, 0), halfway, so z is 1 + 0.5 * (3 - 1) = 2 and
  // the distance 0.5. In the fourth the same foot at 2 is 1.1 above the start at 0.9 and is
  // refused, though the distance is within the limit. The second segment has constant X, so its z
  // can only be found from Y.
  const std::vector<Case> cases = {
      {"beside the first segment: z by X", 5, 0.5f, 2, true, 5, 0, 2, 0.5f},
      {"on the corner: the later segment", 10, 0, 3, true, 10, 0, 3, 0},
      {"beyond the limit", 5, 1.5f, 2, false, 0, 0, 0, 0},
      {"partner point too high above the start", 5, 0.5f, 0.9f, false, 0, 0, 0, 0},
      {"beside the second segment: z by Y", 10.5f, 5, 3, true, 10, 5, 3, 0.5f},
  };
  for (const Case& c : cases) {
    Pts p;
    p.add(0, 0, 1);
    p.add(10, 0, 3);
    p.add(10, 10, 3);
    p.add(c.x0, c.y0, c.z0);
    float px = 0, py = 0, pz = 0, pd = 0;
    // Start point 4, searched against the points 1 to 3, with a limit of 1.
    const bool found = partner_search(p.x, p.y, p.z, 4, 1, 3, 1.0f, px, py, pz, pd);
    EXPECT_EQ(found, c.found) << c.what;
    // Without a partner the outputs are not looked at; the zeros in those rows are only fillers.
    if (!c.found) continue;
    EXPECT_NEAR(px, c.px, 1e-5) << c.what;
    EXPECT_NEAR(py, c.py, 1e-5) << c.what;
    EXPECT_NEAR(pz, c.pz, 1e-5) << c.what;
    EXPECT_NEAR(pd, c.pd, 1e-5) << c.what;
  }
}

}  // namespace

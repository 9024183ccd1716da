// Contour passes: the cutting records after the link, curves flattened at
// the pass tolerance, the last direction and position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/penstate.h"
#include "tests/support/recordstream.h"
#include "tests/support/zroughbuild.h"
#include "zrough/passes.h"

namespace {

using tvrtest::marker;
using tvrtest::standing_at;
using tvrtest::Rec;
using Recs = std::vector<Rec>;
// Fourth field of the expected cutting records. The approach test below also meets -1002, at the
// end of the link, so this code is what tells a cut from a link move to the same point.
constexpr int C = -1003;

const LinkParams kLink{1.0f, 5.0f, 20.0f};

// Appends the curves in the order given and adds nothing between or after them, so a contour stays
// open unless its last curve is written to end at the start.
Contour of(std::initializer_list<Curve> curves) {
  Contour ct;
  for (const Curve& c : curves) ct.append(c);
  return ct;
}

TEST(Passes, TriangleCutsEveryCornerOnceAndEndsWhereItStarted) {
  tvrtest::RecordStream file;
  const Contour tri = tvrtest::polygon({{0, 0}, {10, 0}, {0, 10}});
  // The tool already stands on the contour's first point at the pass height, so no link records
  // come before the cuts and the whole file can be compared.
  PassState ps = standing_at(0, 0, 5);
  int first_pass = 0;
  write_pass(file.stream(), tri, 5.0f, kLink, ps, first_pass, 0.1f);
  // Three curves give four records: the start, then the end of each curve. A corner shared by two
  // curves appears once.
  EXPECT_EQ(file.records(), (Recs{{0, 0, 5, C}, {10, 0, 5, C}, {0, 10, 5, C}, {0, 0, 5, C}}));
  // The last segment runs from P2 to P0.
  EXPECT_FLOAT_EQ(ps.dir_x, 0.0f);
  EXPECT_FLOAT_EQ(ps.dir_y, -1.0f);
  EXPECT_EQ(ps.last_x, 0.0f);
  EXPECT_EQ(ps.last_y, 0.0f);
  EXPECT_EQ(ps.last_z, 5.0f);
  EXPECT_EQ(first_pass, 0);
}

TEST(Passes, OpenAndDegenerateContours) {
  struct Case {
    const char* what;
    Contour ct;
    Recs expected;
    // Unit direction of the last segment: (3, 4) has length 5, which gives (0.6, 0.8). A last
    // segment of zero length must give (0, 0), not a division by zero.
    float dir_x, dir_y;
  };
  const Case cases[] = {
      {"one straight curve: its two points",
       of({tvrtest::segment(0, 0, 3, 4)}),
       {{0, 0, 2, C}, {3, 4, 2, C}},
       0.6f,
       0.8f},
      {"a cubic whose control points lie on one line: its two ends",
       of({tvrtest::cubic(0, 0, 1, 0, 2, 0, 3, 0)}),
       {{0, 0, 2, C}, {3, 0, 2, C}},
       1,
       0},
      {"a last curve of no length: no direction",
       of({tvrtest::segment(0, 0, 3, 0), tvrtest::segment(3, 0, 3, 0)}),
       {{0, 0, 2, C}, {3, 0, 2, C}, {3, 0, 2, C}},
       0,
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tvrtest::RecordStream file;
    PassState ps = standing_at(0, 0, 2);
    int first_pass = 0;
    write_pass(file.stream(), k.ct, 2.0f, kLink, ps, first_pass, 0.1f);
    EXPECT_EQ(file.records(), k.expected);
    EXPECT_FLOAT_EQ(ps.dir_x, k.dir_x);
    EXPECT_FLOAT_EQ(ps.dir_y, k.dir_y);
    EXPECT_EQ(ps.last_x, static_cast<float>(k.expected.back().x));
  }
}

TEST(Passes, ACurvedCubicFollowsTheCurveWithinTheTolerance) {
  tvrtest::RecordStream file;
  const Contour ct = of({tvrtest::cubic(0, 0, 0, 10, 10, 10, 10, 0)});
  PassState ps = standing_at(0, 0, 0);
  int first_pass = 0;
  write_pass(file.stream(), ct, 0.0f, kLink, ps, first_pass, 0.01f);
  const Recs r = file.records();
  ASSERT_GT(r.size(), 10u);
  EXPECT_EQ(r.front(), (Rec{0, 0, 0, C}));
  EXPECT_EQ(r.back(), (Rec{10, 0, 0, C}));
  // The curve ends going straight down: so does the last segment.
  EXPECT_NEAR(ps.dir_x, 0.0f, 0.1f);
  EXPECT_LT(ps.dir_y, -0.99f);
  // Every record lies on the curve: x(t) = 30 t^2 - 20 t^3, y(t) = 30 t (1 - t).
  for (const Rec& p : r) {
    // Takes the smallest distance to 4001 samples of the curve; t = 0.5, for example, gives (5,
    // 7.5). Only the recorded points are tested, not the chords between them.
    double best = 1e9;
    for (int i = 0; i <= 4000; ++i) {
      const double t = i / 4000.0;
      const double x = 30 * t * t - 20 * t * t * t, y = 30 * t * (1 - t);
      best = std::min(best, std::hypot(x - p.x, y - p.y));
    }
    EXPECT_LT(best, 0.002) << p;
  }
}

TEST(Passes, TheFirstCutRepeatsTheEndOfTheFirstApproach) {
  tvrtest::RecordStream file;
  PassState ps;  // the run's start: first approach
  int first_pass = 1;
  write_pass(file.stream(), tvrtest::square(10, 10, 5), 3.0f, kLink, ps, first_pass, 0.1f);
  const Recs r = file.records();
  // Four approach records, then five cuts for the square's four curves. The cut at index 4 repeats
  // the position of index 3 under the cutting code.
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0], marker());
  EXPECT_EQ(r[3], (Rec{10, 10, 3, -1002}));
  EXPECT_EQ(r[4], (Rec{10, 10, 3, C}));
  EXPECT_EQ(ps.first_move, 0);
  EXPECT_EQ(first_pass, 0);
}

// With no start point there is nothing to link to: the position stays put and first_pass remains
// 1, still pending for the next contour that has curves.
TEST(Passes, AContourWithoutCurvesWritesNothing) {
  tvrtest::RecordStream file;
  PassState ps = standing_at(1, 2, 3);
  int first_pass = 1;
  write_pass(file.stream(), Contour(), 0.0f, kLink, ps, first_pass, 0.1f);
  EXPECT_EQ(file.text(), "");
  EXPECT_EQ(ps.last_x, 1.0f);
  EXPECT_EQ(first_pass, 1);
}

// Values below 0.01 are raised to it. NaN must be too, and since every ordered comparison with NaN
// is false, a rewrite such as swapping the arguments of std::max can let it through.
TEST(Passes, ToleranceFloor) {
  const struct {
    float in, out;
  } cases[] = {{0.001f, 0.01f},
               {0.01f, 0.01f},
               {0.5f, 0.5f},
               {-1.0f, 0.01f},
               {std::numeric_limits<float>::quiet_NaN(), 0.01f}};
  for (const auto& k : cases) EXPECT_EQ(pass_tolerance(k.in), k.out) << k.in;
}

}  // namespace

// Nearest contour points, fractions along curves and the restarts of a
// contour at a point.

#include "zrough/restart.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/contourcheck.h"
#include "tests/support/zroughbuild.h"

namespace {

using tvrtest::cubic;
using tvrtest::segment;
using tvrtest::segments_differ;
using tvrtest::square;

// The square 0..10 with fields that the restarts must keep.
Contour marked_square() {
  Contour sq = square(0, 0, 10);
  sq.set_status(-2);
  sq.set_type(1);
  sq.set_tolerance(-9999.0f);
  sq.set_toler_(0.25f);
  sq.item(2).set_status(3);
  return sq;
}

void expect_fields_kept(const Contour& ct) {
  EXPECT_EQ(ct.status(), -2);
  EXPECT_EQ(ct.type(), 1);
  EXPECT_EQ(ct.tolerance(), -9999.0f);
  EXPECT_EQ(ct.toler_(), 0.25f);
}

TEST(Restart, InsideASegmentSplitsIt) {
  Contour sq = marked_square();
  int k = 1;
  restart_contour(sq, 10, 4, k);
  EXPECT_EQ(segments_differ(sq, {{10, 4, 10, 10},
                                 {10, 10, 0, 10},
                                 {0, 10, 0, 0},
                                 {0, 0, 10, 0},
                                 {10, 0, 10, 4}}),
            "");
  expect_fields_kept(sq);
  // Curves taken whole keep their status; the two pieces have status 0.
  EXPECT_EQ(tvrtest::curve_statuses(sq), (std::vector<int>{0, 3, 0, 0, 0}));
}

TEST(Restart, NearAnEndRotatesWithoutSplit) {
  struct Case {
    const char* what;
    float x, y;
    int k;
    std::vector<std::vector<float>> expected;
  };
  const Case cases[] = {
      {"at the start of curve 1", 10, 0.04f, 1,
       {{10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 10, 0}}},
      {"at the end of curve 1", 10, 9.96f, 1,
       {{10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 10, 0}, {10, 0, 10, 10}}},
      {"k = n is curve 0", 0.02f, 0, 4,
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Contour sq = marked_square();
    int k = c.k;
    restart_contour(sq, c.x, c.y, k);
    EXPECT_EQ(segments_differ(sq, c.expected), "");
    expect_fields_kept(sq);
  }
}

TEST(Restart, CornerFoundOnTheNextCurveAndRotated) {
  const Contour sq = square(0, 0, 10);
  float nx = -1, ny = -1;
  int code = 5;
  // Beyond the end of curve 0, at the start of curve 1.
  EXPECT_EQ(nearest_contour_point(sq, 10, 0, nx, ny, code), 1);
  EXPECT_EQ(nx, 10.0f);
  EXPECT_EQ(ny, 0.0f);
  EXPECT_EQ(code, 0);
  for (int k : {0, 1}) {  // fraction near 1 on curve 0, near 0 on curve 1
    Contour c = sq;
    restart_contour(c, 10, 0, k);
    EXPECT_EQ(segments_differ(c, {{10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 10, 0}}),
              "");
  }
}

TEST(Restart, NearestContourPointCases) {
  Contour open;
  open.append(segment(0, 0, 5, 0));
  open.append(segment(5, 0, 10, 0));
  float nx = 7, ny = 7;
  int code = 9;
  // Beyond the end of every chord: nothing, outputs untouched.
  EXPECT_EQ(nearest_contour_point(open, 15, 0, nx, ny, code), -1);
  EXPECT_EQ(nx, 7.0f);
  EXPECT_EQ(code, 9);
  // Before the start of the first chord: within 0.2 chord lengths only.
  EXPECT_EQ(nearest_contour_point(open, -0.9f, 0, nx, ny, code), 0);
  EXPECT_EQ(nx, 0.0f);
  EXPECT_EQ(nearest_contour_point(open, -1.1f, 0, nx, ny, code), -1);
  // A cubic is measured on its polyline.
  Contour arc;
  arc.append(cubic(0, 0, 0, 4, 10, 4, 10, 0));
  arc.append(segment(10, 0, 0, 0));
  EXPECT_EQ(nearest_contour_point(arc, 5, 5, nx, ny, code), 0);
  EXPECT_NEAR(nx, 5.0f, 0.02f);
  EXPECT_NEAR(ny, 3.0f, 0.02f);
  // A degenerate chord is passed over, except by the variant that takes all.
  Contour dot;
  dot.append(segment(3, 3, 3, 3));
  EXPECT_EQ(nearest_contour_point(dot, 3, 4, nx, ny, code), -1);
  float dist = 0;
  EXPECT_EQ(nearest_contour_point_all(dot, 3, 4, nx, ny, code, dist), 0);
  EXPECT_FLOAT_EQ(dist, 1.0f);
}

TEST(Restart, NearestChordPoint) {
  const Contour sq = square(0, 0, 10);
  float fx = -1, fy = -1;
  int code = 7;
  EXPECT_EQ(nearest_chord_point(sq, 3, 8, fx, fy, -1.0f, code), 2);
  EXPECT_FLOAT_EQ(fx, 3.0f);
  EXPECT_FLOAT_EQ(fy, 10.0f);
  EXPECT_EQ(code, 0);
  // The foot lies on the chord's line, beyond its start: code -1 is kept.
  Contour open;
  open.append(segment(0, 0, 10, 0));
  EXPECT_EQ(nearest_chord_point(open, -3, 1, fx, fy, -1.0f, code), 0);
  EXPECT_FLOAT_EQ(fx, -3.0f);
  EXPECT_EQ(code, -1);
  // The stop distance ends the search at an exact match: curve 0 (distance
  // 2) is kept and curve 3 (distance 1) is never looked at.
  EXPECT_EQ(nearest_chord_point(sq, 1, 2, fx, fy, 2.0f, code), 0);
  EXPECT_EQ(nearest_chord_point(sq, 1, 2, fx, fy, -1.0f, code), 3);
  // Nothing qualifies: 0, outputs untouched.
  fx = 42;
  EXPECT_EQ(nearest_chord_point(open, 20, 0, fx, fy, -1.0f, code), 0);
  EXPECT_EQ(fx, 42.0f);
  EXPECT_EQ(nearest_chord_point_inside(open, 20, 0, fx, fy), -1);
  EXPECT_EQ(nearest_chord_point_inside(sq, 3, 8, fx, fy), 2);
}

TEST(Restart, CurveFraction) {
  const Curve s = segment(0, 0, 10, 0);
  EXPECT_NEAR(curve_fraction(s, 2.5f, 1), 0.25f, 1e-5);
  EXPECT_NEAR(curve_fraction(s, 0, 0), 0.0f, 1e-5);
  EXPECT_NEAR(curve_fraction(s, 10, 0), 1.0f, 1e-5);
  EXPECT_GT(curve_fraction(s, 12, 0), 1.0f);
  // On a symmetric cubic the middle is at one half.
  EXPECT_NEAR(curve_fraction(cubic(0, 0, 0, 4, 10, 4, 10, 0), 5, 3), 0.5f, 1e-3);
}

TEST(Restart, RestartAndTrim) {
  // P1 inside curve 1, P2 earlier on the same curve (e = 0): from P1 round
  // to P2.
  Contour sq = marked_square();
  restart_and_trim(sq, 10, 6, 10, 3, 1, 0);
  EXPECT_EQ(segments_differ(sq, {{10, 6, 10, 10},
                                 {10, 10, 0, 10},
                                 {0, 10, 0, 0},
                                 {0, 0, 10, 0},
                                 {10, 0, 10, 3}}),
            "");
  expect_fields_kept(sq);
  // P2 on the curve before (e = 1): that curve's piece up to P2 closes it.
  Contour sq2 = square(0, 0, 10);
  restart_and_trim(sq2, 10, 6, 4, 0, 1, 1);
  EXPECT_EQ(segments_differ(sq2, {{10, 6, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 4, 0}}),
            "");
  // P1 at the start of its curve: a plain rotation, P2 not used.
  Contour sq3 = square(0, 0, 10);
  restart_and_trim(sq3, 10, 0, 4, 0, 1, 1);
  EXPECT_EQ(segments_differ(sq3, {{10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 10, 0}}),
            "");
}

TEST(Restart, CopyFromAPointAndAtTheLongestChord) {
  const Contour sq = marked_square();
  Contour out = square(50, 50, 1);
  int k = 2;
  restart_copy(sq, 4, 10, k, out);
  EXPECT_EQ(segments_differ(out, {{4, 10, 0, 10}, {0, 10, 0, 0}}), "");
  expect_fields_kept(out);
  EXPECT_EQ(sq.count(), 4);  // unchanged
  k = 1;
  restart_copy(sq, 10, 10, k, out);  // at the end of curve 1: from curve 2 on
  EXPECT_EQ(segments_differ(out, {{10, 10, 0, 10}, {0, 10, 0, 0}}), "");

  Contour rect = tvrtest::polygon({{0, 0}, {20, 0}, {20, 5}, {0, 5}});
  restart_at_longest(rect);
  EXPECT_EQ(segments_differ(rect, {{10, 0, 20, 0}, {20, 0, 20, 5}, {20, 5, 0, 5}, {0, 5, 0, 0},
                                   {0, 0, 10, 0}}),
            "");
}

}  // namespace

// Links between contours: the exit and entry points, the link cubic, the
// cut of the current contour around its entry, short chords, the overlap
// trim and contours that give no link.

#include "zrough/contlink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/contourcheck.h"
#include "tests/support/zroughbuild.h"
#include "zrough/restart.h"
#include "zrough/settings.h"

namespace {

using tvrtest::polygon;
using tvrtest::segment;
using tvrtest::segments_differ;
using tvrtest::square;

class ContLink : public testing::Test {
 protected:
  void SetUp() override { reset_engine_settings(); }
  void TearDown() override { reset_engine_settings(); }
};

void expect_point(const PointNode& p, float x, float y) {
  EXPECT_NEAR(p.x(), x, 1e-4);
  EXPECT_NEAR(p.y(), y, 1e-4);
}

TEST_F(ContLink, ConcentricSquaresOneStepApart) {
  // Outer square 0..30 restarted at (10, 0), inner square 5..25; b = c = 5.
  Contour outer = square(0, 0, 30);
  int k0 = 0;
  restart_contour(outer, 10, 0, k0);
  const Contour inner = square(5, 5, 20);
  float x = 10, y = 0, ex = 10, ey = 0;
  int k = 0, linked = 0, r = 0, s = 7, first = 1;
  link_contours(outer, inner, 5, 5, x, y, k, ex, ey, linked, r, s, first);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(linked, 1);
  // The entry lies c after the foot of P + b u on the inner square; the
  // exit c before the outer point nearest to it: (20, 0) less 5.
  EXPECT_FLOAT_EQ(ex, 20.0f);
  EXPECT_FLOAT_EQ(ey, 5.0f);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(k, 0);
  EXPECT_FLOAT_EQ(x, 21.0f);  // one unit past the entry along the inner square
  EXPECT_FLOAT_EQ(y, 5.0f);
  // The outer square once round from (10, 0), then on to X = (15, 0), then
  // the link: leaving along +X, arriving along +X, inner points 0.7 b away.
  ASSERT_EQ(outer.count(), 7);
  EXPECT_EQ(tvrtest::continuity_gap(outer), "");
  const Curve& piece = outer.item(5);
  ASSERT_EQ(piece.count(), 2);
  expect_point(piece.item(0), 10, 0);
  expect_point(piece.item(1), 15, 0);
  const Curve& link = outer.item(6);
  ASSERT_EQ(link.count(), 4);
  EXPECT_EQ(link.status(), 0);
  expect_point(link.item(0), 15, 0);
  expect_point(link.item(1), 18.5f, 0);
  expect_point(link.item(2), 16.5f, 5);
  expect_point(link.item(3), 20, 5);
}

TEST_F(ContLink, ExitAfterOrBeforeTheEntryOnOneCurve) {
  // The link from P = (10, 0) leaves the outer square at X = (15, 0) on its
  // curve 0, where its earlier entry E lies too.
  struct Case {
    const char* what;
    float ex;  // E = (ex, 0) on curve 0
    std::vector<std::vector<float>> before_link;
  };
  const Case cases[] = {
      {"X after E: once round from E, then again from E to X", 5,
       {{5, 0, 30, 0}, {30, 0, 30, 30}, {30, 30, 0, 30}, {0, 30, 0, 0}, {0, 0, 5, 0}, {5, 0, 15, 0}}},
      {"X before E: from E to X only", 25,
       {{25, 0, 30, 0}, {30, 0, 30, 30}, {30, 30, 0, 30}, {0, 30, 0, 0}, {0, 0, 15, 0}}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Contour outer = square(0, 0, 30);
    float x = 10, y = 0, ex = cs.ex, ey = 0;
    int k = 0, linked = 1, r = 0, s = -5, first = 1;
    link_contours(outer, square(5, 5, 20), 5, 5, x, y, k, ex, ey, linked, r, s, first);
    EXPECT_EQ(s, 0);
    ASSERT_EQ(static_cast<size_t>(outer.count()), cs.before_link.size() + 1);
    Contour cut;
    for (size_t i = 0; i < cs.before_link.size(); ++i) cut.append(outer.item(static_cast<int>(i)));
    EXPECT_EQ(segments_differ(cut, cs.before_link), "");
    expect_point(outer.item(outer.count() - 1).item(0), 15, 0);
  }
}

TEST_F(ContLink, ShortChordMovesToTheNextLongOne) {
  // The chord nearest to the query point (15, 0) is 14..17, shorter than
  // c + 1: the entry goes to the next chord longer than c, from its start.
  const Contour inner = polygon({{5, 5}, {14, 5}, {17, 5}, {25, 5}, {25, 25}, {5, 25}});
  Contour outer = square(0, 0, 30);
  float x = 10, y = 0, ex = 10, ey = 0;
  int k = 0, linked = 0, r = 0, s = 0, first = 1;
  link_contours(outer, inner, 5, 5, x, y, k, ex, ey, linked, r, s, first);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(r, 2);
  EXPECT_FLOAT_EQ(ex, 22.0f);
  EXPECT_FLOAT_EQ(ey, 5.0f);

  int j = 0;
  EXPECT_EQ(next_long_curve(inner, 5, j), 1);
  EXPECT_EQ(j, 2);
  j = 3;
  EXPECT_EQ(next_long_curve(inner, 100, j), 0);
  EXPECT_EQ(j, 3);
}

TEST_F(ContLink, EntryPoints) {
  Point3 w[4];
  float x = 3, y = 1;
  point_after(segment(0, 0, 10, 0), w, 4, x, y);
  EXPECT_FLOAT_EQ(w[2].x, 7.0f);
  EXPECT_FLOAT_EQ(w[3].x, 8.0f);
  EXPECT_FLOAT_EQ(x, 8.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  // From the start of a straight curve: at c, or at the middle when it is
  // not longer than c.
  point_from_start(segment(0, 0, 0, 10), w, 4, x, y);
  EXPECT_FLOAT_EQ(w[2].y, 4.0f);
  EXPECT_FLOAT_EQ(y, 5.0f);
  point_from_start(segment(0, 0, 0, 3), w, 4, x, y);
  EXPECT_FLOAT_EQ(w[2].y, 1.5f);
}

TEST_F(ContLink, ExitPointOnAContourShorterThanTheWalk) {
  // From the point nearest to (1, -1), (1, 0), the walk goes back over
  // curve 0 (1), curve 3 (2) and curve 2 (2): X is the start of curve 2,
  // exactly 5 back, and the contour leaves it along -X.
  const Contour small = square(0, 0, 2);
  Point3 w[4];
  w[2] = Point3(1, -1, 0);
  const int s = exit_point(small, w, 5);
  EXPECT_EQ(s, 2);
  EXPECT_NEAR(w[1].x, 2.0f, 1e-4);
  EXPECT_NEAR(w[1].y, 2.0f, 1e-4);
  EXPECT_NEAR(w[0].x, 3.0f, 1e-4);
  EXPECT_NEAR(w[0].y, 2.0f, 1e-4);
}

TEST_F(ContLink, ZeroLengthContourGivesNoLink) {
  Contour dot;
  dot.append(segment(3, 3, 3, 3));
  dot.append(segment(3, 3, 3, 3));
  Point3 w[4];
  w[2] = Point3(5, 5, 0);
  EXPECT_EQ(exit_point(dot, w, 5), -1);
  const Contour inner = square(5, 5, 20);
  float x = 3, y = 3, ex = 3, ey = 3;
  int k = 0, linked = 0, r = 0, s = 0, first = 1;
  link_contours(dot, inner, 5, 5, x, y, k, ex, ey, linked, r, s, first);
  EXPECT_EQ(s, -1);
  EXPECT_EQ(dot.count(), 2);
  EXPECT_EQ(x, 5.0f);  // the first point of the next contour
  EXPECT_EQ(y, 5.0f);
  EXPECT_EQ(k, 0);
}

TEST_F(ContLink, TrimOverlap) {
  engine_settings().item7 = 12;
  struct Case {
    const char* what;
    std::vector<std::vector<float>> curves;
    std::vector<std::vector<float>> expected;
  };
  const std::vector<std::vector<float>> sq{{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10},
                                           {0, 10, 0, 0}};
  auto with = [&](std::vector<std::vector<float>> tail) {
    std::vector<std::vector<float>> all = sq;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const Case cases[] = {
      {"repeat of 3 curves in 8: only the repeat and the link kept",
       with({{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 2, 10}, {2, 10, 3, 3}}),
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 2, 10}, {2, 10, 3, 3}}},
      {"repeat of 2 curves in 7: kept whole", with({{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 5, 5}}),
       with({{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 5, 5}})},
      {"end far from the start: kept whole",
       with({{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 20, 20}, {20, 20, 3, 3}}),
       with({{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 20, 20}, {20, 20, 3, 3}})},
      {"no curve repeats curve 0's end: kept whole",
       {{0, 0, 10, 0}, {50, 50, 60, 60}, {70, 70, 80, 80}, {3, 0, 1, 1}},
       {{0, 0, 10, 0}, {50, 50, 60, 60}, {70, 70, 80, 80}, {3, 0, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Contour ct;
    for (const auto& e : c.curves) ct.append(segment(e[0], e[1], e[2], e[3]));
    ct.set_type(2);
    ct.set_tolerance(-9999.0f);
    trim_overlap(ct);
    EXPECT_EQ(segments_differ(ct, c.expected), "");
    EXPECT_EQ(ct.type(), 2);
    EXPECT_EQ(ct.tolerance(), -9999.0f);
  }
}

TEST_F(ContLink, JoiningCubics) {
  const Contour c = square(0, 0, 10);  // first point (0, 0), leaving along +X
  Contour d = square(20, 0, 10);       // first point (20, 0), leaving along +X
  prepend_joining_cubic(c, d, 2);
  ASSERT_EQ(d.count(), 5);
  const Curve& j = d.item(0);
  ASSERT_EQ(j.count(), 4);
  expect_point(j.item(0), 0, 0);
  expect_point(j.item(1), 2, 0);
  expect_point(j.item(2), 18, 0);
  expect_point(j.item(3), 20, 0);
  Contour e = square(20, 0, 10);
  prepend_joining_cubic_from_end(c, e, 2);  // from (0, 0), leaving along -Y
  expect_point(e.item(0).item(1), 0, -2);
}

}  // namespace

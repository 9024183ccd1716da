// Stock passes: notches towards stock points and straight runs, cuts
// appended to marked contours, leftover contours, curved-run contours, and
// the curve geometry they stand on.

#include "zrough/stockpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/contourcheck.h"
#include "tests/support/zroughbuild.h"

namespace {

using namespace stockpass;
using tvrtest::expect_curve;
using tvrtest::curve_statuses;
using tvrtest::segment;
using tvrtest::square;
using XY = std::vector<std::pair<float, float>>;

// An order 0 .. n - 1 over the level's contours.
MachiningOrder order_of(int n) {
  MachiningOrder o;
  for (int i = 0; i < n; ++i) o[i] = i;
  // last is the index of the last used place, not a count, so a single contour gives 0.
  o.last = n - 1;
  return o;
}

// A level whose entry 0 (never walked) is a square far away.
Level with_first(std::initializer_list<Contour> rest) {
  Level lv;
  // Takes index 0, so the contours a test passes in start at index 1.
  lv.append(square(500, 500, 1));
  for (const Contour& c : rest) lv.append(c);
  return lv;
}

TEST(StockCurveGeometry, DistanceAndNearestPoint) {
  struct Case {
    Curve cv;
    float x, y, d, fx, fy;
  };
  // The second and third rows lie beyond the ends of the segment, where the nearest point is the
  // end itself: (-3, 4) is 5 away from (0, 0).
  const Case cases[] = {
      {segment(0, 0, 10, 0), 4, 3, 3, 4, 0},
      {segment(0, 0, 10, 0), -3, 4, 5, 0, 0},
      {segment(0, 0, 10, 0), 13, -4, 5, 10, 0},
      // The cubic's peak at t = 0.5 is (5, 2.25).
      {tvrtest::cubic(0, 0, 0, 3, 10, 3, 10, 0), 5, 5, 2.75f, 5, 2.25f},
  };
  for (const Case& c : cases) {
    for (int fine = 0; fine < 2; ++fine) {
      // The point goes in and the foot comes back through the same two variables, so each call
      // needs fresh copies.
      float x = c.x, y = c.y;
      const float d = fine ? point_curve_distance_fine(c.cv, x, y) : point_curve_distance(c.cv, x, y);
      // Four control points mean the cubic, which gets a wider allowance, ten times tighter for
      // the fine variant; straight segments must be right to rounding.
      const float tol = c.cv.count() == 4 ? (fine ? 0.011f : 0.11f) : 1e-5f;
      EXPECT_NEAR(d, c.d, tol) << c.x << "," << c.y << " fine " << fine;
      EXPECT_NEAR(x, c.fx, tol);
      EXPECT_NEAR(y, c.fy, tol);
    }
  }
  // A curve of no length gives no segment at the coarse tolerance.
  float x = 1, y = 2;
  EXPECT_EQ(point_curve_distance(segment(3, 3, 3, 3), x, y), 99999.0f);
  EXPECT_EQ(x, 1.0f);
  // Relies on the call above having left x and y at (1, 2), from where (3, 3) is sqrt(4 + 1) away.
  EXPECT_NEAR(point_curve_distance_fine(segment(3, 3, 3, 3), x, y), std::sqrt(5.0f), 1e-5);
  EXPECT_EQ(x, 3.0f);
}

TEST(StockCurveGeometry, NearestCurveTakesOnlyPlainCurvesWithAChord) {
  Contour ct = square(0, 0, 10);
  float fx = -1, fy = -1;
  EXPECT_EQ(nearest_curve(ct, 4, 2, fx, fy), 0);
  EXPECT_NEAR(fx, 4, 1e-5);
  EXPECT_NEAR(fy, 0, 1e-5);
  // A tie between the curves that meet at a corner goes to the first.
  EXPECT_EQ(nearest_curve(ct, 11, -1, fx, fy), 0);
  // With the bottom curve no longer plain, the left side wins: it is 4 away from (4, 2), against 8
  // for the top and 6 for the right.
  ct.item(0).set_status(3);
  EXPECT_EQ(nearest_curve(ct, 4, 2, fx, fy), 3);
  EXPECT_NEAR(fx, 0, 1e-5);
  EXPECT_NEAR(fy, 2, 1e-5);

  Contour none;
  // Neither curve qualifies: this one has no chord, and the next has a length but a status other
  // than 0.
  none.append(segment(1, 1, 1, 1));
  Curve lead = segment(0, 0, 5, 0);
  lead.set_status(1);
  none.append(lead);
  // The value 7 shows that the foot is left alone when nothing is found.
  fx = fy = 7;
  EXPECT_EQ(nearest_curve(none, 0, 1, fx, fy), -1);
  EXPECT_EQ(fx, 7.0f);
  // Farther than 9999 counts as none.
  EXPECT_EQ(nearest_curve(square(0, 0, 1), 20000, 0, fx, fy), -1);
}

TEST(StockCurveGeometry, ParameterAlongTheFlattenedCurve) {
  struct Case {
    Curve cv;
    float x, y, t;
  };
  // A point off the line counts by its projection, so (3, 2) gives the same 0.3 as (3, 0). The
  // parameter follows the curve's own direction, hence 0.7 on the reversed segment, and a curve
  // without length gives 0 instead of a division by zero.
  const Case cases[] = {
      {segment(0, 0, 10, 0), 3, 0, 0.3f},
      {segment(0, 0, 10, 0), 3, 2, 0.3f},
      {segment(0, 0, 10, 0), 0, 0, 0.0f},
      {segment(0, 0, 10, 0), 10, 0, 1.0f},
      {segment(10, 0, 0, 0), 3, 0, 0.7f},
      {tvrtest::cubic(0, 0, 0, 3, 10, 3, 10, 0), 5, 2.25f, 0.5f},
      {segment(2, 2, 2, 2), 2, 2, 0.0f},
  };
  for (const Case& c : cases) {
    float t = -1;
    curve_parameter_at(c.cv, c.x, c.y, t);
    EXPECT_NEAR(t, c.t, 2e-3) << c.x << "," << c.y;
  }
}

TEST(StockCurveGeometry, SplitAtAPoint) {
  Contour ct = square(0, 0, 10);
  ct.item(0).set_status(2);
  // The return value is the parameter on the curve before the split, 4 / 10.
  EXPECT_NEAR(split_curve_at(ct, 4, 0, 0), 0.4f, 1e-5);
  ASSERT_EQ(ct.count(), 5);
  expect_curve(ct.item(0), {{0, 0}, {4, 0}}, 2, "first half keeps the status");
  expect_curve(ct.item(1), {{4, 0}, {10, 0}}, 0, "second half");
  // Near either end nothing is split.
  EXPECT_LT(split_curve_at(ct, 10.01f, 0.002f, 2), 0.005f);
  // The first split moved the right side from index 1 to index 2. On it y = 9.99 is parameter
  // 0.999, too close to the end to cut off a sliver.
  EXPECT_GT(split_curve_at(ct, 10, 9.99f, 2), 0.995f);
  EXPECT_EQ(ct.count(), 5);
  // The curve count stands for curve 0.
  EXPECT_NEAR(split_curve_at(ct, 2, 0, 5), 0.5f, 1e-5);
  // Curve 0 was already shortened to end at (4, 0), so x = 2 is its middle, which gives the 0.5
  // above.
  expect_curve(ct.item(0), {{0, 0}, {2, 0}}, 2, "count wraps to 0");
  expect_curve(ct.item(1), {{2, 0}, {4, 0}}, 0, "count wraps to 0, second half");

  // A cubic keeps its degree in both halves and meets at the given point.
  Contour cc;
  cc.append(tvrtest::cubic(0, 0, 0, 3, 10, 3, 10, 0));
  EXPECT_NEAR(split_curve_at(cc, 5, 2.25f, 0), 0.5f, 2e-3);
  ASSERT_EQ(cc.count(), 2);
  EXPECT_EQ(cc.item(0).count(), 4);
  EXPECT_EQ(cc.item(1).count(), 4);
  // Exact on both sides: the halves take the given point itself as their joint, so no gap can open
  // between them, while the inner control points are only held to 0.01.
  EXPECT_EQ(cc.item(0).item(3).y(), 2.25f);
  EXPECT_EQ(cc.item(1).item(0).y(), 2.25f);
  EXPECT_NEAR(cc.item(0).item(1).y(), 1.5f, 0.01f);  // (0, 1.5) at t = 0.5
}

TEST(StockPointPasses, SingleEntryOrderGivesEveryPointItsOwnContour) {
  Level lv = tvrtest::level_of({square(0, 0, 10)});
  MachiningOrder order = order_of(1);
  // An x of 99999 marks a point as used up, so the third one must not produce a contour.
  std::vector<Point3> pts{{5, 5, 0}, {20, 20, 0}, {99999, 3, 0}};
  stock_point_passes(lv, order, 8, pts, 3, 1.5f);
  EXPECT_EQ(lv.item(0).count(), 4);
  ASSERT_EQ(lv.count(), 3);
  // The contour is one segment that ends in the point and starts 1.5 lower in both x and y.
  expect_curve(lv.item(1).item(0), {{3.5f, 3.5f}, {5, 5}}, 0, "first point");
  expect_curve(lv.item(2).item(0), {{18.5f, 18.5f}, {20, 20}}, 0, "second point");
  EXPECT_EQ(lv.item(1).count(), 1);
  // Each new contour is entered in the order as well as in the level; otherwise it would exist but
  // never be reached through the order.
  EXPECT_EQ(order.last, 2);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 2);
}

TEST(StockPointPasses, NotchBesideASquare) {
  Level lv = with_first({square(0, 0, 10)});
  MachiningOrder order = order_of(2);
  // The point is 2 from the bottom side, within the reach of 3, and on the left of that curve. The
  // tip stops 1 short of it, and the half-width h is half the tip's distance from the foot.
  std::vector<Point3> pts{{4, 2, 0}};
  stock_point_passes(lv, order, 3, pts, 1, 1.5f);
  // Foot (4, 0), u = (0, 1), n = (-1, 0), tip (4, 1), h = 0.5.
  const Contour& ct = lv.item(1);
  // Four sides, one more from the split at the foot, and two notch curves.
  ASSERT_EQ(ct.count(), 7);
  EXPECT_EQ(curve_statuses(ct), (std::vector<int>{0, 3, 3, 0, 0, 0, 0}));
  expect_curve(ct.item(0), {{0, 0}, {4, 0}}, 0, "split before the foot");
  expect_curve(ct.item(1), {{4, 0}, {4.5f, 0}, {4.5f, 1}, {4, 1}}, 3, "out");
  expect_curve(ct.item(2), {{4, 1}, {3.5f, 1}, {3.5f, 0}, {4, 0}}, 3, "back");
  expect_curve(ct.item(3), {{4, 0}, {10, 0}}, 0, "split after the foot");
  // Only x is overwritten to mark the point as used; y keeps its value.
  EXPECT_EQ(pts[0].x, 99999.0f);
  EXPECT_EQ(pts[0].y, 2.0f);
  EXPECT_EQ(lv.count(), 2);
  EXPECT_EQ(order.last, 1);
}

TEST(StockPointPasses, PointOutsideACounterClockwiseSquareIsNotAttached) {
  Level lv = with_first({square(0, 0, 10)});
  MachiningOrder order = order_of(2);
  // Just as near as in the notch test, but on the right of the bottom curve, which runs towards
  // +x. The side decides here, not the distance, and the point gets a contour of its own.
  std::vector<Point3> pts{{4, -2, 0}};
  stock_point_passes(lv, order, 3, pts, 1, 1.5f);
  EXPECT_EQ(lv.item(1).count(), 4);
  EXPECT_EQ(lv.count(), 3);
}

TEST(StockPointPasses, FootAtTheStartOfTheFirstCurveNotchesTheLastCurve) {
  // Clockwise, so that the point outside lies on the left of the curves.
  const Contour cw = tvrtest::polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  Level lv = with_first({cw});
  MachiningOrder order = order_of(2);
  std::vector<Point3> pts{{-1, -1, 0}};
  stock_point_passes(lv, order, 3, pts, 1, 1.5f);
  const Contour& ct = lv.item(1);
  // The foot is a corner, so no curve is split and only the two notch curves are added. They go
  // after the last curve, which ends in that same corner, and the contour still runs through
  // without a jump.
  ASSERT_EQ(ct.count(), 6);
  EXPECT_EQ(curve_statuses(ct), (std::vector<int>{0, 0, 0, 0, 3, 3}));
  // Foot (0, 0), u = -(1, 1)/sqrt 2, tip (-0.29289, -0.29289), h n = (0.14645, -0.14645).
  expect_curve(ct.item(4), {{0, 0}, {-0.14645f, 0.14645f}, {-0.43934f, -0.14645f}, {-0.29289f, -0.29289f}},
               3, "out");
  expect_curve(ct.item(5), {{-0.29289f, -0.29289f}, {-0.14645f, -0.43934f}, {0.14645f, -0.14645f}, {0, 0}},
               3, "back");
}

TEST(StockPointPasses, SecondPointNeverNotchesTheFirstNotch) {
  Level lv = with_first({square(0, 0, 10)});
  MachiningOrder order = order_of(2);
  // The second point lies nearer the first notch's curves than the square.
  std::vector<Point3> pts{{4, 2, 0}, {4.3f, 1, 0}};
  stock_point_passes(lv, order, 3, pts, 2, 0.75f);
  const Contour& ct = lv.item(1);
  // Each point adds one split and two notch curves, 4 + 3 + 3 = 10. The second foot falls on the
  // piece from (4, 0) to (10, 0) that the first split left behind.
  EXPECT_EQ(curve_statuses(ct), (std::vector<int>{0, 3, 3, 0, 3, 3, 0, 0, 0, 0}));
  expect_curve(ct.item(1), {{4, 0}, {4.75f, 0}, {4.75f, 1.5f}, {4, 1.5f}}, 3, "first notch");
  expect_curve(ct.item(3), {{4, 0}, {4.3f, 0}}, 0, "between the notches");
  // The point is 1 above the side and the tip stops 0.5 short of it, so the tip is at 0.5 and the
  // half-width is 0.25.
  expect_curve(ct.item(4), {{4.3f, 0}, {4.55f, 0}, {4.55f, 0.5f}, {4.3f, 0.5f}}, 3, "second notch");
  EXPECT_EQ(pts[1].x, 99999.0f);
  EXPECT_EQ(lv.count(), 2);
}

TEST(StockPointPasses, PairedContoursAreSteppedOver) {
  // Entries 2 and 3 are a pair: the walk examines 4, then 1.
  Level lv;
  // The squares stand 20 apart and each point lies 2 above the bottom of its own square, so with a
  // reach of 3 no point can be claimed by a neighbour.
  for (int i = 0; i < 5; ++i) lv.append(square(20.0f * i, 0, 10));
  lv.item(2).set_status(-1);
  lv.item(3).set_status(-2);
  MachiningOrder order = order_of(5);
  std::vector<Point3> pts;
  for (int i = 0; i < 5; ++i) pts.emplace_back(20.0f * i + 4, 2, 0);
  stock_point_passes(lv, order, 3, pts, 5, 1.5f);
  const std::vector<int> want_curves{4, 7, 4, 4, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lv.item(i).count(), want_curves[static_cast<size_t>(i)]) << i;
  // The points of entries 0, 2 and 3 are contours of their own.
  ASSERT_EQ(lv.count(), 8);
  // Item 1 of the segment is its end, the stock point itself; the x values 4, 44 and 64 tell which
  // points were left.
  EXPECT_EQ(lv.item(5).item(0).item(1).x(), 4.0f);
  EXPECT_EQ(lv.item(6).item(0).item(1).x(), 44.0f);
  EXPECT_EQ(lv.item(7).item(0).item(1).x(), 64.0f);
  EXPECT_EQ(order.last, 7);
}

TEST(StockPointPasses, PointWhoseNotchContourHasNoPlainCurveStaysForItsOwnContour) {
  // Walking 4, then 3: entry 3 opens a pair, so the notches of the points
  // found beside it go into entry 1, whose curves are all notch curves.
  Level lv;
  lv.append(square(500, 500, 1));
  Contour notched = square(100, 0, 10);
  // Status 3 on every side means that the search for a nearest plain curve finds nothing in this
  // contour.
  for (int i = 0; i < notched.count(); ++i) notched.item(i).set_status(3);
  lv.append(notched);
  lv.append(square(200, 0, 10));
  lv.append(square(0, 0, 10));
  lv.item(3).set_status(-1);
  lv.append(square(300, 0, 10));
  lv.item(4).set_status(-2);
  MachiningOrder order = order_of(5);
  std::vector<Point3> pts{{4, 2, 0}};
  stock_point_passes(lv, order, 3, pts, 1, 1.5f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lv.item(i).count(), 4) << i;
  // A point may be marked as used only once its notch exists. Marked too early, it would get
  // neither a notch nor the contour checked below.
  EXPECT_EQ(pts[0].x, 4.0f);
  ASSERT_EQ(lv.count(), 6);
  expect_curve(lv.item(5).item(0), {{2.5f, 0.5f}, {4, 2}}, 0, "own contour");
}

TEST(StockLinePasses, NotchReachesTheFarEndWhicheverEndComesFirst) {
  for (bool far_first : {true, false}) {
    SCOPED_TRACE(far_first);
    Level lv = with_first({square(0, 0, 10)});
    MachiningOrder order = order_of(2);
    std::vector<Point3> lines{{3, 1, 0}, {3, 6, 0}};
    // The notch must start at the side nearer the contour and reach to 1 short of the far end at y
    // = 6, whatever the order of the two points.
    if (far_first) std::swap(lines[0], lines[1]);
    stock_line_passes(lv, order, 2, lines, 2, 2);
    // Foot (3, 0); u = (0, 1), n = (-1, 0); B' = (3, 5); g = 0.4.
    const Contour& ct = lv.item(1);
    ASSERT_EQ(ct.count(), 7);
    expect_curve(ct.item(0), {{0, 0}, {3, 0}}, 0, "split");
    expect_curve(ct.item(1), {{3, 0}, {3.4f, 0}, {3.4f, 5}, {3, 5}}, 3, "out");
    expect_curve(ct.item(2), {{3, 5}, {2.6f, 5}, {2.6f, 0}, {3, 0}}, 3, "back");
    // A used run is marked in the x of its second point, whichever end that is.
    EXPECT_EQ(lines[1].x, 99999.0f);
    EXPECT_EQ(lv.count(), 2);
  }
}

TEST(StockLinePasses, MarkedContourTakesOneRunTheOtherIsLeftOver) {
  Contour marked = square(0, 0, 10);
  // This tolerance value is the mark that makes the pass append the run to the contour instead of
  // cutting a notch.
  marked.set_tolerance(-9000.0f);
  Level lv = with_first({marked});
  MachiningOrder order = order_of(2);
  std::vector<Point3> lines{{2, 3, 0}, {8, 3, 0}, {2, 7, 0}, {8, 7, 0}};
  stock_line_passes(lv, order, 4, lines, 4, 1);
  const Contour& ct = lv.item(1);
  // Once around, then curves 1 to 3 again (3 ends within reach of (2, 3)),
  // the connector leaving along curve 0, and the run.
  ASSERT_EQ(ct.count(), 9);
  expect_curve(ct.item(4), {{10, 0}, {10, 10}}, 0, "curve 1 again");
  expect_curve(ct.item(6), {{0, 10}, {0, 0}}, 0, "curve 3 again");
  // Both handles are 4 long, the reach passed in: one from (0, 0) along curve 0, the other ending
  // at (2, 3) in the direction of the run. The tool path therefore turns without a corner at
  // either end.
  expect_curve(ct.item(7), {{0, 0}, {4, 0}, {-2, 3}, {2, 3}}, 0, "connector");
  expect_curve(ct.item(8), {{2, 3}, {8, 3}}, 0, "the run");
  EXPECT_EQ(lines[1].x, 99999.0f);
  EXPECT_EQ(lines[3].x, 8.0f);
  // The leftover starts r beyond its end nearer (8, 3), where the run ended.
  ASSERT_EQ(lv.count(), 3);
  ASSERT_EQ(lv.item(2).count(), 1);
  // (8, 7) is 4 from (8, 3) and (2, 7) is about 7.2, so the run is reversed, and its start moves
  // out by 1 from x = 8 to x = 9.
  expect_curve(lv.item(2).item(0), {{9, 7}, {2, 7}}, 0, "leftover");
  EXPECT_EQ(order.last, 2);
  EXPECT_EQ(order[2], 2);
}

TEST(StockLinePasses, LeftoverRunsChainFromEachEnd) {
  // The level's last contour ends at (0, 0).
  Level lv = tvrtest::level_of({square(0, 0, 10)});
  MachiningOrder order = order_of(1);
  // The array holds pairs, so six entries are three runs. The last pair is already marked as used
  // by its second x and gives no contour.
  std::vector<Point3> lines{{20, 0, 0}, {12, 0, 0}, {22, 5, 0}, {30, 5, 0}, {40, 40, 0}, {99999, 40, 0}};
  stock_line_passes(lv, order, 4, lines, 6, 1);
  ASSERT_EQ(lv.count(), 3);
  expect_curve(lv.item(1).item(0), {{11, 0}, {20, 0}}, 0, "first from its end nearer (0, 0)");
  // The first run ended at (20, 0), and from there (22, 5) is nearer than (30, 5). Each run thus
  // starts from where the previous one stopped, not from the square.
  expect_curve(lv.item(2).item(0), {{21, 5}, {30, 5}}, 0, "second from its end nearer (20, 0)");
  EXPECT_EQ(order.last, 2);
}

TEST(StockLinePasses, AppendedLineLeavesAlongACubic) {
  Contour ct;
  ct.append(segment(0, 0, 10, 0));
  ct.append(tvrtest::cubic(10, 0, 12, 1, 12, 5, 10, 6));
  // Index 0 names the curve whose end, (10, 0), the connector starts from. Its first handle is the
  // second control point of the curve after it, (12, 1); the other lies 2 before the start of the
  // run, at (20, 18).
  append_stock_line(ct, 0, Point3(20, 20, 0), Point3(20, 30, 0), 2);
  ASSERT_EQ(ct.count(), 4);
  expect_curve(ct.item(2), {{10, 0}, {12, 1}, {20, 18}, {20, 20}}, 0, "connector");
  expect_curve(ct.item(3), {{20, 20}, {20, 30}}, 0, "run");
}

TEST(StockCurvePasses, EachRunBecomesAContourWithALeadIn) {
  Level lv = tvrtest::level_of({square(0, 0, 1)});
  MachiningOrder order = order_of(1);
  // The separator closes every run, the last one included.
  const Point3 sep(9999, 9999, 9999);
  std::vector<Point3> runs{{0, 0, 0}, {4, 0, 0}, sep, {7, 7, 0}, sep,
                           {10, 10, 0}, {12, 10, 0}, {12, 12, 0}, sep};
  stock_curve_passes(lv, order, runs, static_cast<int>(runs.size()), 1);
  // The single point has no direction and gives nothing.
  ASSERT_EQ(lv.count(), 3);
  const Contour& two = lv.item(1);
  ASSERT_EQ(two.count(), 2);
  // The lead-in stands first in the contour but ends in the run's last point. It comes from the
  // left of the final direction: for a run towards +x that is 1 above (4, 0).
  expect_curve(two.item(0), {{4, 1}, {4, 0}}, 0, "lead-in");
  expect_curve(two.item(1), {{0, 0}, {4, 0}}, 0, "segment");
  const Contour& three = lv.item(2);
  ASSERT_EQ(three.count(), 3);
  // The last segment runs towards +y, so its left is towards -x and the lead-in starts at (11,
  // 12).
  expect_curve(three.item(0), {{11, 12}, {12, 12}}, 0, "lead-in");
  expect_curve(three.item(1), {{10, 10}, {12, 10}}, 0, "first");
  expect_curve(three.item(2), {{12, 10}, {12, 12}}, 0, "last");
  // The single point takes no place in the order either, so the two contours follow each other
  // without a gap.
  EXPECT_EQ(order.last, 2);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 2);
}

}  // namespace

// Stock outline runs: how stock contours are sorted into isolated points,
// straight runs and curved runs.

#include "zrough/stockruns.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/zroughbuild.h"

namespace {

using tvrtest::segment;

// An open contour of segments through the points in order.
Contour path(const std::vector<PointNode>& pts) {
  Contour ct;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    ct.append(segment(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y()));
  return ct;
}

struct Runs {
  std::vector<Point3> points, lines, curves;
  int np = -1, nl = -1, nc = -1;
};

Runs sort(Level& stock, float radius, float corner) {
  Runs r;
  // Stale entries must not survive.
  r.points.assign(3, Point3(1, 1, 1));
  sort_stock_runs(r.points, r.lines, r.curves, r.np, r.nl, r.nc, stock, radius, corner);
  EXPECT_EQ(r.np, static_cast<int>(r.points.size()));
  EXPECT_EQ(r.nl, static_cast<int>(r.lines.size()));
  EXPECT_EQ(r.nc, static_cast<int>(r.curves.size()));
  return r;
}

void expect_point(const Point3& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
  EXPECT_EQ(p.z, 0.0f);
}

const Point3 kSep(9999.0f, 9999.0f, 9999.0f);

TEST(StockRuns, NextContourTakesUntakenContoursInOrder) {
  Contour ring = tvrtest::square(0, 0, 4);
  Contour cub;
  cub.append(tvrtest::cubic(0, 0, 1, 1, 2, 1, 3, 0));
  cub.append(segment(3, 0, 0, 0));
  Level stock = tvrtest::level_of({ring, cub});
  stock.item(0).set_type(2);  // already taken

  std::vector<float> xs{7}, ys{7};
  int n = -1;
  ASSERT_EQ(next_stock_contour(stock, xs, ys, n), 1);
  // First point and 4th control point of the cubic, then the segment's two.
  EXPECT_EQ(xs, (std::vector<float>{0, 3, 3, 0}));
  EXPECT_EQ(ys, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(stock.item(1).type(), 2);
  EXPECT_EQ(next_stock_contour(stock, xs, ys, n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(xs.empty());
}

TEST(StockRuns, OneSegmentContourIsItsFirstPointWhateverItsLength) {
  for (float len : {0.001f, 1.0f, 500.0f}) {
    SCOPED_TRACE(len);
    Contour c;
    c.append(segment(2, 3, 2 + len, 3));
    Level stock = tvrtest::level_of({c});
    const Runs r = sort(stock, 5, 1);
    ASSERT_EQ(r.np, 1);
    expect_point(r.points[0], 2, 3);
    EXPECT_EQ(r.nl, 0);
    EXPECT_EQ(r.nc, 0);
  }
}

TEST(StockRuns, StraightRunRightToLeftIsFittedBetweenLeastAndGreatestX) {
  Level stock = tvrtest::level_of({path({{10, 5}, {6, 3}, {2, 1}})});
  const Runs r = sort(stock, 1, 0);
  ASSERT_EQ(r.nl, 2);
  expect_point(r.lines[0], 2, 1);
  expect_point(r.lines[1], 10, 5);
  EXPECT_EQ(r.np + r.nc, 0);
}

TEST(StockRuns, SteepZigzagTakesTheFitOfXOnY) {
  // y on x gives the short horizontal (0, 4)-(0.2, 4), 4 away from the ends;
  // x on y gives the vertical x = 0.1, within 0.1 of every point.
  Level stock = tvrtest::level_of({path({{0, 0}, {0.2f, 4}, {0, 8}})});
  const Runs r = sort(stock, 1, 0);
  ASSERT_EQ(r.nl, 2);
  expect_point(r.lines[0], 0.1f, 0);
  expect_point(r.lines[1], 0.1f, 8);
  EXPECT_EQ(r.np, 0);

  // Both deviations above r: a curved run instead, in contour order.
  Level again = tvrtest::level_of({path({{0, 0}, {0.2f, 4}, {0, 8}})});
  const Runs c = sort(again, 1, 0.95f);
  ASSERT_EQ(c.nc, 4);
  expect_point(c.curves[0], 0, 0);
  expect_point(c.curves[1], 0.2f, 4);
  expect_point(c.curves[2], 0, 8);
  EXPECT_EQ(c.curves[3], kSep);
}

TEST(StockRuns, VerticalRunIsFittedExactly) {
  Level stock = tvrtest::level_of({path({{3, 8}, {3, 4}, {3, 0}})});
  const Runs r = sort(stock, 1, 0);
  ASSERT_EQ(r.nl, 2);
  expect_point(r.lines[0], 3, 0);
  expect_point(r.lines[1], 3, 8);
}

TEST(StockRuns, ZeroEffectiveRadiusMakesEveryBentContourACurvedRun) {
  // The square's shared corners appear once; the closing point is kept.
  Level stock = tvrtest::level_of({tvrtest::square(0, 0, 10), path({{0, 1}, {5, 1}, {10, 1}})});
  const Runs r = sort(stock, 2, 2);
  ASSERT_EQ(r.nc, 6);
  const std::vector<std::pair<float, float>> want{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (size_t i = 0; i < want.size(); ++i) expect_point(r.curves[i], want[i].first, want[i].second);
  EXPECT_EQ(r.curves[5], kSep);
  // A contour lying exactly on a line stays a straight run.
  ASSERT_EQ(r.nl, 2);
  expect_point(r.lines[0], 0, 1);
  expect_point(r.lines[1], 10, 1);
}

TEST(StockRuns, ShortStraightRunBecomesItsMidpoint) {
  struct Case {
    float length;
    bool line;
  };
  // r = 2: runs up to r / 2 = 1 long are points.
  for (const Case& c : {Case{1.0f, false}, Case{0.4f, false}, Case{1.02f, true}}) {
    SCOPED_TRACE(c.length);
    Level stock = tvrtest::level_of({path({{4, 2}, {4 + c.length / 2, 2}, {4 + c.length, 2}})});
    const Runs r = sort(stock, 3, 1);
    if (c.line) {
      ASSERT_EQ(r.nl, 2);
      EXPECT_EQ(r.np, 0);
    } else {
      ASSERT_EQ(r.np, 1);
      EXPECT_EQ(r.nl, 0);
      expect_point(r.points[0], 4 + c.length / 2, 2);
    }
  }
}

TEST(StockRuns, ContourWithoutCurvesIsSkippedAndEveryContourIsTaken) {
  Contour one;
  one.append(segment(1, 1, 2, 2));
  Level stock = tvrtest::level_of({Contour{}, one, tvrtest::square(0, 0, 10)});
  const Runs r = sort(stock, 1, 0);
  ASSERT_EQ(r.np, 1);
  expect_point(r.points[0], 1, 1);
  EXPECT_EQ(r.nc, 6);
  for (int i = 0; i < stock.count(); ++i) EXPECT_EQ(stock.item(i).type(), 2) << i;
}

TEST(StockRuns, CurvedRunThinnedToOnePointIsAnIsolatedPoint) {
  Level stock =
      tvrtest::level_of({path({{0, 0}, {0.005f, 0.006f}, {0.009f, 0}}), tvrtest::square(0, 0, 1)});
  const Runs r = sort(stock, 1, 1);
  ASSERT_EQ(r.np, 1);
  expect_point(r.points[0], 0, 0);
  // Only the square's run is in the curved array.
  EXPECT_EQ(r.nc, 6);
  EXPECT_EQ(r.curves.back(), kSep);
}

}  // namespace

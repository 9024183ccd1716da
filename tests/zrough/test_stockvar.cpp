// Stock pass variants: building blocks, point lists, alternative drivers and
// the diagnostic files of the current directory.

#include "zrough/stockvar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/support/contourcheck.h"
#include "tests/support/zroughbuild.h"

namespace {

using namespace stockvar;
using tvrtest::expect_curve;
using tvrtest::segment;
using tvrtest::square;
using XY = std::vector<std::pair<float, float>>;

// Joins each point to the next, so n points give n - 1 segments, and the contour is closed only if
// the list repeats its first point at the end. The test i + 1 < size, rather than i < size - 1,
// keeps an empty list from wrapping the unsigned size; no points or a single one give an empty
// contour.
Contour path(const XY& pts) {
  Contour ct;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    ct.append(segment(pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second));
  return ct;
}

// last is the position of the final entry, not the number of entries: {0, 1, 2} gives last = 2,
// and an empty list gives -1.
MachiningOrder order_of(std::initializer_list<int> entries) {
  MachiningOrder o;
  int i = 0;
  for (int e : entries) o[i++] = e;
  o.last = i - 1;
  return o;
}

// Runs each test in a scratch directory: the diagnostic files are written
// in the current directory.
class StockVarFiles : public ::testing::Test {
 protected:
  // The old directory is stored before anything can fail. TearDown runs even after a fatal failure
  // here, and it needs a valid path to go back to.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    ASSERT_FALSE(dir_.path().empty());
    std::filesystem::current_path(dir_.path());
  }
  // The members are destroyed only after TearDown, so the process has already left the scratch
  // directory when dir_ goes.
  void TearDown() override { std::filesystem::current_path(old_); }
  std::string file(const char* name) const { return tvrtest::read_file(dir_.file(name)); }

  tvrtest::TempDir dir_{"stockvar"};
  std::filesystem::path old_;
};

// One separator line of the diagnostic files: three fields of ten characters, one of six, and CR
// LF, 38 bytes in all. It closes the records of a curve or of a walked stretch.
const char kSep[] = " 99999.000 99999.000 99999.000  9999\r\n";

// ---------------------------------------------------------------------------

TEST(StockVarBlocks, CurveAngle) {
  struct Case {
    float ux, uy, vx, vy, deg;
  };
  // Degrees are taken with pi as 3.14: a right angle is 90.0457.
  for (const Case& c : {Case{1, 0, 0, 1, 90.0457f}, Case{1, 0, 1, 1, 45.0228f},
                        Case{2, 0, -5, 0, 0.0f}, Case{0, 3, 0, 7, 0.0f},
                        Case{0, 0, 1, 0, 90.0457f}}) {
    // Lines are compared, not directions: (2, 0) against (-5, 0) gives 0, not 180. A zero vector
    // has a zero dot product and so counts as a right angle. The tolerance of 0.002 is narrow
    // enough to tell 90.0457 from a true 90.
    EXPECT_NEAR(curve_angle(c.ux, c.uy, c.vx, c.vy), c.deg, 2e-3)
        << c.ux << "," << c.uy << " / " << c.vx << "," << c.vy;
  }
  // Rounding that takes the dot product above 1 does not give NaN.
  EXPECT_FALSE(std::isnan(curve_angle(1e-3f, 1.0f, 1e-3f, 1.0f)));
}

TEST(StockVarBlocks, NextChainStartPassesOverMarkedEntries) {
  Level lv = tvrtest::level_of({square(0, 0, 1), square(2, 0, 1), square(4, 0, 1), square(6, 0, 1)});
  // A tolerance of -9999 marks the contour that ends a chain. The search below looks for the entry
  // that follows such a contour.
  lv.item(1).set_tolerance(-9999.0f);
  lv.item(3).set_tolerance(-9999.0f);
  // Entry 1 is passed over (taken as a contour index it would wrap onto 3).
  const MachiningOrder order = order_of({0, 99999, 2, 1, 0});
  int pos = 0;
  // From position 0, contours 0 and 2 carry no mark and contour 1, at position 3, does. The result
  // is 1 and pos moves to 4, the entry after it.
  EXPECT_EQ(next_chain_start(lv, order, pos), 1);
  EXPECT_EQ(pos, 4);
  // No marked contour is left from position 4 on: the result is 0 and pos stays where it was.
  EXPECT_EQ(next_chain_start(lv, order, pos), 0);
  EXPECT_EQ(pos, 4);
  const MachiningOrder plain = order_of({3, 0, 1});
  pos = 0;
  EXPECT_EQ(next_chain_start(lv, plain, pos), 1);
  EXPECT_EQ(pos, 1);
  // The mark is now on the last entry, so the search succeeds with pos = 3, one past order.last. A
  // caller has to check pos before it reads the order there.
  EXPECT_EQ(next_chain_start(lv, plain, pos), 1);
  EXPECT_EQ(pos, 3);
}

TEST(StockVarBlocks, ChordAndEndSearches) {
  const Curve cv = segment(0, 0, 10, 0);
  const std::vector<Point3> pts{{5, 1.9f, 0}, {5, 2.1f, 0}, {-0.5f, 0.1f, 0}, {10, 1, 0},
                                {99999, 1, 0}, {9.5f, -1, 0}};
  std::vector<int> list;
  // The list takes indices of points closer than 2 whose foot falls strictly inside the chord.
  // (10, 1) is only 1 away, but its foot is the chord's end, and (-0.5, 0.1) lies before the
  // start. (5, 2.1) is just too far.
  EXPECT_EQ(points_near_chord(cv, 2, pts, 6, list), 2);
  EXPECT_EQ(list, (std::vector<int>{0, 5}));
  // Here the distance is to the nearer end: about 0.51, 1 and 1.12 for the three points found. The
  // list is refilled, so the indices of the chord search do not remain in it.
  EXPECT_EQ(points_near_ends(cv, 1.5f, pts, 6, list), 3);
  EXPECT_EQ(list, (std::vector<int>{2, 3, 5}));
  // Only the first count entries are looked at.
  EXPECT_EQ(points_near_ends(cv, 1.5f, pts, 3, list), 1);

  Contour ct = square(0, 0, 10);
  ct.item(0).set_status(3);  // any status takes part
  float fx = 0, fy = 0;
  EXPECT_EQ(nearest_curve_coarse(ct, 4, 1, fx, fy), 0);
  EXPECT_NEAR(fx, 4, 1e-5);
  EXPECT_NEAR(fy, 0, 1e-5);
  // With no curve near enough the result is -1, which must not be used as an index.
  EXPECT_EQ(nearest_curve_coarse(ct, 30000, 1, fx, fy), -1);
}

TEST(StockVarBlocks, InsertedDetours) {
  {
    Contour ct = square(0, 0, 10);
    // With u the incoming and v the outgoing direction at joint P, the first cubic runs P, P +
    // 10u, P + 10u - 5v, P + 5u - 5v, and the second returns through P - 5v and P - 10v. The
    // detour leaves along u, comes back along v and closes on P, so the neighbouring curves stay
    // as they are.
    fillet_corner(ct, 0);  // joint (10, 0): in along +x, out along +y
    ASSERT_EQ(ct.count(), 6);
    expect_curve(ct.item(1), {{10, 0}, {20, 0}, {20, -5}, {15, -5}}, 3, "fillet out");
    expect_curve(ct.item(2), {{15, -5}, {10, -5}, {10, -10}, {10, 0}}, 3, "fillet back");
    expect_curve(ct.item(3), {{10, 0}, {10, 10}}, 0, "next curve");
  }
  {
    Contour ct = square(0, 0, 10);
    // Here u = (0, -1) and v = (1, 0) at (0, 0), so the far point is (-5, -5). The pair goes in
    // after curve 3, at the end of the contour, not before curve 0.
    fillet_corner(ct, 3);  // the last curve's joint is with the first
    ASSERT_EQ(ct.count(), 6);
    expect_curve(ct.item(4), {{0, 0}, {0, -10}, {-5, -10}, {-5, -5}}, 3, "fillet at the start");
  }
  {
    Contour ct = square(0, 0, 10);
    // The spike starts from the end of curve 1, (10, 10), and goes straight to the point and back.
    // Status 3 tells inserted curves from the contour's own, which have 0.
    spike_to_point(ct, 1, Point3(5, 5, 0));
    ASSERT_EQ(ct.count(), 6);
    expect_curve(ct.item(2), {{10, 10}, {5, 5}}, 3, "spike out");
    expect_curve(ct.item(3), {{5, 5}, {10, 10}}, 3, "spike back");
  }
  {
    Contour ct = square(0, 0, 10);
    // The way out runs 0.5 on the side away from n, at x = 10.5, and the way back 0.5 on the side
    // of n, at x = 9.5. The two cubics thus enclose the straight line from the joint to the point.
    point_loop(ct, 0, Point3(10, 4, 0), 0.5f);  // u = (0, 1), n = (-1, 0)
    ASSERT_EQ(ct.count(), 6);
    expect_curve(ct.item(1), {{10, 0}, {10.5f, 0}, {10.5f, 4}, {10, 4}}, 3, "loop out");
    expect_curve(ct.item(2), {{10, 4}, {9.5f, 4}, {9.5f, 0}, {10, 0}}, 3, "loop back");
  }
  {
    Contour ct = square(0, 0, 10);
    // The way out leaves along d, with its first handle at (10, 0) + d = (11, 0), and arrives
    // along u, with its second at (13, 4) - u = (12.4, 3.2). The way back is a straight segment.
    point_detour(ct, 0, Point3(13, 4, 0), 1);  // d = (1, 0), u = (0.6, 0.8)
    ASSERT_EQ(ct.count(), 6);
    expect_curve(ct.item(1), {{10, 0}, {11, 0}, {12.4f, 3.2f}, {13, 4}}, 3, "detour out");
    expect_curve(ct.item(2), {{13, 4}, {10, 0}}, 3, "detour back");
  }
}

TEST(StockVarBlocks, Trims) {
  const Contour steps = path({{0, 0}, {10, 0}, {10, 1}, {11, 1}, {20, 1}, {0, 0}});
  {
    Contour ct = steps;
    // Curves 1 and 2, each of length 1, are removed. The curve after them keeps its own start (11,
    // 1) and is not drawn back to (10, 0), so a trim can leave a gap in the contour.
    EXPECT_EQ(trim_by_angle(ct, 1, 1), 2);  // the two short turns go; the straight on stays
    ASSERT_EQ(ct.count(), 3);
    expect_curve(ct.item(1), {{11, 1}, {20, 1}}, 0, "after the trim");
  }
  {
    Contour ct = steps;
    EXPECT_EQ(trim_by_angle(ct, 1, 0.4f), 0);  // too long for the length
    EXPECT_EQ(ct.count(), 5);
  }
  {
    Contour ct = steps;
    ct.set_tolerance(-9000.0f);
    // The result only says that something was trimmed: it is 1 although the count falls from 5 to
    // 3, whereas trim_by_angle gave 2 for two curves. The tolerance can hold a chain mark, so it
    // has to survive the removal.
    EXPECT_EQ(trim_at_point(ct, 1, Point3(10.5f, 0.5f, 0), 1), 1);
    ASSERT_EQ(ct.count(), 3);
    EXPECT_EQ(ct.tolerance(), -9000.0f);
    EXPECT_EQ(trim_at_point(ct, 0, Point3(50, 50, 0), 1), 0);
    EXPECT_EQ(ct.count(), 3);
  }
}

TEST_F(StockVarFiles, WalksSplitTheCurveReachedAndRecordTheStretch) {
  Contour ct = square(0, 0, 10);
  Point3 at;
  // The walk starts at the foot (4, 0), uses 6 of the 8 up to the corner and the other 2 on curve
  // 1, which is split at (10, 2). The index returned is that of the piece before the split; later
  // curves move up by one.
  EXPECT_EQ(walk_forward(ct, 0, Point3(4, 0.5f, 0), 8, at), 1);
  EXPECT_NEAR(at.x, 10, 1e-4);
  EXPECT_NEAR(at.y, 2, 1e-4);
  ASSERT_EQ(ct.count(), 5);
  expect_curve(ct.item(1), {{10, 0}, {10, 2}}, 0, "forward split");
  expect_curve(ct.item(2), {{10, 2}, {10, 10}}, 0, "forward rest");

  // Going back, 4 of the 6 reach (0, 0), and the walk wraps from curve 0 to the last one, index 4
  // since the first split. The remaining 2 end at (0, 2). The pieces keep the contour's direction,
  // not the walk's.
  EXPECT_EQ(walk_backward(ct, 0, Point3(4, 0, 0), 6, at), 4);
  EXPECT_NEAR(at.x, 0, 1e-4);
  EXPECT_NEAR(at.y, 2, 1e-4);
  ASSERT_EQ(ct.count(), 6);
  expect_curve(ct.item(4), {{0, 10}, {0, 2}}, 0, "backward split");
  expect_curve(ct.item(5), {{0, 2}, {0, 0}}, 0, "backward rest");

  // Each walk adds its foot, the corner it passed, its end and a separator, in walking order. The
  // first record has y = 0.000, not 0.5: the foot is recorded, not the point given.
  EXPECT_EQ(file("pt.res"),
            std::string("     4.000     0.000     0.000 -1003\r\n"
                        "    10.000     0.000     0.000 -1003\r\n"
                        "    10.000     2.000     0.000 -1003\r\n") +
                kSep +
                "     4.000     0.000     0.000 -1003\r\n"
                "     0.000     0.000     0.000 -1003\r\n"
                "     0.000     2.000     0.000 -1003\r\n" +
                kSep);
}

TEST_F(StockVarFiles, ReshapeReplacesTheStretchAroundThePoint) {
  Contour ct = square(0, 0, 10);
  // The foot of (5, 3) is (5, 0), and 2 to either side of it give (3, 0) and (7, 0). The stretch
  // between them is replaced by two segments through the point, so curve 0 becomes four curves and
  // the count goes from 4 to 7.
  reshape_at_point(ct, 0, Point3(5, 3, 0), 2);
  ASSERT_EQ(ct.count(), 7);
  expect_curve(ct.item(0), {{0, 0}, {3, 0}}, 0, "before");
  expect_curve(ct.item(1), {{3, 0}, {5, 3}}, 3, "to the point");
  expect_curve(ct.item(2), {{5, 3}, {7, 0}}, 3, "from the point");
  expect_curve(ct.item(3), {{7, 0}, {10, 0}}, 0, "after");
  expect_curve(ct.item(6), {{0, 10}, {0, 0}}, 0, "last");
}

// ---------------------------------------------------------------------------

TEST(StockVarLists, SortPointsByX) {
  std::vector<float> xs{3, -1, 10000, 3, 0, 7};
  std::vector<float> ys{1, 2, 3, 4, 5, 6};
  // Each y moves with its x, and equal x values keep their order: the two points at x = 3 still
  // have y = 1 before y = 4.
  sort_points_by_x(xs, ys, 5);  // the last entry is not in the list
  EXPECT_EQ(xs, (std::vector<float>{-1, 0, 3, 3, 10000, 7}));
  EXPECT_EQ(ys, (std::vector<float>{2, 5, 1, 4, 3, 6}));
}

TEST(StockVarLists, ConsumePointsNearLines) {
  // Only the first point is taken. The second is 3.1 away, (-1, 0) falls before the run, the foot
  // of (10, 1) is the run's very end, and (99999, 0) is consumed already. (5, 21) is 1 from the
  // second run, but that run takes nothing.
  std::vector<Point3> pts{{5, 2.9f, 0}, {5, 3.1f, 0}, {-1, 0, 0}, {10, 1, 0}, {99999, 0, 0}, {5, 21, 0}};
  // The second run is consumed and takes nothing.
  const std::vector<Point3> lines{{0, 0, 0}, {10, 0, 0}, {0, 20, 0}, {99999, 20, 0}};
  consume_points_near_lines(pts, 6, lines, 4, 0.5f);  // below 2 (0.5 + 1) = 3
  std::vector<float> xs;
  for (const Point3& p : pts) xs.push_back(p.x);
  EXPECT_EQ(xs, (std::vector<float>{99999, 5, -1, 10, 99999, 5}));
  // Consuming a point overwrites x alone; y stays readable.
  EXPECT_EQ(pts[0].y, 2.9f);
}

TEST(StockVarLists, SplitByBisector) {
  Level lv = tvrtest::level_of({square(0, 0, 1)});
  const std::vector<Point3> pts{{1, 1, 0}, {2, 2, 0}, {8, 1, 0}, {3, 3, 0}, {9, 9, 0}, {7, 7, 0}, {5, 4, 0}};
  // The bisector is x = 5. The points of each side are paired in list order, each pair making one
  // separate segment, and the two contours are added after the one already in the level.
  split_by_bisector(pts, 7, Point3(0, 0, 0), Point3(10, 0, 0), lv);
  ASSERT_EQ(lv.count(), 3);
  ASSERT_EQ(lv.item(1).count(), 1);  // (1, 1) (2, 2); (3, 3) has no partner
  expect_curve(lv.item(1).item(0), {{1, 1}, {2, 2}}, 0, "side of a");
  ASSERT_EQ(lv.item(2).count(), 2);  // a point on the bisector goes with b
  expect_curve(lv.item(2).item(0), {{8, 1}, {9, 9}}, 0, "side of b");
  expect_curve(lv.item(2).item(1), {{7, 7}, {5, 4}}, 0, "side of b, second");
}

TEST(StockVarLists, CrossingMidpointsAndNearList) {
  const std::vector<Point3> pts{{8, 4, 0}, {2, 6, 0}, {1, 0.5f, 0}};
  std::vector<float> xs, ys;
  // A midpoint lies halfway between a point and its foot on the line, so (8, 4) gives (8, 2). The
  // third point is only 0.5 from the line and gives none. The crossing at (5, 5) is taken as it
  // is, without halving, and the result comes out sorted by x.
  EXPECT_EQ(crossing_midpoints(pts, 3, Point3(0, 0, 0), Point3(10, 0, 0), 1, xs, ys), 3);
  // Midpoints (8, 2) and (2, 3); the list crosses x = 5 at (5, 5).
  EXPECT_EQ(xs, (std::vector<float>{2, 5, 8}));
  EXPECT_EQ(ys, (std::vector<float>{3, 5, 2}));

  // (2, 7.9) is 1.9 from the listed (2, 6) and counts as near; (2, 8.1), at 2.1, does not.
  EXPECT_EQ(point_near_list(pts, 3, Point3(2, 7.9f, 0)), 1);
  EXPECT_EQ(point_near_list(pts, 3, Point3(2, 8.1f, 0)), 0);
  EXPECT_EQ(point_near_list(pts, 2, Point3(1, 0, 0)), 0);
  // With two points given, one near the list is enough: (50, 50) is far away, but (9, 5) is about
  // 1.41 from (8, 4).
  EXPECT_EQ(point_near_list(pts, 3, Point3(50, 50, 0), Point3(9, 5, 0)), 1);
}

// ---------------------------------------------------------------------------

TEST(StockVarDrivers, FilletedPassFilletsASharpCubicNearAPoint) {
  Contour ct;
  // The cubic starts along +x and ends along +y. That quarter turn is the angle printed below,
  // 90.046 with the rounded pi.
  ct.append(tvrtest::cubic(0, 0, 5, 0, 10, 5, 10, 10));
  ct.append(segment(10, 10, 0, 0));
  Level lv = tvrtest::level_of({ct});
  MachiningOrder order = order_of({0});
  std::vector<Point3> pts{{30, 30, 0}, {10, 11.5f, 0}};
  testing::internal::CaptureStdout();
  // (10, 11.5) is 1.5 from the cubic's end, so two fillet curves go in after curve 0 and the point
  // is consumed. (30, 30) is too far away and keeps its x.
  stock_point_passes_filleted(lv, order, 1, pts, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " angle :     90.046\n ");
  EXPECT_EQ(pts[1].x, 99999.0f);
  EXPECT_EQ(pts[0].x, 30.0f);
  ASSERT_EQ(lv.item(0).count(), 4);
  EXPECT_EQ(lv.item(0).item(1).status(), 3);
  EXPECT_EQ(lv.item(0).item(2).status(), 3);
}

TEST_F(StockVarFiles, SpikedPassSpikesNearPointsAndMovesToTheNextChain) {
  Contour first = square(0, 0, 10);
  first.set_tolerance(-9999.0f);
  Level lv = tvrtest::level_of({square(500, 500, 1), first, square(20, 0, 10)});
  MachiningOrder order = order_of({0, 1, 2});
  // (5, 0.5) spikes the first square; (5, 4) would give it a second detour
  // but the walk has moved on; (25, 4) gets a detour of the second square.
  std::vector<Point3> pts{{5, 0.5f, 0}, {5, 4, 0}, {25, 4, 0}};
  // The spike comes back from (5, 0.5) on straight lines from the joint (10, 0). The detour of the
  // last square starts at its joint (30, 0), with the curved way out at index 1 and the straight
  // way back at index 2.
  stock_point_passes_spiked(lv, order, 5, pts, 3, 1);
  ASSERT_EQ(lv.item(1).count(), 6);
  expect_curve(lv.item(1).item(1), {{10, 0}, {5, 0.5f}}, 3, "spike");
  EXPECT_EQ(pts[1].x, 5.0f);
  ASSERT_EQ(lv.item(2).count(), 6);
  expect_curve(lv.item(2).item(2), {{25, 4}, {30, 0}}, 3, "detour back");
  EXPECT_EQ(pts[2].x, 99999.0f);
}

TEST(StockVarDrivers, LinePassesLoopToTheFarEndOrAppendTheRun) {
  {
    Level lv = tvrtest::level_of({square(500, 500, 1), square(0, 0, 10)});
    MachiningOrder order = order_of({0, 1});
    std::vector<Point3> lines{{3, 6, 0}, {3, 1, 0}};
    // The near end (3, 1) has its foot at (3, 0), where curve 0 is split; the loop then reaches on
    // to the far end (3, 6). One split and two loop curves take the count from 4 to 7. The run is
    // marked as used in the x of its second end, where consume_points_near_lines looks too.
    stock_line_passes_angled(lv, order, 2, lines, 2, 1);
    const Contour& ct = lv.item(1);
    ASSERT_EQ(ct.count(), 7);
    expect_curve(ct.item(0), {{0, 0}, {3, 0}}, 0, "split at the near end's foot");
    expect_curve(ct.item(1), {{3, 0}, {3.4f, 0}, {3.4f, 6}, {3, 6}}, 3, "loop out");
    EXPECT_EQ(lines[1].x, 99999.0f);
  }
  {
    Contour marked = square(0, 0, 10);
    marked.set_tolerance(9000.0f);
    Level lv = tvrtest::level_of({square(500, 500, 1), marked});
    MachiningOrder order = order_of({0, 1});
    std::vector<Point3> lines{{2, 3, 0}, {8, 3, 0}};
    stock_line_passes_chained(lv, order, 4, lines, 2, 1);
    const Contour& ct = lv.item(1);
    ASSERT_EQ(ct.count(), 7);
    // The connector leaves (0, 0) along +x and reaches (2, 3) along +x, the direction of the run,
    // with both handles 4 long. The contour then ends at (8, 3) instead of closing on its start.
    expect_curve(ct.item(5), {{0, 0}, {4, 0}, {-2, 3}, {2, 3}}, 0, "connector");
    expect_curve(ct.item(6), {{2, 3}, {8, 3}}, 0, "run");
  }
}

// ---------------------------------------------------------------------------

TEST_F(StockVarFiles, ContourFileGolden) {
  // After the header, each curve writes its two ends and a separator, so the shared corner (10, 0)
  // appears twice.
  write_contour_file(path({{0, 0}, {10, 0}, {10, -2.5f}}));
  EXPECT_EQ(file("cont.res"), std::string("    10.000         0         0     0\r\n"
                                          "     0.000     0.000     0.000 -1003\r\n"
                                          "    10.000     0.000     0.000 -1003\r\n") +
                                  kSep +
                                  "    10.000     0.000     0.000 -1003\r\n"
                                  "    10.000    -2.500     0.000 -1003\r\n" +
                                  kSep);
  // The file is replaced, not appended to.
  write_contour_file(Contour{});
  // Even an empty contour leaves the header line.
  EXPECT_EQ(file("cont.res"), "    10.000         0         0     0\r\n");
}

TEST_F(StockVarFiles, PointFileAppends) {
  // Unlike cont.res, this file has no header, and the second call adds its records after those of
  // the first.
  write_point_file(segment(1, 2, 3.25f, 4), 0.1f);
  write_point_file(segment(-5, 0, 0, 0), 0.1f);
  EXPECT_EQ(file("pt.res"), std::string("     1.000     2.000     0.000 -1003\r\n"
                                        "     3.250     4.000     0.000 -1003\r\n") +
                                kSep +
                                "    -5.000     0.000     0.000 -1003\r\n"
                                "     0.000     0.000     0.000 -1003\r\n" +
                                kSep);
}

TEST_F(StockVarFiles, ParallelFiles) {
  Level lv = tvrtest::level_of({path({{0, 0}, {10, 0}}), path({{0, 0}, {0, 4}})}, 5.0f);
  const MachiningOrder order = order_of({1, 0});
  testing::internal::CaptureStdout();
  // The order lists contour 1 first. It runs along +y, so its right side is +x and the parallel
  // lies at x = 10; contour 0 runs along +x and its parallel lies at y = -10. No separators are
  // written here.
  write_parallels(lv, order, 2.5f, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n STOCKAGE DES PARALLELES DANS LE FICHIER o4.res : \n");
  // Each curve 10 to the right of its direction, at the level's Z.
  const std::string records =
      "    10.000     0.000     5.000 -1003\r\n"
      "    10.000     4.000     5.000 -1003\r\n"
      "     0.000   -10.000     5.000 -1003\r\n"
      "    10.000   -10.000     5.000 -1003\r\n";
  EXPECT_EQ(file("o4.res"), "     2.500         0         0     0\r\n" + records);

  testing::internal::CaptureStdout();
  // Variants 0 and 2 print nothing, write no header and share o2.res. The second call adds to the
  // file, hence the records twice.
  write_parallels(lv, order, 2.5f, 0);
  write_parallels(lv, order, 2.5f, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(file("o2.res"), records + records);
}

TEST_F(StockVarFiles, C80ReadsBackCurveRecords) {
  // The lists start with one element each, to show that a missing file empties them rather than
  // leaving old points.
  std::vector<float> xs{1}, ys{1};
  EXPECT_EQ(read_c80(xs, ys), 0);  // no file
  EXPECT_TRUE(xs.empty());
  {
    auto f = open_stream("c80.res", "w+");
    // The format ends in a plain newline, but the bytes checked below have CR LF: the stream adds
    // the carriage return.
    stream_printf(f.get(), "%10.3f%10d%10d%6d\n", 1.5, 0, 0, 0);
    write_curve_records(f.get(), segment(1, 2, 3, 4));
    write_curve_records(f.get(), tvrtest::cubic(0, 0, 0, 3, 10, 3, 10, 0));
    nbclose(f.get());
  }
  const std::string bytes = file("c80.res");
  EXPECT_EQ(bytes.substr(0, 38 * 4), std::string("     1.500         0         0     0\r\n"
                                                 "     1.000     2.000     0.000 -1003\r\n"
                                                 "     3.000     4.000     0.000 -1003\r\n") +
                                         kSep);
  const int n = read_c80(xs, ys);
  // The segment gives two points and the cubic at least two more. How many depends on how finely
  // it is flattened, so only its ends are compared. The header is not read as a point, since xs[0]
  // is 1 and not 1.5.
  ASSERT_GE(n, 4);
  ASSERT_EQ(static_cast<int>(xs.size()), n);
  EXPECT_EQ(xs[0], 1.0f);
  EXPECT_EQ(ys[1], 4.0f);
  EXPECT_EQ(xs[2], 0.0f);
  EXPECT_EQ(xs.back(), 10.0f);
  EXPECT_EQ(ys.back(), 0.0f);
  // Separators are not points.
  for (float x : xs) EXPECT_LT(x, 90000.0f);
}

}  // namespace

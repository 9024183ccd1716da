// Distances to contours, the island table and its marks, level rebuilds and
// moves, and the fitting of lead-in curves onto contours.

#include "zrough/contdist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/zroughbuild.h"
#include "zrough/settings.h"

namespace {

using tvrtest::cubic;
using tvrtest::level_of;
using tvrtest::segment;
using tvrtest::square;

class ContDist : public testing::Test {
 protected:
  void SetUp() override { reset_engine_settings(); }
  void TearDown() override { reset_engine_settings(); }
};

TEST_F(ContDist, PointOnAStraightCurve) {
  const Contour sq = square(0, 0, 10);
  EXPECT_FLOAT_EQ(contour_distance(sq, 4, 0), 0.0f);
  EXPECT_FLOAT_EQ(contour_distance_fine(sq, 4, 0), 0.0f);
  float x = 4, y = 0;
  int flag = 1;
  EXPECT_FLOAT_EQ(curve_distance(sq.item(0), x, y, flag), 0.0f);
  EXPECT_EQ(flag, 0);
  EXPECT_FLOAT_EQ(x, 4.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST_F(ContDist, DistancesAndNearestPoints) {
  // Square 0..10 with one cubic bulging outwards on the right side.
  Contour ct;
  ct.append(segment(0, 0, 10, 0));
  ct.append(cubic(10, 0, 14, 3, 14, 7, 10, 10));
  ct.append(segment(10, 10, 0, 10));
  ct.append(segment(0, 10, 0, 0));
  // The cubic's farthest point at t = 0.5 is x = 10 + 0.75 * 4 = 13.
  EXPECT_NEAR(contour_distance(ct, 15, 5), 2.0f, 1e-3);
  // The fine distance refines the cubic (the point projects inside its chord).
  EXPECT_NEAR(contour_distance_fine(ct, 15, 5), 2.0f, 1e-3);
  float nx = 0, ny = 0;
  EXPECT_EQ(nearest_curve(ct, 15, 5, nx, ny), 1);
  EXPECT_NEAR(nx, 13.0f, 1e-3);
  EXPECT_NEAR(ny, 5.0f, 1e-3);
  // nearest_segment passes over the cubic: the nearest straight curve is
  // the top or bottom one, reached at their corner with the cubic.
  engine_settings().item7 = 1;
  EXPECT_EQ(nearest_segment(ct, 15, 5, nx, ny), 0);
  EXPECT_FLOAT_EQ(nx, 10.0f);
  EXPECT_FLOAT_EQ(ny, 0.0f);
  // A chord shorter than item 7 counts 100 more.
  engine_settings().item7 = 20;
  EXPECT_EQ(nearest_segment(ct, 15, 5, nx, ny), 0);
  // No curve: -1, outputs untouched; distances stay at their start values.
  const Contour empty;
  nx = 7;
  EXPECT_EQ(nearest_curve(empty, 1, 1, nx, ny), -1);
  EXPECT_EQ(nx, 7.0f);
  EXPECT_EQ(contour_distance(empty, 1, 1), 9999.0f);
}

TEST_F(ContDist, BoxIsStrict) {
  ContourBox box;
  contour_box(square(0, 0, 10), box);
  EXPECT_EQ(box.xmin, 0.0f);
  EXPECT_EQ(box.xmax, 10.0f);
  EXPECT_EQ(inside_box(5, 5, box), 1);
  EXPECT_EQ(inside_box(0, 5, box), 0);
  EXPECT_EQ(inside_box(5, 10, box), 0);
}

TEST_F(ContDist, NestedSquaresFormChainsByTheStep) {
  struct Case {
    float d;
    std::vector<float> tolerances;  // after the build
  };
  const Case cases[] = {
      {5.0f, {-0.1f, -0.1f, -9999.0f}},      // one chain: outer, middle, inner
      {3.0f, {-9999.0f, -9999.0f, -9999.0f}},  // three chains of one ring each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Level lv = level_of({square(0, 0, 30), square(5, 5, 20), square(10, 10, 10)});
    int count = -1;
    std::vector<int> table;
    build_island_table(lv, count, table, c.d);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(table, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(lv.item(i).tolerance(), c.tolerances[i]) << i;
  }
}

TEST_F(ContDist, RingFoundFurtherOnAndStartOutsideTheBox) {
  // Contour 1 lies 5 from contour 0 but starts outside its box (its first
  // point is on the far side); contour 2 is a true ring of contour 0.
  Contour outside;
  outside.append(segment(35, 10, 35, 20));
  outside.append(segment(35, 20, 35, 10));
  Level lv = level_of({square(0, 0, 30), outside, square(5, 5, 20)});
  int count = 0;
  std::vector<int> table;
  build_island_table(lv, count, table, 5.0f);
  EXPECT_EQ(table, (std::vector<int>{0, 2, 1}));
  EXPECT_FLOAT_EQ(lv.item(0).tolerance(), -0.1f);
  EXPECT_FLOAT_EQ(lv.item(2).tolerance(), -9999.0f);
  EXPECT_FLOAT_EQ(lv.item(1).tolerance(), -9999.0f);
}

TEST_F(ContDist, ToleranceZeroIsPlacedOnce) {
  Contour a = square(0, 0, 10), b = square(50, 0, 10);
  a.set_tolerance(0.0f);
  b.set_tolerance(0.0f);
  Level lv = level_of({a, b});
  int count = 0;
  std::vector<int> table;
  build_island_table(lv, count, table, 5.0f);
  EXPECT_EQ(table, (std::vector<int>{0, 1}));
  EXPECT_EQ(lv.item(0).tolerance(), -9999.0f);
  EXPECT_EQ(lv.item(1).tolerance(), -9999.0f);
}

TEST_F(ContDist, PairsComeFirstAndAPairWithoutPartnerAddsNothing) {
  Contour p0 = square(0, 0, 10), p1 = square(100, 0, 10), q = square(12, 0, 10);
  p0.set_status(-1);
  p1.set_status(-2);
  // Partner search for 0 and 1 among positions 2 .. 3: only 2 exists; it
  // goes to 0 (the first asked), and 1 is left without partner.
  Level lv = level_of({p0, p1, q});
  int count = 0;
  std::vector<int> table;
  build_island_table(lv, count, table, 5.0f);
  EXPECT_EQ(table, (std::vector<int>{0, 2, 1}));
  for (int i = 0; i < 3; ++i) EXPECT_LT(lv.item(i).tolerance(), 0.0f) << i;

  // Geometry type 3 takes no leading pairs: a leading pair contour is
  // paired with the next one.
  Level g3 = level_of({p0, p1, q});
  g3.set_geometry_type(3);
  build_island_table(g3, count, table, 5.0f);
  EXPECT_EQ(table, (std::vector<int>{0, 1, 2}));
}

TEST_F(ContDist, ReorderKeepsListedContoursAndLevelFields) {
  Level lv = level_of({square(0, 0, 1), square(0, 0, 2), square(0, 0, 3)}, 4.0f);
  lv.set_geometry_type(2);
  lv.set_drill_point(7, 8);
  reorder_level(lv, 3, {2, -1, 0});
  ASSERT_EQ(lv.count(), 2);
  EXPECT_EQ(lv.item(0).item(0).item(1).x(), 3.0f);
  EXPECT_EQ(lv.item(1).item(0).item(1).x(), 1.0f);
  EXPECT_EQ(lv.z(), 4.0f);
  EXPECT_EQ(lv.geometry_type(), 2);
  float x, y;
  lv.drill_point(x, y);
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 8.0f);
}

TEST_F(ContDist, MoveContoursEmptiesTheSource) {
  Level src = level_of({square(0, 0, 1), square(5, 0, 1)}, 3.0f);
  src.set_geometry_type(3);
  src.set_drill_point(1, 2);
  Level dst = level_of({square(9, 9, 9)}, 8.0f);
  move_contours(src, dst);
  EXPECT_EQ(src.count(), 0);
  EXPECT_EQ(src.z(), 0.0f);
  EXPECT_EQ(src.geometry_type(), 1);
  ASSERT_EQ(dst.count(), 2);
  EXPECT_EQ(dst.z(), 3.0f);
  EXPECT_EQ(dst.geometry_type(), 3);
  EXPECT_EQ(dst.item(1).item(0).item(0).x(), 5.0f);
}

TEST_F(ContDist, SnapLeadIn) {
  const Contour sq = square(0, 0, 10);
  // Beyond 2 x d: nothing changes.
  Curve far = cubic(5, -12, 6, -10, 7, -5, 5, 0);
  const Curve before = far;
  EXPECT_EQ(snap_lead_in(far, sq, 5.0f), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(far.item(i).x(), before.item(i).x());
    EXPECT_EQ(far.item(i).y(), before.item(i).y());
  }
  // 3 below the bottom side: the start moves onto it, point 1 goes |P2 P3|
  // from there towards point 2.
  Curve near = cubic(4, -3, 4, -2, 4, 4, 4, 8);
  EXPECT_EQ(snap_lead_in(near, sq, 5.0f), 1);
  EXPECT_NEAR(near.item(0).x(), 4.0f, 1e-5);
  EXPECT_NEAR(near.item(0).y(), 0.0f, 1e-5);
  EXPECT_NEAR(near.item(1).x(), 4.0f, 1e-5);
  EXPECT_NEAR(near.item(1).y(), 4.0f, 1e-5);
  EXPECT_EQ(near.item(3).y(), 8.0f);
  // A two-point curve ends with both points at the new start.
  Curve seg = segment(4, -1, 4, 6);
  EXPECT_EQ(snap_lead_in(seg, sq, 5.0f), 1);
  EXPECT_NEAR(seg.item(1).y(), 0.0f, 1e-5);
}

TEST_F(ContDist, SnapLeadInsTriesTheContoursInOrder) {
  Contour a = square(100, 100, 10);
  Curve lead = cubic(21, 5, 22, 5, 23, 5, 100, 100);
  lead.set_status(2);
  a.prepend(lead);
  Contour plain = square(200, 200, 10);  // first curve no lead-in: untouched
  plain.item(0).at(0)->set_xy(21, 5);
  Level la = level_of({a, plain});
  const Level lb = level_of({square(-100, 0, 10), square(0, 0, 20)});
  snap_lead_ins(la, lb, 5.0f);
  const Curve& w = la.item(0).item(0);
  EXPECT_NEAR(w.item(0).x(), 20.0f, 1e-5);  // onto the second contour of b
  EXPECT_NEAR(w.item(0).y(), 5.0f, 1e-5);
  EXPECT_NEAR(w.item(1).x(), 20.0 + std::hypot(77.0, 95.0), 1e-3);  // |P2 P3| from N
  EXPECT_EQ(la.item(1).item(0).item(0).x(), 21.0f);
}

TEST_F(ContDist, ChainRewriteTakesTheNearestChainNext) {
  // Three one-ring chains: 0 at the origin, 1 far, 2 near 0.
  Level lv = level_of({square(0, 0, 10), square(100, 0, 10), square(15, 0, 10)});
  for (int i = 0; i < 3; ++i) lv.item(i).set_tolerance(-9999.0f);
  std::vector<int> table{0, 1, 2};
  testing::internal::CaptureStdout();
  rewrite_table_chains(lv, 3, table);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n RANGEMENT DANS LE TABLEAU Tilot : \n");
  EXPECT_EQ(table, (std::vector<int>{0, 2, 1}));
}

}  // namespace

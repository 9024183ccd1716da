// Set-aside contour preparation: lead-in arcs on either side and blocked by
// the part, chords, joining the ends of a level.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/zroughbuild.h"
#include "tests/support/zroughpart.h"
#include "zrough/nurbslib.h"
#include "zrough/setaside.h"
#include "zrough/settings.h"

namespace {

struct Xy {
  float x, y;
};

// The largest distance of the lead-in's points from the cubic of the given
// control points (a dense sampling of it).
double off_cubic(const std::vector<Xy>& pts, const Xy cp[4]) {
  double worst = 0;
  for (const Xy& p : pts) {
    double best = 1e9;
    for (int i = 0; i <= 4000; ++i) {
      const double t = i / 4000.0, s = 1 - t;
      const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
      const double x = b0 * cp[0].x + b1 * cp[1].x + b2 * cp[2].x + b3 * cp[3].x;
      const double y = b0 * cp[0].y + b1 * cp[1].y + b2 * cp[2].y + b3 * cp[3].y;
      best = std::min(best, std::hypot(x - p.x, y - p.y));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// The lead-in curves in front of the contour's `original` curves: checks
// that they are consecutive two-point curves of status 0 and returns their
// points.
std::vector<Xy> lead_points(const Contour& ct, int original) {
  std::vector<Xy> pts;
  const int lead = ct.count() - original;
  for (int k = 0; k < lead; ++k) {
    const Curve& cv = ct.item(k);
    EXPECT_EQ(cv.count(), 2);
    EXPECT_EQ(cv.status(), 0);
    if (k == 0) pts.push_back({cv.item(0).x(), cv.item(0).y()});
    EXPECT_EQ(cv.item(0).x(), pts.back().x);
    EXPECT_EQ(cv.item(0).y(), pts.back().y);
    pts.push_back({cv.item(1).x(), cv.item(1).y()});
  }
  return pts;
}

class SetAside : public testing::Test {
 protected:
  void SetUp() override { reset_engine_settings(); }
  void TearDown() override { reset_engine_settings(); }
};

TEST_F(SetAside, LeadInArcsStartBesideTheContour) {
  struct Case {
    const char* what;
    float item34;
    int side;  // -1: add_lead_in_arc with R = 10; else add_side_lead_in_arc with r = 20
    Xy dir;    // first direction of the contour from (0, 0)
    Xy cp[4];
  };
  const Case cases[] = {
      {"along +X, right-hand start", 0, -1, {1, 0}, {{-13, -13}, {-13, -6.5}, {-6.5, 0}, {0, 0}}},
      {"along +X, reversed contours: left-hand start",
       2,
       -1,
       {1, 0},
       {{-13, 13}, {-13, 6.5}, {-6.5, 0}, {0, 0}}},
      {"along +Y, right-hand start", 0, -1, {0, 1}, {{13, -13}, {6.5, -13}, {0, -6.5}, {0, 0}}},
      {"along +Y, reversed: left-hand start",
       2,
       -1,
       {0, 1},
       {{-13, -13}, {-6.5, -13}, {0, -6.5}, {0, 0}}},
      {"open side 0: left-hand start", 0, 0, {1, 0}, {{-13, 13}, {-13, 6.5}, {-6.5, 0}, {0, 0}}},
      {"open side 0, item 34 = 2 plays no part",
       2,
       0,
       {1, 0},
       {{-13, 13}, {-13, 6.5}, {-6.5, 0}, {0, 0}}},
      {"open side 1: right-hand start", 2, 1, {1, 0}, {{-13, -13}, {-13, -6.5}, {-6.5, 0}, {0, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    engine_settings().item34 = k.item34;
    Contour ct = tvrtest::polygon({{0, 0},
                                   {20 * k.dir.x, 20 * k.dir.y},
                                   {20 * k.dir.x - 20 * k.dir.y, 20 * k.dir.y + 20 * k.dir.x}});
    const int res = k.side < 0 ? add_lead_in_arc(ct, 10.0f, 0.0f)
                               : add_side_lead_in_arc(ct, 20.0f, 0.0f, k.side);
    ASSERT_EQ(res, 0);
    ASSERT_GT(ct.count(), 4);
    const std::vector<Xy> pts = lead_points(ct, 3);
    EXPECT_NEAR(pts.front().x, k.cp[0].x, 1e-5);
    EXPECT_NEAR(pts.front().y, k.cp[0].y, 1e-5);
    EXPECT_EQ(pts.back().x, 0.0f);
    EXPECT_EQ(pts.back().y, 0.0f);
    EXPECT_LT(off_cubic(pts, k.cp), 0.011);
    // The contour itself follows unchanged.
    EXPECT_EQ(ct.item(ct.count() - 3).item(1).x(), 20 * k.dir.x);
  }
}

TEST_F(SetAside, ALeadInBlockedByThePartLeavesTheContour) {
  // The part stands at 30 around (-13, -13) only.
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(-20, -8, -20, -8, 30)},
                           0.0f, 0.5f);
  ASSERT_TRUE(part.loaded());
  const struct {
    float z;
    int expected;
  } cases[] = {{10.0f, 1}, {29.8f, 1}, {29.9f, 0}};  // blocked at Z + 0.2 and above
  for (const auto& k : cases) {
    Contour ct = tvrtest::square(0, 0, 20);
    EXPECT_EQ(add_lead_in_arc(ct, 10.0f, k.z), k.expected) << k.z;
    if (k.expected == 1) {
      EXPECT_EQ(ct.count(), 4);
    } else {
      EXPECT_GT(ct.count(), 4);
    }
  }
  // The left-hand start lies beside the block: free.
  Contour ct = tvrtest::square(0, 0, 20);
  EXPECT_EQ(add_side_lead_in_arc(ct, 20.0f, 10.0f, 0), 0);
  Contour ct2 = tvrtest::square(0, 0, 20);
  EXPECT_EQ(add_side_lead_in_arc(ct2, 20.0f, 10.0f, 1), 1);
  EXPECT_EQ(ct2.count(), 4);
}

TEST_F(SetAside, ALeadInNeedsAFirstDirection) {
  Contour empty;
  EXPECT_EQ(add_lead_in_arc(empty, 10.0f, 0.0f), 1);
  Contour flat;
  flat.append(tvrtest::segment(2, 2, 2, 2));
  EXPECT_EQ(add_side_lead_in_arc(flat, 10.0f, 0.0f, 0), 1);
  EXPECT_EQ(flat.count(), 1);
}

TEST_F(SetAside, ChordLength) {
  Contour ct = tvrtest::square(0, 0, 5);
  ct.append(tvrtest::cubic(0, 0, 10, 10, 20, -10, 3, 4));  // the chord, not the arc
  EXPECT_FLOAT_EQ(chord_length(ct), 25.0f);
  EXPECT_EQ(chord_length(Contour()), 0.0f);
}

TEST_F(SetAside, RejoinLevelEnds) {
  const Contour first = tvrtest::polygon({{0, 0}, {10, 0}, {10, 10}});  // closed at (0, 0)
  Contour open_first;
  open_first.append(tvrtest::segment(0, 0, 10, 0));
  Contour middle;
  middle.append(tvrtest::segment(50, 50, 60, 50));
  Contour ends_at_start;
  ends_at_start.append(tvrtest::segment(-10, 0, -0.0005f, 0.0005f));
  Contour ends_apart;
  ends_apart.append(tvrtest::segment(-10, 0, -0.002f, 0));

  {  // The third ends at the first's start: joined, first.
    Level lv = tvrtest::level_of({open_first, middle, ends_at_start}, 7.0f);
    lv.set_drill_point(1, 2);
    int last = -1;
    int order[3] = {-1, -1, -1};
    rejoin_level_ends(lv, last, order);
    ASSERT_EQ(lv.count(), 2);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(lv.z(), 7.0f);
    float dx, dy;
    lv.drill_point(dx, dy);
    EXPECT_EQ(dx, 1.0f);
    ASSERT_EQ(lv.item(0).count(), 2);
    EXPECT_EQ(lv.item(0).item(0).item(0).x(), -10.0f);
    EXPECT_EQ(lv.item(0).item(1).item(1).x(), 10.0f);
    EXPECT_EQ(lv.item(1).item(0).item(0).x(), 50.0f);
  }
  {  // 0.002 apart: the contours keep their places.
    Level lv = tvrtest::level_of({first, middle, ends_apart});
    int last = -1;
    int order[3] = {-1, -1, -1};
    rejoin_level_ends(lv, last, order);
    ASSERT_EQ(lv.count(), 3);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(order[2], 2);
    EXPECT_EQ(lv.item(0).count(), 3);
    EXPECT_EQ(lv.item(2).item(0).item(0).x(), -10.0f);
  }
  {  // One contour: last 0, the level as it was (even a closed one).
    Level lv = tvrtest::level_of({first});
    int last = -1;
    int order[1] = {-1};
    rejoin_level_ends(lv, last, order);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(lv.count(), 1);
    EXPECT_EQ(lv.item(0).count(), 3);
  }
}

// The first and last point of a contour.
void ends_of(const Contour& ct, float& x1, float& y1, float& x2, float& y2) {
  float a, b;
  ct.item(0).ends(x1, y1, a, b);
  ct.item(ct.count() - 1).ends(a, b, x2, y2);
}

TEST_F(SetAside, SplitWithoutContactKeepsEachContourWhole) {
  // The part lies far away (the split sets the query tool, which needs a
  // workzone).
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(500, 510, 500, 510, 10)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  Level lv = tvrtest::level_of({tvrtest::square(0, 0, 50), tvrtest::square(100, 0, 20)}, 10);
  lv.set_drill_point(3, 4);
  float highest = 0;
  EXPECT_EQ(split_setaside_level(lv, 10.0f, 1.0f, 0.0f, 0.0f, 1, 0.5f, highest), 0);
  ASSERT_EQ(lv.count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lv.item(i).count(), 4);
    EXPECT_EQ(lv.item(i).type(), 2);
  }
  EXPECT_EQ(lv.item(0).status(), 1);  // each contour's first piece is a new contour
  EXPECT_EQ(lv.item(1).status(), 1);
  EXPECT_EQ(lv.z(), 10.0f);
  float dx, dy;
  lv.drill_point(dx, dy);
  EXPECT_EQ(dy, 4.0f);
  EXPECT_EQ(highest, 9.5f);  // the touch height: nothing higher seen
}

TEST_F(SetAside, SplitWhereThePartReachesTheLevel) {
  // A pad at 10 around the middle of the third side of the square (the
  // side from (50, 50) to (0, 50)): only its middle sample touches.
  {
    tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(24, 27, 48, 52, 10)},
                             0.0f, 1.0f);
    ASSERT_TRUE(part.loaded());
    Level lv = tvrtest::level_of({tvrtest::square(0, 0, 50)}, 10);
    float highest = 0;
    EXPECT_EQ(split_setaside_level(lv, 10.0f, 1.0f, 0.0f, 0.0f, 1, 0.0f, highest), 1);
    ASSERT_EQ(lv.count(), 2);
    ASSERT_EQ(lv.item(0).count(), 2);  // the first two sides
    ASSERT_EQ(lv.item(1).count(), 1);  // the fourth side
    EXPECT_EQ(lv.item(1).item(0).item(0).y(), 50.0f);
    EXPECT_EQ(lv.item(0).type(), 0);
    EXPECT_GE(highest, 10.0f);
  }
  // A pad around the corner (50, 0): the samples walk the first two sides,
  // and a piece ends at every touching sample; the next piece starts at the
  // last touching sample.
  {
    tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(45, 55, -5, 5, 10)},
                             0.0f, 1.0f);
    ASSERT_TRUE(part.loaded());
    Level lv = tvrtest::level_of({tvrtest::square(0, 0, 50)}, 10);
    float highest = 0;
    EXPECT_EQ(split_setaside_level(lv, 10.0f, 1.0f, 0.0f, 0.0f, 1, 0.0f, highest), 1);
    ASSERT_EQ(lv.count(), 2);
    float x1, y1, x2, y2;
    ends_of(lv.item(0), x1, y1, x2, y2);
    EXPECT_EQ(x1, 0.0f);
    EXPECT_EQ(y1, 0.0f);
    EXPECT_GT(x2, 43.0f);
    EXPECT_LT(x2, 45.0f);
    EXPECT_EQ(y2, 0.0f);
    // The pad's edges touch as far as the tool reaches them (1.198).
    ends_of(lv.item(1), x1, y1, x2, y2);
    EXPECT_EQ(x1, 50.0f);
    EXPECT_GT(y1, 5.0f);
    EXPECT_LT(y1, 6.2f);
    EXPECT_EQ(x2, 0.0f);
    EXPECT_EQ(y2, 0.0f);
    EXPECT_EQ(lv.item(1).status(), 0);
  }
}

TEST_F(SetAside, SplitOfTheFirstContourOnly) {
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(24, 27, 48, 52, 10)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  Level lv = tvrtest::level_of({tvrtest::square(0, 0, 50), tvrtest::square(0, 0, 50)}, 10);
  float highest = 0;
  EXPECT_EQ(split_first_contour_touching(lv, 10.0f, 1.0f, 0.0f, 0.0f, 1, 0.0f, highest), 1);
  ASSERT_EQ(lv.count(), 3);
  EXPECT_EQ(lv.item(2).count(), 4);
  // The in-place form drops the touching curve and keeps the rest.
  Contour ct = tvrtest::square(0, 0, 50);
  EXPECT_EQ(split_contour_touching(ct, 10.0f, 0.0f, -1.0f, 1, 0), 1);
  EXPECT_EQ(ct.count(), 3);
}

TEST_F(SetAside, SublevelPiecesWhereThePartReachesTheHeight) {
  // The part stands at 12 for x up to 25 and from 55 on.
  tvrtest::ZroughPart part(
      TVR_SOURCE_DIR "/install",
      {tvrtest::flat_facet(-100, 25, -10, 10, 12), tvrtest::flat_facet(55, 100, -10, 10, 12)}, 0.0f,
      1.0f);
  ASSERT_TRUE(part.loaded());
  Contour line;
  for (int x = 0; x < 80; x += 10) line.append(tvrtest::segment(x, 0, x + 10, 0));
  Level pieces;
  pieces.append(tvrtest::square(0, 0, 1));  // appended to
  sublevel_pieces(line, pieces, 10.0f, 5.0f);
  ASSERT_EQ(pieces.count(), 3);
  const Contour& a = pieces.item(1);
  ASSERT_EQ(a.count(), 3);
  EXPECT_EQ(a.status(), 1);
  float x1, y1, x2, y2;
  ends_of(a, x1, y1, x2, y2);
  EXPECT_EQ(x1, 0.0f);
  // The exit point: the last profile sample from (20, 0) that the part
  // still reaches (samples 10 / 11 apart; the tool reaches x < 26.2).
  EXPECT_NEAR(x2, 20.0f + 6 * 10.0f / 11, 1e-4);
  // (50, 0) is free, (60, 0) not: the entry stretch is an odd point,
  // dropped; the piece starts at 60.
  const Contour& b = pieces.item(2);
  ASSERT_EQ(b.count(), 2);
  ends_of(b, x1, y1, x2, y2);
  EXPECT_EQ(x1, 60.0f);
  EXPECT_EQ(x2, 80.0f);
  EXPECT_EQ(b.status(), 0);
  EXPECT_EQ(b.tolerance(), 0.0f);

  // Above the part: nothing.
  Level none;
  sublevel_pieces(line, none, 12.5f, 5.0f);
  EXPECT_EQ(none.count(), 0);

  // A cubic inside the part: its flattened points two by two, an odd last
  // point dropped.
  Contour curved;
  curved.append(tvrtest::cubic(0, 0, 0, 8, 8, 8, 8, 0));
  std::vector<Point3> flat;
  const std::vector<Point3> poly = tvrtest::polygon_of(curved.item(0));
  bez_polyline(3, poly.data(), flat, 0.1f);
  ASSERT_EQ(flat.size() % 2, 1u);
  Level cp;
  sublevel_pieces(curved, cp, 10.0f, 5.0f);
  ASSERT_EQ(cp.count(), 1);
  ASSERT_EQ(cp.item(0).count(), static_cast<int>(flat.size() / 2));
  for (int i = 0; i < cp.item(0).count(); ++i) {
    float ax, ay, bx, by;
    cp.item(0).item(i).ends(ax, ay, bx, by);
    EXPECT_EQ(ax, flat[2 * i].x);
    EXPECT_EQ(bx, flat[2 * i + 1].x);
  }
}

}  // namespace

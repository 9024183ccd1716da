// Level preparation: ordering and classification in both modes, the filter
// of contours starting at the level, the entries of the plans level, the
// lead-in drop, the split, the test of a start off the level, reversals.

#include "zrough/levelprep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/contourcheck.h"
#include "tests/support/levelpart.h"
#include "tests/support/zroughbuild.h"
#include "zrough/contdist.h"
#include "zrough/settings.h"

namespace {

using tvrtest::cubic;
using tvrtest::floor_at;
using tvrtest::level_of;
using tvrtest::segment;
using tvrtest::segments_differ;
using tvrtest::square;

class LevelPrep : public testing::Test {
 protected:
  void SetUp() override {
    reset_engine_settings();
    engine_settings().item7 = 5;
    engine_settings().radius = 2;
    engine_settings().drill_x = 12;
    engine_settings().drill_y = 3;
  }
  void TearDown() override { reset_engine_settings(); }
  std::unique_ptr<tvrtest::LevelPart> floor_everywhere(float z = 0) {
    auto p = std::make_unique<tvrtest::LevelPart>(
        TVR_SOURCE_DIR "/install", std::vector<modelwriter::Facet>{floor_at(-200, 200, -200, 200, z)},
        2.0f);
    EXPECT_TRUE(p->loaded());
    return p;
  }
};

std::vector<int> entries(const MachiningOrder& o) {
  std::vector<int> v;
  for (int i = 0; i <= o.last; ++i) v.push_back(o[i]);
  return v;
}

// Number of curves in front of the contour's own `own` curves.
int lead_count(const Contour& ct, int own) { return ct.count() - own; }

TEST_F(LevelPrep, ModeOneOrdersLinksAndEntersTheFirstContour) {
  // No part: the first ring is an island; it is probed from the middle of
  // its first chord, which replaces the drilling point.
  Level lv = level_of({square(0, 0, 30), square(5, 5, 20), square(10, 10, 10)});
  MachiningOrder order;
  int result = -1, single = -1;
  order_level(1, lv, order, result, single);
  EXPECT_EQ(entries(order), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(single, 1);
  EXPECT_EQ(engine_settings().drill_x, 15.0f);
  EXPECT_EQ(engine_settings().drill_y, 0.0f);
  // The inner ring still begins where the middle ring's link arrives.
  EXPECT_EQ(tvrtest::last_of(lv.item(1)).x, tvrtest::first_of(lv.item(2)).x);
  EXPECT_EQ(tvrtest::last_of(lv.item(1)).y, tvrtest::first_of(lv.item(2)).y);
  EXPECT_EQ(lv.item(0).type(), 0);
}

TEST_F(LevelPrep, PlansWithoutOpenSideGetType2AndResult0) {
  auto part = floor_everywhere();
  Level lv = level_of({square(0, 0, 10)});
  MachiningOrder order;
  int result = -1, single = -1;
  order_level(1, lv, order, result, single);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(single, 0);
  EXPECT_EQ(order.last, 0);
  EXPECT_EQ(lv.item(0).type(), 2);
  EXPECT_EQ(engine_settings().drill_x, 12.0f);  // not classified: kept
}

TEST_F(LevelPrep, ModeTwoClassifiesTheFirstContourTwiceAndEntersItOnce) {
  Level lv = level_of({square(0, 0, 10)});
  MachiningOrder order;
  int result = -1, single = -1;
  order_level(2, lv, order, result, single);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(order.last, 0);
  // The first classification moved the drilling point to the probe origin
  // (5, 0); the second entered the contour there: restarted at (5, 0) with
  // one lead-in arc in front (its curves end at (5, 0), the contour's own
  // five curves follow).
  EXPECT_EQ(engine_settings().drill_x, 5.0f);
  const Contour& ct = lv.item(0);
  const int lead = lead_count(ct, 5);
  ASSERT_GT(lead, 0);
  Contour own;
  for (int i = lead; i < ct.count(); ++i) own.append(ct.item(i));
  EXPECT_EQ(segments_differ(own, {{5, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0},
                                  {0, 0, 5, 0}}),
            "");
  EXPECT_EQ(tvrtest::continuity_gap(ct), "");
}

TEST_F(LevelPrep, ModeTwoGivesTheRebuiltLevelsOrder) {
  // Island table 0, 2, 1: the level is rebuilt outer, ring, far square,
  // and the order names each of them once, in that order.
  Level lv = level_of({square(0, 0, 30), square(100, 0, 10), square(5, 5, 20)});
  MachiningOrder order;
  int result = -1, single = -1;
  order_level(2, lv, order, result, single);
  EXPECT_EQ(entries(order), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(single, 0);
  ASSERT_EQ(lv.count(), 3);
  ContourBox box;
  contour_box(lv.item(1), box);
  EXPECT_EQ(box.xmin, 5.0f);
  contour_box(lv.item(2), box);
  EXPECT_EQ(box.xmin, 100.0f);
}

TEST_F(LevelPrep, ModeTwoWithMoreThanThreeContours) {
  Level lv = level_of({square(0, 0, 5), square(20, 0, 5), square(40, 0, 5), square(60, 0, 5)});
  MachiningOrder order;
  int result = -1, single = -1;
  order_level(2, lv, order, result, single);
  EXPECT_EQ(entries(order), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(result, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lv.item(i).count(), 4) << i;  // no entry built
    EXPECT_EQ(lv.item(i).type(), 0) << i;
  }
  EXPECT_EQ(engine_settings().drill_x, 2.5f);  // the first classification ran
}

TEST_F(LevelPrep, LevelsOfMoreThanAThousandContours) {
  Level lv;
  for (int i = 0; i < 1200; ++i)  // a grid of separate squares: 1200 chains of one
    lv.append(square(static_cast<float>(20 * (i % 40)), static_cast<float>(20 * (i / 40)), 5));
  MachiningOrder order;
  int result = -1, single = -1;
  order_level(2, lv, order, result, single);
  ASSERT_EQ(order.last, 1199);
  ASSERT_EQ(lv.count(), 1200);
  std::vector<int> seen(1200, 0);
  for (int i = 0; i <= order.last; ++i) ++seen[static_cast<size_t>(order[i])];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 1200);
  for (int i = 0; i < 1200; ++i) ASSERT_EQ(lv.item(i).tolerance(), -9999.0f) << i;
}

TEST_F(LevelPrep, FilterKeepsContoursStartingOffTheLevel) {
  // A floor at the level's Z over x < 50: contours starting there go.
  tvrtest::LevelPart part(TVR_SOURCE_DIR "/install", {floor_at(-200, 50, -200, 200, 3)}, 2.0f);
  ASSERT_TRUE(part.loaded());
  Level lv = level_of({square(0, 0, 5), square(100, 0, 5), square(20, 0, 5)}, 3.0f);
  lv.set_geometry_type(3);
  lv.set_drill_point(7, 8);
  filter_contours(lv);
  ASSERT_EQ(lv.count(), 1);
  EXPECT_EQ(tvrtest::first_of(lv.item(0)).x, 100.0f);
  Level all_on = level_of({square(0, 0, 5), square(20, 0, 5)}, 3.0f);
  all_on.set_geometry_type(3);
  all_on.set_drill_point(7, 8);
  filter_contours(all_on);
  EXPECT_EQ(all_on.count(), 0);
  EXPECT_EQ(all_on.z(), 3.0f);
  EXPECT_EQ(all_on.geometry_type(), 3);
  float x, y;
  all_on.drill_point(x, y);
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 8.0f);
}

TEST_F(LevelPrep, StartOffLevel) {
  const struct {
    float floor;
    int off;
  } cases[] = {{0.2f, 1}, {0.1f, 0}, {-0.1f, 0}, {-0.2f, 1}, {5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floor);
    auto part = floor_everywhere(c.floor);
    EXPECT_EQ(start_off_level(segment(1, 1, 2, 2), 0.0f), c.off);
  }
  EXPECT_EQ(start_off_level(segment(1, 1, 2, 2), 0.0f), 1);  // no part
}

TEST_F(LevelPrep, PrepareContours) {
  auto part = floor_everywhere();  // no open side anywhere
  Curve lead = cubic(-3, -3, -2, -2, -1, -1, 0, 0);
  lead.set_status(2);
  Contour first = square(0, 0, 10);  // first in the order, not a chain end
  Contour after_end = square(20, 0, 10);  // follows a chain end, type 0
  Contour chain_end = square(40, 0, 10);  // ends its chain, type 1, lead-in 2
  chain_end.prepend(lead);
  chain_end.set_type(1);
  chain_end.set_tolerance(-9999.0f);
  Contour typed1 = square(60, 0, 10);  // follows the chain end, type 1, start on the level
  typed1.set_type(1);
  Level lv = level_of({first, after_end, chain_end, typed1});
  lv.item(0).set_tolerance(-9999.0f);
  MachiningOrder order;
  order.last = 3;
  for (int i = 0; i < 4; ++i) order[i] = i;
  prepare_contours(lv, order, Level(), 0, 5);
  EXPECT_EQ(lv.item(0).type(), 0);  // the first contour is left alone
  EXPECT_EQ(lv.item(0).count(), 4);
  EXPECT_EQ(lv.item(1).type(), 2);  // no open side, type 0: a pocket
  EXPECT_EQ(lv.item(2).type(), 1);  // type 1 but starting on the level: kept
  EXPECT_EQ(lv.item(2).count(), 5);
  EXPECT_EQ(lv.item(3).type(), 1);
}

TEST_F(LevelPrep, PrepareDropsTheLeadInOfAChainEndOffTheLevel) {
  // A floor at the level everywhere, and a boss 1 high under the lead-in's
  // start: the chain end starts off the level, and no probe drops off.
  tvrtest::LevelPart part(TVR_SOURCE_DIR "/install",
                          {floor_at(-200, 200, -200, 200, 0), floor_at(36, 38, -4, -2, 1)}, 2.0f);
  ASSERT_TRUE(part.loaded());
  Curve lead = cubic(37, -3, 38, -2, 39, -1, 40, 0);
  lead.set_status(2);
  Contour first = square(0, 0, 10);
  first.set_tolerance(-9999.0f);
  first.item(0).set_status(2);  // a chain end with a lead-in first, but on the floor
  Contour chain_end = square(40, 0, 10);
  chain_end.prepend(lead);
  chain_end.set_type(1);
  chain_end.set_tolerance(-9999.0f);
  chain_end.set_toler_(0.3f);
  chain_end.set_status(4);
  Level lv = level_of({first, chain_end});
  MachiningOrder order;
  order.last = 1;
  order[0] = 0;
  order[1] = 1;
  prepare_contours(lv, order, Level(), 0, 5);
  EXPECT_EQ(lv.item(0).type(), 2);
  const Contour& c = lv.item(1);
  EXPECT_EQ(c.type(), 2);
  EXPECT_EQ(c.count(), 4);
  EXPECT_EQ(segments_differ(c, {{40, 0, 50, 0}, {50, 0, 50, 10}, {50, 10, 40, 10}, {40, 10, 40, 0}}),
            "");
  EXPECT_EQ(c.tolerance(), -9999.0f);
  EXPECT_EQ(c.toler_(), 0.3f);
  EXPECT_EQ(c.status(), 4);
}

TEST_F(LevelPrep, PrepareDropsALeadInThatFitsTheOtherLevel) {
  tvrtest::LevelPart part(TVR_SOURCE_DIR "/install",
                          {floor_at(-200, 200, -200, 200, 0), floor_at(66, 68, -4, -2, 1)}, 2.0f);
  ASSERT_TRUE(part.loaded());
  struct Case {
    const char* what;
    Level other;
    int curves;
  };
  const Case cases[] = {
      {"the lead-in's start lies 7 from the other level's first contour: dropped",
       level_of({square(60, -10, 30)}), 4},
      {"no other level: kept", Level(), 5},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Contour end = square(0, 0, 10);
    end.set_tolerance(-9999.0f);
    Curve lead = cubic(67, -3, 68, -2, 69, -1, 70, 0);
    lead.set_status(2);
    Contour c = square(70, 0, 10);
    c.prepend(lead);
    c.set_type(1);
    Level lv = level_of({end, c});
    MachiningOrder order;
    order.last = 1;
    order[1] = 1;
    prepare_contours(lv, order, cs.other, 0, 5);
    EXPECT_EQ(lv.item(1).count(), cs.curves);
    EXPECT_EQ(lv.item(1).type(), cs.curves == 4 ? 2 : 1);
  }
}

TEST_F(LevelPrep, PrepareReentersAContourWithAnOpenSide) {
  // No part: the contour after a chain end is re-entered from its open
  // side (its old first curve dropped, a lead-in arc put in front).
  Contour end = square(0, 0, 10);
  end.set_tolerance(-9999.0f);
  Contour next = square(20, 0, 10);
  Level lv = level_of({end, next});
  MachiningOrder order;
  order.last = 1;
  order[1] = 1;
  prepare_contours(lv, order, Level(), 0, 5);
  const Contour& c = lv.item(1);
  EXPECT_GT(c.count(), 3);
  EXPECT_EQ(tvrtest::continuity_gap(c), "");
  EXPECT_EQ(c.tolerance(), 0.0f);
}

TEST_F(LevelPrep, DropLeadIn) {
  Contour ct = square(0, 0, 10);
  ct.set_status(-1);
  ct.set_tolerance(0.5f);
  ct.set_toler_(0.02f);
  drop_lead_in(ct);
  EXPECT_EQ(segments_differ(ct, {{10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}}), "");
  EXPECT_EQ(ct.type(), 2);
  EXPECT_EQ(ct.status(), -1);
  EXPECT_EQ(ct.tolerance(), 0.5f);
  EXPECT_EQ(ct.toler_(), 0.02f);
}

TEST_F(LevelPrep, SplitLevel) {
  Level lv = level_of({square(0, 0, 1)}, 4.0f);
  lv.set_geometry_type(2);
  Level aside = level_of({square(9, 9, 9), square(8, 8, 8)});
  split_level(lv, aside);
  EXPECT_EQ(lv.count(), 0);
  EXPECT_EQ(lv.z(), 4.0f);
  ASSERT_EQ(aside.count(), 1);
  EXPECT_EQ(aside.z(), 4.0f);
  EXPECT_EQ(aside.geometry_type(), 2);
  EXPECT_EQ(tvrtest::first_of(aside.item(0)).x, 0.0f);
  Level three = level_of({square(0, 0, 1), square(5, 0, 1), square(9, 0, 1)});
  split_level(three, aside);
  ASSERT_EQ(three.count(), 2);
  EXPECT_EQ(tvrtest::first_of(three.item(0)).x, 5.0f);
  EXPECT_EQ(tvrtest::first_of(aside.item(0)).x, 0.0f);
}

TEST_F(LevelPrep, Reversal) {
  Contour ct;
  ct.append(segment(0, 0, 10, 0));
  ct.append(cubic(10, 0, 12, 3, 12, 7, 10, 10));
  ct.append(segment(10, 10, 0, 0));
  for (int i = 0; i < 3; ++i) ct.item(i).set_status(i + 1);
  ct.set_type(1);
  ct.set_tolerance(-9999.0f);
  const auto before = tvrtest::curve_points(ct);
  Contour once = ct;
  reverse_contour(once);
  EXPECT_EQ(segments_differ(Contour().append(once.item(0)), {{0, 0, 10, 10}}), "");
  ASSERT_EQ(once.item(1).count(), 4);
  EXPECT_EQ(once.item(1).item(1).y(), 7.0f);
  reverse_contour(once);
  const auto after = tvrtest::curve_points(once);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i].size(), before[i].size());
    for (size_t j = 0; j < before[i].size(); ++j) {
      EXPECT_EQ(after[i][j].x, before[i][j].x);
      EXPECT_EQ(after[i][j].y, before[i][j].y);
    }
  }
  EXPECT_EQ(tvrtest::curve_statuses(once), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(once.type(), 1);
  EXPECT_EQ(once.tolerance(), -9999.0f);
  // A curve of one point becomes a segment of two equal points.
  Contour dot;
  Curve one;
  one.append(PointNode(3, 4));
  dot.append(one);
  reverse_contour(dot);
  EXPECT_EQ(segments_differ(dot, {{3, 4, 3, 4}}), "");
  // The level: every contour reversed, in the same or the reverse order.
  Level lv = level_of({square(0, 0, 1), square(5, 0, 1)}, 2.0f);
  Level same = lv;
  reverse_contours(same);
  EXPECT_EQ(tvrtest::first_of(same.item(0)).x, 0.0f);
  EXPECT_EQ(same.item(0).item(0).item(1).y(), 1.0f);  // first curve now goes up
  reverse_level(lv);
  EXPECT_EQ(tvrtest::first_of(lv.item(0)).x, 5.0f);
  EXPECT_EQ(lv.z(), 2.0f);
}

}  // namespace

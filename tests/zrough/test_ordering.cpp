// Cutting order of a level: links between rings, jumps with their lead-ins,
// chain ends, pairs, one and two contours; entries and re-entries of a
// contour; islands spliced into a boundary.

#include "zrough/ordering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/contourcheck.h"
#include "tests/support/zroughbuild.h"
#include "zrough/contdist.h"
#include "zrough/settings.h"

namespace {

using tvrtest::cubic;
using tvrtest::level_of;
using tvrtest::polygon;
using tvrtest::segment;
using tvrtest::segments_differ;
using tvrtest::square;
using tvrtest::Xy;

class Ordering : public testing::Test {
 protected:
  void SetUp() override {
    reset_engine_settings();
    engine_settings().item7 = 5;
    engine_settings().radius = 2;
  }
  void TearDown() override { reset_engine_settings(); }

  // Builds the island table of lv (item 7), puts the level in table order
  // and gives back the table of the rebuilt level (0 .. n - 1).
  static std::vector<int> prepared(Level& lv) {
    int count = 0;
    std::vector<int> table;
    build_island_table(lv, count, table);
    reorder_level(lv, count, table);
    std::vector<int> identity;
    for (int i = 0; i < count; ++i) identity.push_back(i);
    return identity;
  }
  static std::vector<int> entries(const MachiningOrder& o) {
    std::vector<int> v;
    for (int i = 0; i <= o.last; ++i) v.push_back(o[i]);
    return v;
  }
};

void expect_xy(Xy p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
}

bool has_cubic(const Contour& ct) {
  for (int i = 0; i < ct.count(); ++i)
    if (ct.item(i).count() == 4) return true;
  return false;
}

TEST_F(Ordering, ThreeConcentricRingsAreLinkedOutsideIn) {
  Level lv = level_of({square(0, 0, 30), square(5, 5, 20), square(10, 10, 10)});
  std::vector<int> table = prepared(lv);
  MachiningOrder order;
  int q = 0;
  order_contours(lv, 3, table, q, order, 5, 12, 3, 0);
  order.last = q;
  EXPECT_EQ(entries(order), (std::vector<int>{0, 1, 2}));
  const Contour& outer = lv.item(0);
  const Contour& middle = lv.item(1);
  const Contour& inner = lv.item(2);
  // The outer ring begins at its point nearest to the drilling point, with
  // no lead-in, and ends in the link to the middle ring.
  expect_xy(tvrtest::first_of(outer), 12, 0);
  EXPECT_EQ(outer.item(0).status(), 0);
  EXPECT_EQ(outer.item(outer.count() - 1).count(), 4);
  expect_xy(tvrtest::last_of(outer), 22, 5);
  // The middle ring begins where that link arrived and links to the inner.
  expect_xy(tvrtest::first_of(middle), 22, 5);
  EXPECT_EQ(middle.item(middle.count() - 1).count(), 4);
  expect_xy(tvrtest::last_of(middle), 20, 15);
  // The inner ring is restarted where its link arrived.
  EXPECT_EQ(segments_differ(inner, {{20, 15, 20, 20},
                                    {20, 20, 10, 20},
                                    {10, 20, 10, 10},
                                    {10, 10, 20, 10},
                                    {20, 10, 20, 15}}),
            "");
  for (const Contour* c : {&outer, &middle}) EXPECT_EQ(tvrtest::continuity_gap(*c), "");
}

TEST_F(Ordering, SecondPocketIsReachedByAJumpWithACubicLeadIn) {
  struct Case {
    float item34;
    std::vector<Xy> lead;  // control points of the lead-in
  };
  const Case cases[] = {
      {0, {{36, 11}, {33, 11}, {30, 8}, {30, 5}}},  // from the left of travel (-Y)
      {2, {{24, 11}, {27, 11}, {30, 8}, {30, 5}}},  // from the right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item34);
    engine_settings().item34 = c.item34;
    Level lv = level_of({square(0, 0, 10), square(30, 0, 10)});
    std::vector<int> table = prepared(lv);
    MachiningOrder order;
    int q = 0;
    order_contours(lv, 2, table, q, order, 5, -5, 5, 0);
    order.last = q;
    EXPECT_EQ(entries(order), (std::vector<int>{0, 1}));
    // The first pocket from its point nearest to the drilling point, round.
    const Contour& first = lv.item(0);
    expect_xy(tvrtest::first_of(first), 0, 5);
    expect_xy(tvrtest::last_of(first), 0, 5);
    EXPECT_FALSE(has_cubic(first));
    // The second entered at its point nearest to there, behind a lead-in of
    // r = 0.6 x item 7 = 3.
    const Contour& second = lv.item(1);
    const Curve& lead = second.item(0);
    EXPECT_EQ(lead.status(), 2);
    ASSERT_EQ(lead.count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(lead.item(i).x(), c.lead[i].x, 1e-4) << i;
      EXPECT_NEAR(lead.item(i).y(), c.lead[i].y, 1e-4) << i;
    }
    Contour body;
    for (int i = 1; i < second.count(); ++i) body.append(second.item(i));
    EXPECT_EQ(segments_differ(body, {{30, 5, 30, 0}, {30, 0, 40, 0}, {40, 0, 40, 10},
                                     {40, 10, 30, 10}, {30, 10, 30, 5}}),
              "");
  }
}

TEST_F(Ordering, AChainEndIsNeverLeftByALink) {
  // Contour 1 lies exactly one step from the tool on contour 0, but starts
  // outside its box: contour 0 ends its chain, and the tool jumps.
  Level lv = level_of({square(0, 0, 10), square(10, -5, 10), square(100, 0, 10)});
  std::vector<int> table = prepared(lv);
  ASSERT_EQ(lv.item(0).tolerance(), -9999.0f);
  int adjacent = -1, pair = -1;
  const int t = next_contour(lv, 3, {-1, 1, 2}, 5, 0, 5, 0, adjacent, pair);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(adjacent, 0);
  MachiningOrder order;
  int q = 0;
  order_contours(lv, 3, table, q, order, 5, 5, -1, 0);
  order.last = q;
  EXPECT_EQ(entries(order), (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(has_cubic(lv.item(0)));
  EXPECT_EQ(lv.item(1).item(0).status(), 2);  // entered by a jump: lead-in
}

TEST_F(Ordering, PairAfterTheCurrentContourStopsTheRound) {
  Contour p = square(40, 0, 10);
  p.set_status(-1);
  Level lv = level_of({square(0, 0, 10), p, square(80, 0, 10)});
  int adjacent = -1, pair = -1;
  EXPECT_EQ(next_contour(lv, 3, {-1, 1, 2}, 0, 0, 5, 0, adjacent, pair), -2);
  EXPECT_EQ(pair, 1);
  std::vector<int> table{0, 1, 2};
  MachiningOrder order;
  int q = 0;
  order_contours(lv, 3, table, q, order, 5, 0, 0, 0);
  EXPECT_EQ(q, 0);  // no round placed anything
  EXPECT_EQ(order[0], 0);
}

TEST_F(Ordering, NextContourSearch) {
  // From (0, 0): contour 1 is far, contour 2 (a chain end) nearer; placed
  // entries are passed over.
  Level lv = level_of({square(0, 0, 1), square(50, 0, 1), square(20, 0, 1)});
  for (int i = 0; i < 3; ++i) lv.item(i).set_tolerance(-9999.0f);
  int adjacent = -1, pair = -1;
  EXPECT_EQ(next_contour(lv, 3, {-1, 1, 2}, 0, 0, 5, 0, adjacent, pair), 2);
  EXPECT_EQ(adjacent, 0);
  EXPECT_EQ(next_contour(lv, 3, {-1, 1, -1}, 0, 0, 5, 0, adjacent, pair), 1);
  EXPECT_EQ(next_contour(lv, 3, {-1, -1, -1}, 0, 0, 5, 0, adjacent, pair), -1);
  EXPECT_EQ(first_free_entry(3, {-1, -1, 2}), 2);
  EXPECT_EQ(first_free_entry(3, {-1, -1, -1}), -1);
}

TEST_F(Ordering, OneContour) {
  for (int lead_switch : {0, 1}) {
    SCOPED_TRACE(lead_switch);
    Level lv = level_of({square(0, 0, 10)});
    std::vector<int> table{0};
    MachiningOrder order;
    int q = 0;
    order_two_contours(lv, table, q, order, 5, 4, -3, lead_switch);
    EXPECT_EQ(q, 0);
    EXPECT_EQ(order[0], 0);
    const Contour& ct = lv.item(0);
    if (lead_switch == 0) {
      EXPECT_EQ(segments_differ(ct, {{4, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10},
                                     {0, 10, 0, 0}, {0, 0, 4, 0}}),
                "");
    } else {
      // A straight lead-in from the left: no part, so 1.2 R long.
      EXPECT_EQ(ct.item(0).status(), 1);
      EXPECT_EQ(segments_differ(Contour().append(ct.item(0)), {{4, 2.4f, 4, 0}}), "");
    }
  }
}

TEST_F(Ordering, TwoContoursLinked) {
  Level lv = level_of({square(0, 0, 30), square(5, 5, 20)});
  std::vector<int> table = prepared(lv);
  MachiningOrder order;
  int q = 0;
  order_two_contours(lv, table, q, order, 5, 12, 3, 0);
  EXPECT_EQ(q, 1);
  EXPECT_EQ(order[1], 1);
  expect_xy(tvrtest::last_of(lv.item(0)), 22, 5);
  expect_xy(tvrtest::first_of(lv.item(1)), 22, 5);
}

TEST_F(Ordering, EnterContour) {
  // Restarted at the nearest point, with the open-side lead-in in front
  // (no part: never blocked); the lead-in ends at that point.
  Contour ct = square(0, 0, 10);
  enter_contour(ct, 10.5f, 5, 8, 0, 0);
  ASSERT_GT(ct.count(), 5);
  const int lead = ct.count() - 5;
  expect_xy({ct.item(lead).item(0).x(), ct.item(lead).item(0).y()}, 10, 5);
  expect_xy({ct.item(lead - 1).item(1).x(), ct.item(lead - 1).item(1).y()}, 10, 5);
  EXPECT_EQ(tvrtest::continuity_gap(ct), "");
  // The nearest curve the second to last one: the start is kept.
  Contour kept = square(0, 0, 10);
  enter_contour(kept, 5, 10.5f, 8, 0, 0);
  expect_xy({kept.item(kept.count() - 4).item(0).x(), kept.item(kept.count() - 4).item(0).y()}, 0,
            0);
  // No nearest point: nothing at all.
  Contour dot;
  dot.append(segment(1, 1, 1, 1));
  enter_contour(dot, 0, 0, 8, 0, 0);
  EXPECT_EQ(dot.count(), 1);
}

TEST_F(Ordering, ReenterContour) {
  const Curve lead = cubic(-6, -6, -4, -4, -2, -1, 0, 0);
  struct Case {
    const char* what;
    std::vector<std::vector<float>> body;  // curves after the lead-in
    float x, y;
    std::vector<std::vector<float>> expected;
  };
  const Case cases[] = {
      {"closed: lead-in dropped, restarted at the nearest point",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}},
       10.5f, 5,
       {{10, 5, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 10, 0}, {10, 0, 10, 5}}},
      {"at the lead-in's end: lead-in dropped only",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}},
       0.01f, 0.02f,
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}}},
      {"a loop then a link: the loop's stretch from the point, then the former curves",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 3, 3}},
       10.5f, 5,
       {{10, 5, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0},
        {0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 3, 3}}},
      {"open without a return to the start: as a closed one",
       {{0, 0, 10, 0}, {10, 0, 10, 10}},
       10.5f, 5,
       {{10, 5, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Contour ct;
    ct.set_type(1);
    ct.set_tolerance(-9999.0f);
    ct.append(lead);
    for (const auto& e : c.body) ct.append(segment(e[0], e[1], e[2], e[3]));
    reenter_contour(ct, c.x, c.y);
    EXPECT_EQ(segments_differ(ct, c.expected), "");
    EXPECT_EQ(ct.status(), 0);
    EXPECT_EQ(ct.type(), 0);
    EXPECT_EQ(ct.tolerance(), 0.0f);
  }
  // With a lead-in: the open-side arc is put in front.
  Contour ct;
  ct.append(lead);
  ct.append(square(0, 0, 10).item(0));
  for (int i = 1; i < 4; ++i) ct.append(square(0, 0, 10).item(i));
  reenter_with_lead_in(ct, 10.5f, 5, 8, 0, 1);
  EXPECT_GT(ct.count(), 5);
  expect_xy(tvrtest::last_of(ct), 10, 5);
  EXPECT_EQ(tvrtest::continuity_gap(ct), "");
}

TEST_F(Ordering, IslandsSplicedIntoTheBoundary) {
  Contour b = polygon({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 12}});
  b.set_type(2);
  Level islands = level_of({square(2, 11, 5), square(15, 15, 2)});
  insert_islands(islands, b, 2);
  // Only the near island: B to S = (0, 12), S to R0 = (2, 16) (the start of
  // the island's chord nearest to S), the island round, back to S, then B's
  // curve from S on.
  EXPECT_EQ(segments_differ(b, {{0, 0, 30, 0},
                                {30, 0, 30, 30},
                                {30, 30, 0, 30},
                                {0, 30, 0, 12},
                                {0, 12, 2, 16},
                                {2, 16, 2, 11},
                                {2, 11, 7, 11},
                                {7, 11, 7, 16},
                                {7, 16, 2, 16},
                                {2, 16, 0, 12},
                                {0, 12, 0, 0}}),
            "");
  EXPECT_EQ(tvrtest::curve_statuses(b), (std::vector<int>{0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0}));
  EXPECT_EQ(b.type(), 2);
}

TEST_F(Ordering, LeadInShapes) {
  Contour ct = square(0, 0, 10);  // first direction +X, left normal +Y
  straight_side_lead_in(ct, 3, 0);
  EXPECT_EQ(segments_differ(Contour().append(ct.item(0)), {{0, 3, 0, 0}}), "");
  Contour right = square(0, 0, 10);
  straight_side_lead_in(right, 3, 1);
  EXPECT_EQ(segments_differ(Contour().append(right.item(0)), {{0, -3, 0, 0}}), "");
  Contour hook = square(0, 0, 10);
  exit_hook(hook, 4);
  const Curve& h = hook.item(4);
  ASSERT_EQ(h.count(), 4);
  expect_xy({h.item(3).x(), h.item(3).y()}, 2, 2);
  expect_xy({h.item(1).x(), h.item(1).y()}, 1, 0);
  expect_xy({h.item(2).x(), h.item(2).y()}, 2, 1);
}

}  // namespace

namespace {

TEST_F(Ordering, OlderFormSizesTheJumpLeadInByTheRadius) {
  // Two pockets: the second's lead-in has r = 0.6 R = 1.2 (R = 2) instead
  // of 0.6 x item 7; the ring distance and the entry length are arguments.
  Level lv = level_of({square(0, 0, 10), square(30, 0, 10)});
  std::vector<int> table = prepared(lv);
  MachiningOrder order;
  int q = 0;
  order_contours_older(lv, 2, table, q, order, 5, 5, -5, 5, 0);
  EXPECT_EQ(q, 1);
  const Curve& lead = lv.item(1).item(0);
  ASSERT_EQ(lead.status(), 2);
  EXPECT_NEAR(lead.item(0).x(), 32.4f, 1e-4);  // A + 2r (n - u) from A = (30, 5)
  EXPECT_NEAR(lead.item(0).y(), 7.4f, 1e-4);
}

}  // namespace

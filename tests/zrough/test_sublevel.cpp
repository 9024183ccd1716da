// Sub-level cutting: plain passes and ramps chosen per contour, small
// contours skipped, the flattening floor, the depth above a level, the
// set-aside pieces with their own first-move flag and last-height cell, and
// the cutters without a caller in the run.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/penstate.h"
#include "tests/support/recordstream.h"
#include "tests/support/zroughbuild.h"
#include "tests/support/zroughpart.h"
#include "zrough/nurbslib.h"
#include "zrough/passes.h"
#include "zrough/ramps.h"
#include "zrough/settings.h"
#include "zrough/sublevel.h"

namespace {

using tvrtest::marker;
using tvrtest::standing_at;
using tvrtest::Rec;
using Recs = std::vector<Rec>;
// Codes of the records expected below: R for moves above the level, A for the last descent onto
// it, C for points at the level itself.
constexpr int R = -1001, A = -1002, C = -1003;

// With these values a square of side 5 is a small contour for the cutters and one of side 30 is
// not.
CutParams params() {
  CutParams cp;
  cp.radius = 10.0f;
  cp.a = 1.0f;
  cp.c = 5.0f;
  cp.item7 = 8.0f;
  cp.entry_angle = 45.0f;
  return cp;
}

// Takes a copy, so one contour can serve both as it stands and with another type in the same table
// of cases.
Contour typed(Contour ct, int type) {
  ct.set_type(type);
  return ct;
}

// What a cut wrote, with the pass state it left behind for the next one.
struct Cut {
  Recs records;
  PassState ps;
};

// The level and the state are copies, so a test can cut the same level again from a fresh start.
// The cutter takes the last index of the order, hence size - 1, and changes ps, which is handed
// back with the records.
Cut sublevel(Level lv, std::vector<int> order, PassState ps, float s, int result, int variant = 1) {
  tvrtest::RecordStream file;
  cut_sublevel(file.stream(), lv, static_cast<int>(order.size()) - 1, order.data(), params(), ps, s,
               result, variant);
  return {file.records(), ps};
}

// What the given writers write one after the other from the same state.
template <class F>
Recs composed(F f) {
  // Builds the expected records by calling the pass and ramp writers directly. Tests that use it
  // check which writer is chosen, in what order and from what state, not the records of the
  // writers themselves.
  tvrtest::RecordStream file;
  f(file.stream());
  return file.records();
}

// Counts the records with code -1004, the markers that open a first link.
int markers(const Recs& r) {
  int n = 0;
  for (const Rec& x : r) n += x.code == -1004;
  return n;
}

TEST(Sublevel, PlainPassesWhenTheFirstContourHasAnOpenSide) {
  const Level lv = tvrtest::level_of({tvrtest::square(0, 0, 10), tvrtest::square(50, 0, 10)}, 5);
  // The tool stands right above the first contour's start, so that link is a marker and one
  // record. The second link has four records: up to 9, across to (50, 0), down to 6, and the last
  // stretch to 5.
  const Cut cut = sublevel(lv, {0, 1}, standing_at(0, 0, 7), 2.0f, 1);
  // The low link ends where the pass starts: its first record repeats it.
  const Recs expected = {marker(),       {0, 0, 5, C},   {0, 0, 5, C},   {10, 0, 5, C},
                         {10, 10, 5, C}, {0, 10, 5, C},  {0, 0, 5, C},   {0, 0, 9, R},
                         {50, 0, 9, R},  {50, 0, 6, R},  {50, 0, 5, A},  {50, 0, 5, C},
                         {60, 0, 5, C},  {60, 10, 5, C}, {50, 10, 5, C}, {50, 0, 5, C}};
  EXPECT_EQ(cut.records, expected);
  // The start point left in the state is that of the last contour cut, not of the first.
  EXPECT_EQ(cut.ps.start_x, 50.0f);
  EXPECT_EQ(cut.ps.start_y, 0.0f);
  // The order decides, with cyclic indices.
  const Cut rev = sublevel(lv, {1, 2}, standing_at(50, 0, 7), 2.0f, 1);
  ASSERT_GE(rev.records.size(), 2u);
  EXPECT_EQ(rev.records[1], (Rec{50, 0, 5, C}));
  EXPECT_EQ(rev.ps.last_x, 0.0f);
}

TEST(Sublevel, ASmallFirstContourIsSkipped) {
  const Level lv = tvrtest::level_of({tvrtest::square(0, 0, 5), tvrtest::square(50, 0, 30)}, 5);
  // Later in the run: the second contour's link is one within the
  // sub-level (no marker).
  const Cut later = sublevel(lv, {0, 1}, standing_at(100, 100, 7), 2.0f, 0);
  ASSERT_GE(later.records.size(), 4u);
  EXPECT_EQ(markers(later.records), 0);
  EXPECT_EQ(later.records[0], (Rec{100, 100, 11, R}));
  EXPECT_EQ(later.records[1], (Rec{50, 0, 11, R}));
  EXPECT_EQ(later.records[3], (Rec{50, 0, 5, A}));
  EXPECT_EQ(later.records.size(), 4u + 5u);
  // At the start of the run: the second contour makes the first approach.
  PassState start;
  // Skipping must not use up the first approach. The second contour still gets the marker and
  // comes in at height 10, and only then is first_move cleared.
  const Cut first = sublevel(lv, {0, 1}, start, 2.0f, 0);
  EXPECT_EQ(first.records.size(), 4u + 5u);
  EXPECT_EQ(first.records[0], marker());
  EXPECT_EQ(first.records[1], (Rec{50, 0, 10, R}));
  EXPECT_EQ(first.ps.first_move, 0);
  // Another variant ramps backwards, small or not.
  const Cut back = sublevel(lv, {0, 1}, standing_at(100, 100, 7), 2.0f, 0, 0);
  EXPECT_EQ(back.records, composed([&](NbStream* f) {
              PassState ps = standing_at(100, 100, 7);
              // One ps and one fp serve the whole sequence, so each writer carries on from what
              // the one before it left. Fresh values for each contour would give different links.
              int fp = 1;
              const LinkParams lp = params().link();
              write_ramp_pass2(f, lv.item(0), 5, 2, lp, ps, fp, entry_slope(45), 0.1f);
              write_pass(f, lv.item(1), 5, lp, ps, fp, 0.1f);
            }));
}

TEST(Sublevel, RampsForPocketsAndForAFirstContourWithoutEntry) {
  const Level lv = tvrtest::level_of(
      {tvrtest::square(0, 0, 30), tvrtest::square(50, 0, 30), typed(tvrtest::square(0, 50, 30), 2)},
      5);
  const LinkParams lp = params().link();
  const float slope = entry_slope(45.0f);
  // The result argument of 0 gives the first contour no open side to enter by, so it takes a ramp.
  // Contour 1 is neither first nor of type 2 and gets a plain pass; contour 2 takes a ramp for its
  // type alone.
  const Cut cut = sublevel(lv, {0, 1, 2}, standing_at(100, 100, 7), 2.0f, 0);
  EXPECT_EQ(cut.records, composed([&](NbStream* f) {
              PassState ps = standing_at(100, 100, 7);
              int fp = 1;
              write_ramp_pass(f, lv.item(0), 5, 2, lp, ps, fp, slope, 0.1f);
              write_pass(f, lv.item(1), 5, lp, ps, fp, 0.1f);
              write_ramp_pass(f, lv.item(2), 5, 2, lp, ps, fp, slope, 0.1f);
            }));
  // s = 0: plain passes whatever the types.
  const Cut flat = sublevel(lv, {0, 1, 2}, standing_at(100, 100, 7), 0.0f, 0);
  EXPECT_EQ(flat.records, composed([&](NbStream* f) {
              PassState ps = standing_at(100, 100, 7);
              int fp = 1;
              for (int i = 0; i < 3; ++i) write_pass(f, lv.item(i), 5, lp, ps, fp, 0.1f);
            }));
  // A negative s is not 0: the pocket still takes the ramp writer (which
  // finds no ramp to walk and writes the pass).
  const Cut neg = sublevel(lv, {2}, standing_at(100, 100, 7), -2.0f, 1);
  // Five records for the link and five for the pass; ramp records would raise the count.
  EXPECT_EQ(neg.records.size(), 5u + 5u);
}

TEST(Sublevel, SmallTolerancesAreFlattenedAt001) {
  Contour ct;
  ct.append(tvrtest::cubic(0, 0, 0, 10, 10, 10, 10, 0));
  ct.append(tvrtest::segment(10, 0, 0, 0));
  ct.set_toler_(0.001f);
  const Level lv = tvrtest::level_of({ct}, 0);
  // The tool already stands at the contour's start and s is 0, so the link is as short as it can
  // be and no ramp adds records to the count.
  const Cut cut = sublevel(lv, {0}, standing_at(0, 0, 0), 0.0f, 1);
  std::vector<Point3> at001, at0001;
  const std::vector<Point3> poly = tvrtest::polygon_of(ct.item(0));
  bez_polyline(3, poly.data(), at001, 0.01f);
  bez_polyline(3, poly.data(), at0001, 0.001f);
  // Guards the check that follows: if both tolerances gave the same number of points, the count
  // could not show which one was used.
  ASSERT_LT(at001.size(), at0001.size());
  // The link (marker and one record), the cubic's points, the segment's end.
  EXPECT_EQ(cut.records.size(), 2 + at001.size() + 1);
}

TEST(Sublevel, LevelDepth) {
  Contour ct = tvrtest::square(0, 0, 10);
  {
    // depth goes both ways: the extra radius on entry, the result on return. Without a part or
    // without curves it keeps the value it came with.
    float depth = 3.0f;
    level_depth(ct, depth, 15.0f);  // no part: unchanged
    EXPECT_EQ(depth, 3.0f);
    level_depth(Contour(), depth, 15.0f);
    EXPECT_EQ(depth, 3.0f);
  }
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(-50, 50, -50, 50, 20)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  // The flat face at 20 and the extra radius of 3 hold the tool at 23. Level 15 lies 8 below that
  // and level 23 lies at 0. Level 25 is above the tool, and depth is left at 3.
  const struct { float level, expected; } cases[] = {{15.0f, 8.0f}, {23.0f, 0.0f}, {25.0f, 3.0f}};
  for (const auto& k : cases) {
    // Set again for each case, since the result of the last one would otherwise be taken as the
    // extra radius.
    float depth = 3.0f;  // also the extra radius: the tool stands at 23
    level_depth(ct, depth, k.level);
    EXPECT_EQ(depth, k.expected) << k.level;
  }
}

TEST(Sublevel, SetAsidePieces) {
  const CutParams cp = params();
  const LinkParams lp = cp.link();
  const float slope = entry_slope(45.0f);
  Contour open;
  open.append(tvrtest::segment(0, 0, 40, 0));
  open.append(tvrtest::segment(40, 0, 40, 40));
  const Contour closed = tvrtest::square(0, 0, 40);
  struct Case {
    const char* what;
    Contour ct;
    int open;
    int variant;
    int kind;  // 0 nothing, 1 pass, 2 backward ramp, 3 checked ramp
  };
  // An open contour gets a plain pass unless its type is 2; a closed one is ramped even with type
  // 0. The variant chooses between the two ramp writers, and a small contour is dropped before any
  // of this.
  const Case cases[] = {
      {"closed, type 0: ramp", closed, 0, 0, 2},
      {"closed, variant 1: checked ramp", closed, 0, 1, 3},
      {"open, type 0: plain pass", open, 1, 0, 1},
      {"open, type 2: ramp", typed(open, 2), 1, 0, 2},
      {"small: nothing", tvrtest::square(0, 0, 5), 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tvrtest::RecordStream file;
    PassState ps = standing_at(100, 100, 7);
    // The cell and the state's own height differ on purpose, 12 against 7. The expected records
    // start from 12, so the test fails if the link rises from the state's height.
    float cell = 12.0f;  // the last height the driver keeps
    cut_setaside_contour(file.stream(), k.ct, cp, ps, cell, 2.0f, 0, k.open, k.variant, 5.0f);
    const Recs expected = composed([&](NbStream* f) {
      PassState q = standing_at(100, 100, 12);
      int fp = 1;
      if (k.kind == 1) write_pass(f, k.ct, 5, lp, q, fp, 0.1f);
      if (k.kind == 2) write_ramp_pass2(f, k.ct, 5, 2, lp, q, fp, slope, 0.1f);
      if (k.kind == 3) write_ramp_pass3(f, k.ct, 5, 2, lp, q, fp, slope, 0.1f);
    });
    EXPECT_EQ(file.records(), expected);
    // A skipped contour must change neither the cell nor the position, or the next link would
    // start from a place the tool never reached.
    if (k.kind == 0) {
      EXPECT_EQ(cell, 12.0f);
      EXPECT_EQ(ps.last_x, 100.0f);
    } else {
      EXPECT_EQ(cell, 5.0f);       // the cell holds the last height
      EXPECT_EQ(ps.last_z, 7.0f);  // not the pass state
      EXPECT_NE(ps.last_x, 100.0f);
    }
    // The start point follows the last position in every case, the skipped contour included.
    EXPECT_EQ(ps.start_x, ps.last_x);
    EXPECT_EQ(ps.start_y, ps.last_y);
  }
  // The first-move flag is a copy: the first approach clears only it.
  tvrtest::RecordStream file;
  PassState ps = standing_at(100, 100, 7);
  ps.first_move = 1;
  float cell = 7.0f;
  cut_setaside_contour(file.stream(), open, cp, ps, cell, 2.0f, 1, 1, 0, 5.0f);
  EXPECT_EQ(file.records().front(), marker());
  EXPECT_EQ(ps.first_move, 1);
}

TEST(Sublevel, UncheckedCutterRampsWithoutTheSmallTest) {
  const Level lv = tvrtest::level_of({tvrtest::square(0, 0, 5), tvrtest::square(50, 0, 30)}, 5);
  const LinkParams lp = params().link();
  const float slope = entry_slope(45.0f);
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    tvrtest::RecordStream file;
    Level l = lv;
    int order[2] = {0, 1};
    PassState ps = standing_at(100, 100, 7);
    // Contour 0 is small and cut_sublevel would skip it with variant 1; here it is ramped in both
    // variants, and the variant only selects the ramp writer.
    cut_sublevel_unchecked(file.stream(), l, 1, order, params(), ps, 2.0f, 1, 0, variant);
    const Recs expected = composed([&](NbStream* f) {
      PassState q = standing_at(100, 100, 7);
      // The first-move flag reaches the cutter as an argument, while ps has it at 0. The expected
      // state therefore needs it set by hand.
      q.first_move = 1;
      int fp = 1;
      if (variant == 1) {
        write_ramp_pass3(f, lv.item(0), 5, 2, lp, q, fp, slope, 0.1f);
      } else {
        write_ramp_pass2(f, lv.item(0), 5, 2, lp, q, fp, slope, 0.1f);
      }
      write_pass(f, lv.item(1), 5, lp, q, fp, 0.1f);
    });
    EXPECT_EQ(file.records(), expected);
    EXPECT_EQ(ps.first_move, 0);  // the caller's flag: given by value
    EXPECT_EQ(ps.start_x, 50.0f);
  }
}

TEST(Sublevel, GroupedCutterGathersASmallContourWithTheRestOfItsChain) {
  Contour small_one = tvrtest::square(0, 0, 5);
  Contour loops;  // two loops from (50, 0), each returning to it
  const Contour a = tvrtest::square(50, 0, 30), b = tvrtest::square(50, 0, 20);
  for (int k = 0; k < a.count(); ++k) loops.append(a.item(k));
  for (int k = 0; k < b.count(); ++k) loops.append(b.item(k));
  // The mark on the second contour closes the chain that the small one begins, so the third stays
  // out of the group.
  loops.set_tolerance(CHAIN_END_MARK);
  const Contour after = tvrtest::square(200, 0, 50);
  const Level lv = tvrtest::level_of({small_one, loops, after}, 5);
  const LinkParams lp = params().link();
  const float slope = entry_slope(45.0f);

  tvrtest::RecordStream file;
  Level l = lv;
  int order[3] = {0, 1, 2};
  PassState ps = standing_at(100, 100, 7);
  cut_sublevel_grouped(file.stream(), l, 2, order, params(), ps, 2.0f, 1, 0, 1);
  // The small contour is ramped, then the two loops are written as separate passes, each with its
  // own link, although the level holds them as a single contour of eight curves.
  const Recs expected = composed([&](NbStream* f) {
    PassState q = standing_at(100, 100, 7);
    int fp = 1;
    write_ramp_pass3(f, small_one, 5, 2, lp, q, fp, slope, 0.1f);
    write_pass(f, a, 5, lp, q, fp, 0.1f);
    write_pass(f, b, 5, lp, q, fp, 0.1f);
    write_pass(f, after, 5, lp, q, fp, 0.1f);
  });
  EXPECT_EQ(file.records(), expected);

  // Gathering stops at the chain end; splitting cuts the two loops apart.
  Level group;
  // Contours 0 and 1 are taken; the chain end at order position 1 stops the gathering although the
  // range goes on to 2.
  EXPECT_EQ(group_contours(l, order, 0, 2, group), 1);
  ASSERT_EQ(group.count(), 2);
  // The path is back at (50, 0) after four curves, so it is cut there into four and four. The last
  // part carries the mark, which keeps the chain's end behind both loops.
  split_at_return(group);
  ASSERT_EQ(group.count(), 3);
  EXPECT_EQ(group.item(1).count(), 4);
  EXPECT_EQ(group.item(2).count(), 4);
  EXPECT_EQ(group.item(2).tolerance(), CHAIN_END_MARK);
}

TEST(Sublevel, CountChainEnds) {
  Contour end = tvrtest::square(0, 0, 5);
  end.set_tolerance(CHAIN_END_MARK);
  const Contour plain_one = tvrtest::square(0, 0, 5);
  const Level lv = tvrtest::level_of({end, plain_one, end, end});
  const struct {
    std::vector<int> order;
    int expected;
  } cases[] = {{{1}, 0}, {{0, 1}, 1}, {{0, 1, 2, 3}, 2}, {{4, 5}, 1}, {{}, 0}};
  // Contours 0, 2 and 3 are marked, yet the full order counts 2: the mark on its final entry adds
  // nothing. {4, 5} wraps to contours 0 and 1 and gives 1, and an empty order passes -1 as the
  // last index and gives 0.
  for (const auto& k : cases) {
    EXPECT_EQ(count_chain_ends(lv, static_cast<int>(k.order.size()) - 1, k.order.data()),
              k.expected);
  }
}

TEST(Sublevel, ParametersComeFromTheSettings) {
  // The settings are shared by the whole process, so they are reset before the test and again at
  // its end. The checks are EXPECT, which does not return, so the second reset runs even after a
  // mismatch.
  reset_engine_settings();
  EngineSettings& e = engine_settings();
  // The values set are all different, so a parameter filled from the wrong item shows up.
  e.radius = 4;
  e.item20 = 1.5f;
  e.item18 = 6;
  e.item7 = 3;
  e.item10 = 0.25f;
  e.entry_angle = 10;
  const CutParams cp = cut_params();
  EXPECT_EQ(cp.radius, 4.0f);
  EXPECT_EQ(cp.link().a, 1.5f);
  EXPECT_EQ(cp.link().c, 6.0f);
  EXPECT_EQ(cp.link().d, 8.0f);
  EXPECT_EQ(cp.item7, 3.0f);
  EXPECT_EQ(cp.item10, 0.25f);
  EXPECT_EQ(cp.entry_angle, 10.0f);
  reset_engine_settings();
}

}  // namespace

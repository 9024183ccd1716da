// The Z-map path: links, passes, entries and the sub-level driver that read
// their heights from the Z-map and sweep what they write through it; the
// box leads and the free-entry search.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/recordstream.h"
#include "tests/support/tempdir.h"
#include "tests/support/zroughbuild.h"
#include "tests/support/zroughpart.h"
#include "zmap/tool.h"
#include "zmap/zbuf3.h"
#include "zmap/zmap.h"
#include "zrough/passes.h"
#include "zrough/planegeo.h"
#include "zrough/settings.h"
#include "zrough/sublevel.h"
#include "zrough/zpath.h"

namespace {

using tvrtest::Rec;
using Recs = std::vector<Rec>;
constexpr int RAPID = -1001, APPROACH = -1002, CUT = -1003, MARK = -1004;

// The stock of every test: a block at 10 over (-10, -10) - (70, 70), cell
// step 0.5, with a one-cell ridge raised to 14 along X = 30; a ball of
// radius 3.
constexpr float kX1 = -10, kY1 = -10, kX2 = 70, kY2 = 70, kStep = 0.5f, kTop = 10;
constexpr float kRidgeX = 30, kRidgeTop = 14;
constexpr float kBall = 3, kPrecision = 0.1f;

void make_stock(zmap::ZMap& m) {
  ASSERT_EQ(m.create(kX1, kY1, kX2, kY2, kStep, kTop, 0), 0);
  m.raise_along(kRidgeX, -5, kRidgeTop, kRidgeX, 65, kRidgeTop);
}

class ZPath : public ::testing::Test {
 protected:
  // Also called again inside a test for a fresh stock.
  void SetUp() override {
    zb_delete();
    zb_delete_tool(tool);
    tool = nullptr;
    ASSERT_EQ(zb_create(kX1, kY1, kX2, kY2, kStep, kTop), 0);
    zb_raise_line(kRidgeX, -5, kRidgeTop, kRidgeX, 65, kRidgeTop);
    tool = zb_new_tool(kBall, 0, kPrecision);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(zb_set_tool(tool), 0);
    zp.link = {0.0f, 0.0f, 2.0f * kBall};
    zp.radius = kBall;
    zp.step_down = 2.0f;
    zp.height = 1.0f;
    zp.transition = 1.0f;
    zp.slope = 0.1f;
  }
  void TearDown() override {
    zb_delete();
    zb_delete_tool(tool);
    tool = nullptr;
    reset_engine_settings();
  }

  // A pen standing at (x, y, z) after an earlier pass.
  static PassState standing(float x, float y, float z, float dx = 1, float dy = 0) {
    PassState ps;
    ps.last_x = ps.start_x = x;
    ps.last_y = ps.start_y = y;
    ps.last_z = z;
    ps.dir_x = dx;
    ps.dir_y = dy;
    ps.first_move = 0;
    return ps;
  }

  // The current Z-map as a grid of its own (through its save file).
  std::unique_ptr<zmap::ZMap> current_grid() {
    auto m = std::make_unique<zmap::ZMap>();
    const std::string f = dir.file("now.zmap");
    EXPECT_EQ(zb_save(f.c_str()), 0);
    EXPECT_EQ(m->load(f), 0);
    return m;
  }

  // The starting stock with every move between the records swept, markers
  // skipped; compared cell by cell with the current Z-map. Returns the
  // largest difference.
  double replay_difference(const Recs& recs, const Rec* start = nullptr) {
    zmap::ZMap fresh;
    make_stock(fresh);
    zmap::Tool t;
    EXPECT_EQ(t.create(kBall, 0, kPrecision, 0), 0);
    EXPECT_EQ(fresh.attach_tool(&t), 0);
    const Rec* prev = start;
    for (const Rec& r : recs) {
      if (r.code == MARK) continue;
      if (prev != nullptr) {
        fresh.move(static_cast<float>(prev->x), static_cast<float>(prev->y),
                   static_cast<float>(prev->z), static_cast<float>(r.x), static_cast<float>(r.y),
                   static_cast<float>(r.z));
      }
      prev = &r;
    }
    std::unique_ptr<zmap::ZMap> now = current_grid();
    EXPECT_EQ(now->nx(), fresh.nx());
    EXPECT_EQ(now->ny(), fresh.ny());
    double worst = 0;
    for (int32_t j = 0; j < fresh.ny(); ++j) {
      for (int32_t i = 0; i < fresh.nx(); ++i) {
        const double d = std::fabs(static_cast<double>(now->cell(i, j).z) -
                                   static_cast<double>(fresh.cell(i, j).z));
        worst = std::max(worst, d);
      }
    }
    fresh.clear();
    return worst;
  }

  ZbTool* tool = nullptr;
  ZmapPathParams zp;
  tvrtest::RecordStream out;
  tvrtest::TempDir dir{"zpath"};
};

// Records were written with 3 decimals: the replay moves lie up to 0.0005
// off the written ones, which the ball's steep rim turns into small height
// differences; nothing near a missed move (whole millimetres).
constexpr double kReplayTolerance = 0.05;

// ---- the sub-level driver on one contour of each kind, and the replay -----

Contour with_status(Contour c, int status) {
  c.set_status(status);
  return c;
}

Contour with_type(Contour c, int type) {
  c.set_type(type);
  return c;
}

Contour open_line(float x1, float y1, float x2, float y2) {
  Contour c;
  c.append(tvrtest::segment(x1, y1, x2, y2));
  return c;
}

TEST_F(ZPath, EveryMoveOfASubLevelIsSweptIntoTheZMap) {
  engine_settings().part_xmin = 0;
  engine_settings().part_xmax = 60;
  engine_settings().part_ymin = 0;
  engine_settings().part_ymax = 60;
  Level lv = tvrtest::level_of({tvrtest::square(5, 5, 12), with_type(tvrtest::square(40, 5, 12), 2),
                                with_status(tvrtest::square(5, 40, 12), -1),
                                with_status(tvrtest::square(40, 40, 12), -2),
                                open_line(0, 30, 25, 30)},
                               8.0f);
  const int order[] = {0, 1, 2, 3, 4};
  PassState ps;
  cut_sublevel_zmap(out.stream(), lv, 4, order, zp, ps, 2.0f, 1.0f, 4.0f, 0);
  lv.set_z(6.0f);
  cut_sublevel_zmap(out.stream(), lv, 4, order, zp, ps, 2.0f, 1.0f, 4.0f, 0);
  const Recs r = out.records();
  ASSERT_GT(r.size(), 100u);
  EXPECT_LE(replay_difference(r), kReplayTolerance);
  // The pockets were cut down to the second sub-level.
  // Along the contours the ball's bottom stands 3 under its centre (the
  // query also reaches cells a little off the line).
  EXPECT_LT(zb_zmax(11, 5, 0), 3.3);
  EXPECT_LT(zb_zmax(52, 11, 0), 3.3);
  EXPECT_EQ(ps.start_x, ps.last_x);
  EXPECT_EQ(ps.start_y, ps.last_y);
}

TEST_F(ZPath, ALongContourIsSweptAcrossTheChainBoundary) {
  // 10,000 points: 9990 going back and forth along one millimetre, then
  // long strides that fall on both sides of the 9999-point chain boundary.
  Contour ct;
  const float x = 2.0f;
  float y = 2.0f;
  for (int k = 0; k < 9990; ++k) {
    const float from = k % 2 == 0 ? 2.0f : 3.0f;
    ct.append(tvrtest::segment(from, y, 5.0f - from, y));
  }
  for (int k = 0; k < 10; ++k) {
    ct.append(tvrtest::segment(x, y, x, y + 5.0f));
    y += 5.0f;
  }
  PassState ps = standing(2, 2, 4);
  int first_pass = 0;
  write_pass_zmap_nolink(out.stream(), ct, 4.0f, zp, ps, first_pass, 0.01f);
  const Recs r = out.records();
  EXPECT_EQ(r.size(), 10001u);
  EXPECT_LE(replay_difference(r), kReplayTolerance);
  // Every stride was cut: the ball's bottom (3 under its centre) all along.
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LT(zb_zmax(x, 2.0f + 5.0f * static_cast<float>(k) + 2.5f, 0), 1.3);
  }
  EXPECT_EQ(ps.last_y, y);
  EXPECT_EQ(ps.dir_x, 0.0f);
  EXPECT_EQ(ps.dir_y, 1.0f);
}

// What the driver writes for one contour, and what the writer it should
// have picked writes from the same start on the same stock.
struct Picked {
  const char* name;
  Level level;
  void (*expected)(NbStream*, const Contour&, float z, const ZmapPathParams&, PassState&, int&);
};

TEST_F(ZPath, TheDriverPicksTheWriterByKindOfContour) {
  engine_settings().part_xmin = 0;
  engine_settings().part_xmax = 60;
  engine_settings().part_ymin = 0;
  engine_settings().part_ymax = 60;
  auto level3 = [](Level lv) {
    lv.set_geometry_type(3);
    return lv;
  };
  const float s = 2.0f, inner = 1.0f;
  std::vector<Picked> cases = {
      {"pair -2", tvrtest::level_of({with_status(tvrtest::square(5, 5, 12), -2)}, 8),
       [](NbStream* f, const Contour& c, float z, const ZmapPathParams& p, PassState& ps, int& fp) {
         cut_steps_zmap_alternate(f, c, z, 2.0f, 1.0f, p, ps, fp, 0.1f);
       }},
      {"pair -1", tvrtest::level_of({with_status(tvrtest::square(5, 5, 12), -1)}, 8),
       [](NbStream* f, const Contour& c, float z, const ZmapPathParams& p, PassState& ps, int& fp) {
         cut_steps_zmap(f, c, z, 2.0f, 1.0f, p, ps, fp, 0.1f);
       }},
      {"open", tvrtest::level_of({open_line(0, 30, 25, 30)}, 8),
       [](NbStream* f, const Contour& c, float z, const ZmapPathParams& p, PassState& ps, int& fp) {
         Contour led = c;
         EXPECT_EQ(add_box_leads(led, 4.0f, 0), 1);
         write_pass_zmap(f, led, z, p, ps, fp, 0.1f);
       }},
      {"geometry 3", level3(tvrtest::level_of({with_type(tvrtest::square(5, 5, 12), 2)}, 8)),
       [](NbStream* f, const Contour& c, float z, const ZmapPathParams& p, PassState& ps, int& fp) {
         write_helix_zmap2(f, c, z, 2.0f, p, ps, fp, 0.1f);
       }},
      {"type 2", tvrtest::level_of({with_type(tvrtest::square(5, 5, 12), 2)}, 8),
       [](NbStream* f, const Contour& c, float z, const ZmapPathParams& p, PassState& ps, int& fp) {
         write_helix_zmap(f, c, z, 2.0f, p, ps, fp, 0.1f);
       }},
      {"closed", tvrtest::level_of({tvrtest::square(5, 5, 12)}, 8),
       [](NbStream* f, const Contour& c, float z, const ZmapPathParams& p, PassState& ps, int& fp) {
         write_ramp_zmap_forward(f, c, z, z + 2.0f, p, ps, fp, 0.1f);
       }},
  };
  for (Picked& c : cases) {
    SCOPED_TRACE(c.name);
    const int order[] = {0};
    SetUp();
    out.reset();
    PassState a = standing(0, 0, 20);
    cut_sublevel_zmap(out.stream(), c.level, 0, order, zp, a, s, inner, 4.0f, 0);
    const Recs by_driver = out.records();
    TearDown();
    engine_settings().part_xmin = 0;
    engine_settings().part_xmax = 60;
    engine_settings().part_ymin = 0;
    engine_settings().part_ymax = 60;
    SetUp();
    out.reset();
    PassState b = standing(0, 0, 20);
    int first_pass = 1;
    c.expected(out.stream(), c.level.item(0), 8.0f, zp, b, first_pass);
    EXPECT_FALSE(by_driver.empty());
    EXPECT_EQ(by_driver, out.records());
    EXPECT_EQ(a.last_x, b.last_x);
    EXPECT_EQ(a.last_y, b.last_y);
  }
}

TEST_F(ZPath, TheDriverSkipsContoursWithNothingAboveAndNarrowsTheTransition) {
  // Cut the stock down to 8 first: nothing stands above 8 + s / 5 then,
  // but for the ridge.
  ASSERT_EQ(zb_set_level(8.0f), 0);
  Level lv = tvrtest::level_of({tvrtest::square(5, 5, 12)}, 8.0f);
  const int order[] = {0};
  PassState ps = standing(0, 0, 20);
  cut_sublevel_zmap(out.stream(), lv, 0, order, zp, ps, 2.0f, 0, 4, 0);
  EXPECT_TRUE(out.records().empty());

  // A contour 1 from the first point: the transition of the first is at most 0.5, so
  // the descent ends 0.5 before its first point.
  zb_set_level(kTop);
  Level two = tvrtest::level_of({tvrtest::square(5, 5, 12), open_line(0, 4, 20, 4)}, 8.0f);
  const int order2[] = {0};
  PassState p2 = standing(0, 0, 20);
  p2.first_move = 1;
  out.reset();
  cut_sublevel_zmap(out.stream(), two, 0, order2, zp, p2, 2.0f, 0, 4, 0);
  const Recs r = out.records();
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0].code, MARK);
  EXPECT_NEAR(r[1].x, 4.5, 0.0006);
  EXPECT_NEAR(r[1].y, 5.0, 0.0006);
}

// ---- links ------------------------------------------------------------------

struct LinkCase {
  const char* name;
  float lx, ly, lz;  // the pen
  float x0, y0, z;   // the target
  int first_pass;
  bool retracted;
};

TEST_F(ZPath, LinksRetractOverTheZMapAndFlyHighEnough) {
  const LinkCase cases[] = {
      {"short, flat", 10, 10, 6, 15, 10, 6, 0, false},
      {"short, across the ridge", 27.5f, 10, 6, 32.5f, 10, 6, 0, true},
      {"too short to trim, across the ridge", 29, 10, 6, 31, 10, 6, 0, false},
      {"too short to trim, rising", 10, 10, 6, 12, 10, 7, 0, false},
      {"beyond d", 5, 10, 6, 20, 10, 6, 0, true},
      {"short, first pass", 10, 10, 6, 15, 10, 6, 1, false},
      {"rising", 10, 10, 6, 15, 10, 7, 0, true},
      {"first pass across the ridge", 27.5f, 10, 6, 32.5f, 10, 6, 1, true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh block, cut down to 6 everywhere but the ridge.
    TearDown();
    SetUp();
    zp.transition = 0;
    ASSERT_EQ(zb_set_level(6.0f), 0);
    zb_raise_line(kRidgeX, -5, kRidgeTop, kRidgeX, 65, kRidgeTop);
    out.reset();
    PassState ps = standing(c.lx, c.ly, c.lz);
    float sx1, sy1, sx2, sy2;
    float top = -99999.0f;
    if (trim_segment(c.lx, c.ly, c.x0, c.y0, sx1, sy1, sx2, sy2, 3 * kStep, kStep) == 1) {
      top = zb_zmax_segment(sx1, sy1, sx2, sy2, kBall - 2 * kStep);
    }
    int first_pass = c.first_pass;
    write_link_zmap(out.stream(), ps, c.x0, c.y0, c.z, 1, 0, zp, first_pass, 0.1f);
    const Recs r = out.records();
    EXPECT_EQ(first_pass, 0);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), (Rec{c.x0, c.y0, c.z, c.retracted ? APPROACH : CUT}));
    EXPECT_EQ(ps.last_x, c.x0);
    EXPECT_EQ(ps.last_z, c.z);
    double high = -1e9;
    for (const Rec& q : r) {
      if (q.code != MARK) high = std::max(high, q.z);
    }
    if (c.retracted) {
      EXPECT_EQ(r[0], (Rec{c.lx, c.ly, high, RAPID}));
      EXPECT_GE(high + 0.0005, top + zp.step_down + zp.height);
      EXPECT_GE(high + 0.0005, std::max(c.lz, c.z) + zp.step_down + zp.height);
    } else {
      EXPECT_LE(high, std::max(c.lz, c.z) + 0.0005);
    }
    EXPECT_EQ(c.first_pass == 1, r[0].code == MARK || r[1].code == MARK);
  }
}

TEST_F(ZPath, ANarrowToolStillSeesTheRidge) {
  ASSERT_EQ(zb_set_level(6.0f), 0);
  zb_raise_line(kRidgeX, -5, kRidgeTop, kRidgeX, 65, kRidgeTop);
  zp.transition = 0;
  zp.radius = 0.2f;  // R - 2 step is below 0: the query is taken at 0
  zp.link.d = 100;
  PassState ps = standing(26, 10, 6);
  int first_pass = 0;
  write_link_zmap(out.stream(), ps, 34, 10, 6, 1, 0, zp, first_pass, 0.1f);
  const Recs r = out.records();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].code, RAPID);
  EXPECT_GE(r[0].z, kRidgeTop + zp.step_down + zp.height - 0.001);
}

TEST_F(ZPath, TheFirstApproachComesDownOntoThePassThroughItsTurn) {
  PassState ps;  // first move of the run
  int first_pass = 1;
  zp.transition = 2.0f;
  write_link_zmap(out.stream(), ps, 10, 10, 8, 0, 1, zp, first_pass, 0.01f);
  const Recs r = out.records();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0].code, MARK);
  // Above the descent point, 2 back from the target along +Y, at the stock
  // top + s + the caller's height.
  EXPECT_EQ(r[1], (Rec{10, 8, kTop + 3, RAPID}));
  EXPECT_EQ(ps.first_move, 0);
  EXPECT_EQ(first_pass, 0);
  // Down to the turn's top, the turn's inner points, the target.
  size_t k = 2;
  while (k < r.size() && r[k].x == 10 && r[k].y == 8 && r[k].z > 10.0) ++k;
  ASSERT_LT(k, r.size());
  EXPECT_EQ(r[k], (Rec{10, 8, 10, APPROACH}));
  for (size_t i = k + 1; i + 1 < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].code, APPROACH);
    EXPECT_LT(r[i].z, r[i - 1].z);
    EXPECT_GT(r[i].y, r[i - 1].y);
    EXPECT_GT(r[i].z, 8.0);
    EXPECT_LT(r[i].y, 10.0);
  }
  EXPECT_EQ(r.back(), (Rec{10, 10, 8, APPROACH}));
  EXPECT_LE(replay_difference(r), kReplayTolerance);
}

TEST(ZPathTrim, Cases) {
  struct Case {
    float x2, e, f;
    int result;
    float ox1, ox2;
  };
  const Case cases[] = {
      {10, 1.5f, 0.5f, 1, 1.5f, 8.5f},  // long: 7 > 1
      {4, 1.0f, 1.0f, 0, -7, -7},       // exactly 2 f left over
      {4.01f, 1.0f, 1.0f, 1, 1.0f, 3.01f},
      {1, 1.0f, 0.0f, 0, -7, -7},       // shorter than the two ends
      {0, 0.0f, 0.0f, 0, -7, -7},       // no length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x2);
    float ox1 = -7, oy1 = -7, ox2 = -7, oy2 = -7;
    EXPECT_EQ(trim_segment(0, 3, c.x2, 3, ox1, oy1, ox2, oy2, c.e, c.f), c.result);
    EXPECT_FLOAT_EQ(ox1, c.ox1);
    EXPECT_FLOAT_EQ(ox2, c.ox2);
    if (c.result == 1) {
      EXPECT_FLOAT_EQ(oy1, 3.0f);
      EXPECT_FLOAT_EQ(oy2, 3.0f);
    }
  }
}

TEST_F(ZPath, TurnKindsWriteOnlyInnerPointsWithTheirCodes) {
  struct Case {
    int kind;
    int code;
    Rec from, to;  // the two ends of the turn
  };
  // Corner (10, 0, 5), radius 2, direction +X.
  const Case cases[] = {
      {1, APPROACH, {10, 0, 7, 0}, {12, 0, 5, 0}},
      {2, RAPID, {8, 0, 5, 0}, {10, 0, 7, 0}},
      {3, RAPID, {10, 0, 3, 0}, {12, 0, 5, 0}},
      {4, RAPID, {8, 0, 5, 0}, {10, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    out.reset();
    PassState ps = standing(static_cast<float>(c.from.x), 0, static_cast<float>(c.from.z));
    turn_transition(out.stream(), ps, 10, 0, 5, 2, 1, 0, c.kind, 0.01f);
    const Recs r = out.records();
    ASSERT_GE(r.size(), 2u);
    for (const Rec& q : r) {
      EXPECT_EQ(q.code, c.code);
      EXPECT_EQ(q.y, 0.0);
      // Strictly between the two ends, on the corner's side of the chord.
      EXPECT_GT(q.x, std::min(c.from.x, c.to.x));
      EXPECT_LT(q.x, std::max(c.from.x, c.to.x));
      EXPECT_GT(q.z, std::min(c.from.z, c.to.z));
      EXPECT_LT(q.z, std::max(c.from.z, c.to.z));
      EXPECT_LT(std::hypot(q.x - 10, q.z - 5), 2.0);
    }
  }
  out.reset();
  PassState ps = standing(0, 0, 0);
  turn_transition(out.stream(), ps, 10, 0, 5, 0, 1, 0, 1, 0.01f);
  turn_transition(out.stream(), ps, 10, 0, 5, 2, 1, 0, 5, 0.01f);
  EXPECT_TRUE(out.records().empty());
}

// ---- passes, entries, steps ---------------------------------------------------

// The heights of the cutting records, each run of one height once.
std::vector<double> cut_heights(const Recs& r) {
  std::vector<double> h;
  for (const Rec& q : r) {
    if (q.code == CUT && (h.empty() || std::fabs(h.back() - q.z) > 0.0005)) h.push_back(q.z);
  }
  return h;
}

TEST_F(ZPath, CutStepsHeights) {
  struct Case {
    const char* name;
    float a, b, c;
    std::vector<double> heights;
  };
  const Case cases[] = {
      {"step c", 0, 10, 3, {7, 4, 1, 0}},
      {"c = 0: the depth", 0, 10, 0, {0}},
      {"last height within 0.01 of A", 0, 9.005f, 3, {6.005, 3.005, 0.005}},
      {"even steps", 2, 4, 2, {4, 2}},
      {"negative step: once at A", 1, 4, -2, {1}},
      {"step larger than the depth: from A", 0, 2, 3, {0}},
  };
  const Contour sq = tvrtest::square(5, 5, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out.reset();
    PassState ps = standing(0, 0, 20);
    int first_pass = 1;
    cut_steps_zmap(out.stream(), sq, c.a, c.b, c.c, zp, ps, first_pass, 0.1f);
    const std::vector<double> h = cut_heights(out.records());
    ASSERT_EQ(h.size(), c.heights.size());
    for (size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i], c.heights[i], 0.0006);
    EXPECT_EQ(first_pass, 0);
  }
}

TEST_F(ZPath, AlternateStepsReverseAtEveryHeight) {
  const Contour sq = tvrtest::square(5, 5, 10);  // (5,5) (15,5) (15,15) (5,15)
  PassState ps = standing(0, 0, 20);
  int first_pass = 1;
  cut_steps_zmap_alternate(out.stream(), sq, 0, 10, 3, zp, ps, first_pass, 0.1f);
  const Recs r = out.records();
  // The second record of each height's run tells the way round.
  std::vector<double> heights;
  std::vector<double> second_x;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].code != CUT) continue;
    if (heights.empty() || std::fabs(heights.back() - r[i].z) > 0.0005) {
      heights.push_back(r[i].z);
      ASSERT_LT(i + 1, r.size());
      second_x.push_back(r[i + 1].x);
    }
  }
  ASSERT_EQ(heights.size(), 4u);
  // Forward goes (5,5) -> (15,5); reversed (5,5) -> (5,15).
  EXPECT_EQ(second_x, (std::vector<double>{15, 5, 15, 5}));
  EXPECT_EQ(ps.last_x, 5.0f);
  EXPECT_EQ(ps.last_y, 5.0f);
}

TEST_F(ZPath, ReversedPassEndsAtTheFirstPoint) {
  const Contour sq = tvrtest::square(5, 5, 10);
  PassState ps = standing(5, 5, 8);
  int first_pass = 0;
  write_pass_zmap_dir(out.stream(), sq, 8, zp, ps, first_pass, 0.1f, 1);
  EXPECT_EQ(out.records(), (Recs{{5, 5, 8, CUT}, {5, 15, 8, CUT}, {15, 15, 8, CUT},
                                 {15, 5, 8, CUT}, {5, 5, 8, CUT}}));
  EXPECT_EQ(ps.dir_x, -1.0f);
  EXPECT_EQ(ps.dir_y, 0.0f);
}

TEST_F(ZPath, ForwardRampDescendsThenCutsAgainWhatItRampedOver) {
  // Side 40 from (5, 5); from 10 to 8 at slope 0.1: 20 along the first side.
  const Contour sq = tvrtest::square(5, 5, 40);
  zp.transition = 0;
  PassState ps = standing(5, 5, 10);
  int first_pass = 0;
  write_ramp_zmap_forward(out.stream(), sq, 8, 10, zp, ps, first_pass, 0.1f);
  const Recs r = out.records();
  ASSERT_GE(r.size(), 6u);
  const Recs tail(r.end() - 6, r.end());
  EXPECT_EQ(tail, (Recs{{25, 5, 8, APPROACH}, {45, 5, 8, CUT}, {45, 45, 8, CUT},
                        {5, 45, 8, CUT}, {5, 5, 8, CUT}, {25, 5, 8, CUT}}));
  EXPECT_EQ(ps.last_x, 25.0f);
  EXPECT_EQ(ps.dir_x, 1.0f);
  const Rec pen{5, 5, 10, CUT};
  EXPECT_LE(replay_difference(r, &pen), kReplayTolerance);

  // From so high that a side's descent no longer changes the height: the
  // walk ends after a lap instead of going round for ever.
  out.reset();
  PassState p3 = standing(5, 5, 10);
  write_ramp_zmap_forward(out.stream(), sq, 8, 1.0e8f, zp, p3, first_pass, 0.1f);
  const Recs high = out.records();
  ASSERT_FALSE(high.empty());
  EXPECT_EQ(high.back(), (Rec{5, 5, 8, CUT}));
  EXPECT_LT(high.size(), 40u);

  // A slope that never descends: the plain pass.
  out.reset();
  zp.slope = 0;
  PassState p2 = standing(5, 5, 8);
  write_ramp_zmap_forward(out.stream(), sq, 8, 10, zp, p2, first_pass, 0.1f);
  EXPECT_EQ(cut_heights(out.records()), (std::vector<double>{8}));
}

TEST_F(ZPath, ForwardRampGoesAroundAgainWhenTheContourIsShort) {
  // Side 4: a lap descends 1.6 at slope 0.1; 2 takes a lap and a quarter.
  const Contour sq = tvrtest::square(5, 5, 4);
  zp.transition = 0;
  PassState ps = standing(5, 5, 10);
  int first_pass = 0;
  write_ramp_zmap_forward(out.stream(), sq, 8, 10, zp, ps, first_pass, 0.1f);
  const Recs r = out.records();
  size_t approaches = 0;
  for (const Rec& q : r) approaches += q.code == APPROACH ? 1 : 0;
  EXPECT_GE(approaches, 5u);
  EXPECT_EQ(r.back(), (Rec{9, 5, 8, CUT}));
}

TEST_F(ZPath, RampOfThePassTwoWalkWithZMapSweeps) {
  // write_ramp_pass2's ramp: its foot is the contour's end, (5, 5).
  const Contour sq = tvrtest::square(5, 5, 40);
  zp.transition = 0;
  PassState ps = standing(5, 5, 10);
  int first_pass = 0;
  write_ramp_zmap(out.stream(), sq, 8, 2, zp, ps, first_pass, 0.1f);
  const Recs r = out.records();
  // The ramp ends at (5, 5) at 8 as an approach record; the pass follows.
  size_t k = 0;
  while (k < r.size() && r[k].code != CUT) ++k;
  ASSERT_GE(k, 2u);
  EXPECT_EQ(r[k - 1], (Rec{5, 5, 8, APPROACH}));
  EXPECT_EQ(r[k - 2], (Rec{5, 25, 10, APPROACH}));
  EXPECT_EQ(Recs(r.begin() + static_cast<long>(k), r.end()),
            (Recs{{5, 5, 8, CUT}, {45, 5, 8, CUT}, {45, 45, 8, CUT}, {5, 45, 8, CUT},
                  {5, 5, 8, CUT}}));
  const Rec pen{5, 5, 10, CUT};
  EXPECT_LE(replay_difference(r, &pen), kReplayTolerance);
}

TEST_F(ZPath, HelixFormsRingTheirCurvesAndEnd) {
  // Square of side 10: curves (5,5)-(15,5), (15,5)-(15,15), (15,15)-(5,15),
  // (5,15)-(5,5).
  const Contour sq = tvrtest::square(5, 5, 10);
  zp.transition = 0;
  zp.slope = 0.05f;
  {
    PassState ps = standing(0, 0, 12);
    int first_pass = 0;
    write_helix_zmap2(out.stream(), sq, 8, 2, zp, ps, first_pass, 0.1f);
    const Recs r = out.records();
    const std::vector<double> h = cut_heights(r);
    EXPECT_EQ(h.front(), 10.0);
    EXPECT_EQ(h.back(), 8.0);
    EXPECT_EQ(r.back(), (Rec{5, 5, 8, CUT}));
    EXPECT_EQ(ps.last_x, 5.0f);
    const Rec pen{0, 0, 12, CUT};
    EXPECT_LE(replay_difference(r, &pen), kReplayTolerance);
  }
  {
    out.reset();
    SetUp();
    PassState ps = standing(0, 0, 12);
    int first_pass = 0;
    write_helix_zmap(out.stream(), sq, 8, 2, zp, ps, first_pass, 0.1f);
    const Recs r = out.records();
    // The ring is curves 1 and 2, from (15, 5) to (5, 15); the last curve
    // is cut after the laps.
    size_t k = 0;
    while (k < r.size() && r[k].code != CUT) ++k;
    ASSERT_LT(k, r.size());
    EXPECT_EQ(r[k], (Rec{15, 5, 10, CUT}));
    EXPECT_EQ(Recs(r.end() - 2, r.end()), (Recs{{5, 15, 8, CUT}, {5, 5, 8, CUT}}));
    EXPECT_EQ(ps.dir_y, -1.0f);
  }
}

// ---- the Z-map height test ------------------------------------------------------

TEST_F(ZPath, ZmapAboveByStatusAndByHeight) {
  struct Case {
    const char* name;
    Contour ct;
    float height, distance;
    int above;
  };
  const Case cases[] = {
      {"pair -1 over nothing", with_status(tvrtest::square(100, 100, 5), -1), 50, 5, 1},
      {"pair -2", with_status(tvrtest::square(5, 5, 5), -2), 50, 5, 1},
      {"stock over the fifth", tvrtest::square(5, 5, 5), 8.9f, 5, 1},
      {"stock at the fifth", tvrtest::square(5, 5, 5), 9.0f, 5, 0},
      {"a later curve on the ridge", tvrtest::polygon({{20, 5}, {kRidgeX, 5}, {20, 10}}), 11, 5, 1},
      {"outside the Z-map", tvrtest::square(500, 500, 5), -50, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zmap_above(c.ct, 1.0f, c.height, c.distance), c.above);
  }
}

TEST_F(ZPath, TheUncheckedSubLevelAsksTheZMapThroughTheHook) {
  install_zmap_sublevel_hooks();
  engine_settings().use_zmap = 1;
  engine_settings().step_down = 2;
  CutParams cp;
  cp.radius = 3;
  cp.item7 = 1;
  Level lv = tvrtest::level_of({tvrtest::square(5, 5, 5)}, 9.7f);  // nothing above 10.1
  const int order[] = {0};
  PassState ps = standing(0, 0, 20);
  cut_sublevel_unchecked(out.stream(), lv, 0, order, cp, ps, 0, 0, 1, 1);
  EXPECT_TRUE(out.records().empty());
  lv.set_z(9.0f);
  cut_sublevel_unchecked(out.stream(), lv, 0, order, cp, ps, 0, 0, 1, 1);
  EXPECT_FALSE(out.records().empty());
  set_zmap_sublevel_hooks({});
}

// ---- the part box ----------------------------------------------------------------

class Box : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineSettings& e = engine_settings();
    e.part_xmin = 0;
    e.part_xmax = 100;
    e.part_ymin = 0;
    e.part_ymax = 50;
  }
  void TearDown() override { reset_engine_settings(); }
};

TEST(InRectangle, IsStrict) {
  struct Case {
    float x, y;
    int inside;
  };
  const Case cases[] = {{5, 5, 1}, {0, 5, 0}, {10, 5, 0}, {5, 0, 0}, {5, 10, 0},
                        {0.001f, 9.999f, 1}, {-1, 5, 0}, {5, 11, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(in_rectangle(c.x, c.y, 0, 0, 10, 10), c.inside);
  }
}

TEST_F(Box, SideDirection) {
  struct Case {
    const char* name;
    float x, y;
    int found;
    float dx, dy;
  };
  const Case cases[] = {
      {"left", 0, 20, 1, -1, 0},          {"top", 40, 50, 1, 0, 1},
      {"right", 100, 20, 1, 1, 0},        {"bottom", 40, 0, 1, 0, -1},
      {"corner: left first", 0, 50, 1, -1, 0}, {"corner bottom right: right", 100, 0, 1, 1, 0},
      {"within the band", 0.5f, 20, 1, -1, 0}, {"band outside", 40, 50.4f, 1, 0, 1},
      {"past the band", 0.6f, 20, 0, 7, 7},    {"inside", 50, 25, 0, 7, 7},
      {"past a corner", -0.3f, 50.3f, 1, -1, 0}, {"beyond a corner", -1, 51, 0, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float dx = 7, dy = 7;
    EXPECT_EQ(box_side_direction(c.x, c.y, dx, dy), c.found);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
}

TEST_F(Box, NearestSide) {
  struct Case {
    float x, y, dx, dy;
  };
  const Case cases[] = {
      {10, 25, -1, 0}, {50, 45, 0, 1}, {95, 20, 1, 0}, {50, 3, 0, -1},
      {-30, 25, -1, 0}, {50, 200, 0, 1}, {25, 25, -1, 0},  // tie left / bottom / top: left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    float dx = 7, dy = 7;
    nearest_box_side(c.x, c.y, dx, dy);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
}

TEST_F(Box, LeadsFromTheBoxSides) {
  // An open contour from the left side to the top side.
  Contour ct;
  ct.append(tvrtest::segment(0, 20, 30, 20)).append(tvrtest::segment(30, 20, 30, 50));
  Contour both = ct;
  EXPECT_EQ(add_box_leads(both, 5, 0), 2);
  ASSERT_EQ(both.count(), 4);
  float x1, y1, x2, y2;
  both.item(0).ends(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<float>{x1, y1, x2, y2}), (std::vector<float>{-5, 20, 0, 20}));
  both.item(3).ends(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<float>{x1, y1, x2, y2}), (std::vector<float>{30, 50, 30, 55}));
  Contour front = ct;
  EXPECT_EQ(add_box_leads(front, 5, 1), 1);
  EXPECT_EQ(front.count(), 3);
  // Inner ends get nothing.
  Contour inner;
  inner.append(tvrtest::segment(10, 10, 20, 10));
  EXPECT_EQ(add_box_leads(inner, 5, 0), 0);
  EXPECT_EQ(inner.count(), 1);
}

TEST_F(Box, LeadFromTheNearestSideWhereThePartIsNot) {
  // No part model loaded: every query answers nothing, so the lead is put.
  Contour ct;
  ct.append(tvrtest::segment(10, 25, 30, 25));
  EXPECT_EQ(add_box_lead(ct, 3), 1);
  ASSERT_EQ(ct.count(), 2);
  float x1, y1, x2, y2;
  ct.item(0).ends(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<float>{x1, y1, x2, y2}), (std::vector<float>{7, 25, 10, 25}));
}

TEST_F(Box, LeadRefusedWhereThePartIs) {
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(-20, 120, -20, 70, 5)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  Contour ct;
  ct.append(tvrtest::segment(10, 25, 30, 25));
  EXPECT_EQ(add_box_lead(ct, 3), 0);
  EXPECT_EQ(ct.count(), 1);
}

TEST_F(Box, FreeEntryOnThePart) {
  // The part: a plate at 10 over the box (0..100 x 0..50), queried with a
  // flat tool of radius 1 (over its edges the query answers 10.2).
  tvrtest::ZroughPart part(TVR_SOURCE_DIR "/install", {tvrtest::flat_facet(0, 100, 0, 50, 10)},
                           0.0f, 1.0f);
  ASSERT_TRUE(part.loaded());
  struct Case {
    const char* name;
    Contour ct;
    float height, length;
    int sw;
    int found;
    float x, y;
  };
  const Case cases[] = {
      // Along the bottom edge going +X the probe goes out to -Y, off the part.
      {"curve at the edge", tvrtest::polygon({{0, 0}, {100, 0}, {100, 50}}), 10.2f, 6, 0, 1, 50, 0},
      // An inner curve: the probe stays on the plate and inside the box.
      {"inner curve", tvrtest::polygon({{20, 20}, {80, 20}, {80, 40}}), 10, 6, 0, 0, 0, 0},
      // The first curve is too short; the second one, on the right edge
      // going +Y, probes out to +X.
      {"short curve skipped", tvrtest::polygon({{100, 0}, {100, 50}, {0, 0}}), 10, 60, 0, 0, 0, 0},
      {"edge, height 0.1 below", tvrtest::polygon({{0, 0}, {100, 0}, {100, 50}}), 10.1f, 6, 0, 0, 0,
       0},
      {"edge, height 0.1 below, switch 1", tvrtest::polygon({{0, 0}, {100, 0}, {100, 50}}), 10.1f,
       6, 1, 1, 50, 0},
      {"edge, height 0.3 below, switch 1", tvrtest::polygon({{0, 0}, {100, 0}, {100, 50}}), 9.9f,
       6, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float x = 0, y = 0;
    EXPECT_EQ(find_free_entry(c.ct, x, y, c.height, c.length, c.sw), c.found);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(ZPath, FreeEntryOnTheZMap) {
  engine_settings().part_xmin = 0;
  engine_settings().part_xmax = 60;
  engine_settings().part_ymin = 0;
  engine_settings().part_ymax = 60;
  float x = 0, y = 0;
  // The stock stands at 10 everywhere on the grid: a probe from the edge
  // going out of the box qualifies at height 10.
  EXPECT_EQ(find_free_entry_zmap(tvrtest::polygon({{0, 0}, {20, 0}, {20, 20}}), x, y, 10, 6, 0, 1),
            1);
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(y, 0.0f);
  // Across the ridge the probe finds 14.
  EXPECT_EQ(find_free_entry_zmap(tvrtest::polygon({{kRidgeX - 3, 40}, {kRidgeX - 3, 10}, {50, 10}}),
                                 x, y, 10, 6, 0, 1),
            0);
  // Inside the box with stock all along: no.
  EXPECT_EQ(find_free_entry_zmap(tvrtest::polygon({{10, 10}, {20, 10}, {20, 20}}), x, y, 10, 6, 0, 1),
            0);
}

}  // namespace

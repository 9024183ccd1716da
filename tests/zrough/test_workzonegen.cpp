// The sample workzone generator: part loops, rings and stock on small
// pockets, the order of the loops, the streams as the level reader sees
// them, the sample workzone checked against the part queries, and the
// mkworkzone program.

#include "tests/support/workzonegen.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/fort2c.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/outildat.h"
#include "partdata/reperes.h"
#include "tests/support/files.h"
#include "tests/support/testenv.h"
#include "zrough/levelread.h"
#include "zrough/nurbsbin.h"
#include "zrough/roughpar.h"
#include "zrough/settings.h"

namespace {

using slicer::Loop;
using slicer::Pt;
using stlpart::Triangle;
using stlpart::Vertex;

// ---- Parts made of rectangles ----------------------------------------------

struct Rect {
  float x0, x1, y0, y1;
};

void quad(std::vector<Triangle>& t, Vertex a, Vertex b, Vertex c, Vertex d) {
  t.push_back({{a, b, c}});
  t.push_back({{a, c, d}});
}

// A horizontal face over the rectangle minus the holes (cut along every
// hole side), facing up.
void face(std::vector<Triangle>& t, Rect r, float z, const std::vector<Rect>& holes = {}) {
  std::vector<float> xs{r.x0, r.x1}, ys{r.y0, r.y1};
  for (const Rect& h : holes) {
    xs.insert(xs.end(), {h.x0, h.x1});
    ys.insert(ys.end(), {h.y0, h.y1});
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
      const float cx = 0.5f * (xs[i] + xs[i + 1]), cy = 0.5f * (ys[j] + ys[j + 1]);
      bool hole = cx < r.x0 || cx > r.x1 || cy < r.y0 || cy > r.y1;
      for (const Rect& h : holes) hole = hole || (cx > h.x0 && cx < h.x1 && cy > h.y0 && cy < h.y1);
      if (!hole)
        quad(t, {xs[i], ys[j], z}, {xs[i + 1], ys[j], z}, {xs[i + 1], ys[j + 1], z}, {xs[i], ys[j + 1], z});
    }
}

// The four walls of a rectangle from zb to zt; facing out of it (a boss)
// or into it (a pocket).
void walls(std::vector<Triangle>& t, Rect r, float zb, float zt, bool pocket) {
  Pt c[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  if (pocket) std::reverse(c, c + 4);
  for (int k = 0; k < 4; ++k) {
    const Pt& a = c[k];
    const Pt& b = c[(k + 1) % 4];
    const float ax = float(a.x), ay = float(a.y), bx = float(b.x), by = float(b.y);
    quad(t, {ax, ay, zb}, {bx, by, zb}, {bx, by, zt}, {ax, ay, zt});
  }
}

// A block [0, 60]^2, 10 high, with a 40 x 40 pocket down to 0; with_boss
// adds a 10 x 10 boss in its middle, up to the block's top.
std::vector<Triangle> pocket_part(bool with_boss) {
  std::vector<Triangle> t;
  const Rect block{0, 60, 0, 60}, pocket{10, 50, 10, 50}, boss{25, 35, 25, 35};
  face(t, block, 10, {pocket});
  walls(t, block, 0, 10, false);
  walls(t, pocket, 0, 10, true);
  if (with_boss) {
    face(t, pocket, 0, {boss});
    face(t, boss, 10);
    walls(t, boss, 0, 10, false);
  } else {
    face(t, pocket, 0);
  }
  return t;
}

// A block [0, 80] x [0, 60], 10 high, with a large closed pocket and a
// small slot open on the side y = 0 (the block's own outer walls are left
// out: their edges lie under the top face's).
std::vector<Triangle> slot_part() {
  std::vector<Triangle> t;
  const Rect block{0, 80, 0, 60}, pocket{10, 70, 20, 50}, slot{30, 44, 0, 12};
  face(t, block, 10, {pocket, slot});
  walls(t, pocket, 0, 10, true);
  face(t, pocket, 0);
  face(t, slot, 0);
  quad(t, {30, 12, 0}, {44, 12, 0}, {44, 12, 10}, {30, 12, 10});
  quad(t, {30, 0, 0}, {30, 12, 0}, {30, 12, 10}, {30, 0, 10});
  quad(t, {44, 12, 0}, {44, 0, 0}, {44, 0, 10}, {44, 12, 10});
  return t;
}

// ---- Geometry checks ------------------------------------------------------

double segment_distance(const Pt& p, const Pt& a, const Pt& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double u = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(a.x + u * dx - p.x, a.y + u * dy - p.y);
}

double loop_distance(const Pt& p, const Loop& l) {
  double best = 1e30;
  for (std::size_t i = 0; i + 1 < l.size(); ++i) best = std::min(best, segment_distance(p, l[i], l[i + 1]));
  return best;
}

// Distance from a point inside the rectangle to its sides.
double inside_distance(const Pt& p, Rect r) {
  return std::min({p.x - r.x0, r.x1 - p.x, p.y - r.y0, r.y1 - p.y});
}

void expect_closed_and_started_low(const Loop& l, const char* what) {
  ASSERT_GE(l.size(), 4u) << what;
  EXPECT_EQ(l.front().x, l.back().x) << what;
  EXPECT_EQ(l.front().y, l.back().y) << what;
  for (const Pt& p : l) {
    EXPECT_TRUE(p.y > l.front().y || (p.y == l.front().y && p.x >= l.front().x)) << what;
  }
}

constexpr double R = 5, t = 0.5, step = 6, g = R / 20;

// Each segment of a ring, seen from its middle: a point a little to its
// left lies farther from the part than the ring (the region still to clear
// is on the left). clearance gives a point's distance to the part.
template <class Clearance>
void expect_region_on_the_left(const Loop& ring, Clearance clearance) {
  constexpr double aside = 0.1;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    const Pt& a = ring[i];
    const Pt& b = ring[i + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len < 1e-9) continue;
    const Pt m{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
    const Pt left{m.x - aside * (b.y - a.y) / len, m.y + aside * (b.x - a.x) / len};
    EXPECT_GT(clearance(left), clearance(m) + 0.5 * aside) << "segment at (" << m.x << ", " << m.y << ")";
  }
}

workzonegen::Workzone build(const std::vector<Triangle>& tris, const workzonegen::Options& opt = {}) {
  workzonegen::Workzone wz;
  std::string error;
  EXPECT_TRUE(workzonegen::build(tris, opt, wz, error)) << error;
  return wz;
}

TEST(WorkzoneGen, PocketLoopRingsAndLevels) {
  const workzonegen::Workzone wz = build(pocket_part(false));
  // Top 10, bottom 0 + corner radius 1 + thickness 0.5, steps of 4.
  std::vector<float> zs;
  for (const auto& lv : wz.levels) zs.push_back(lv.z);
  EXPECT_EQ(zs, (std::vector<float>{6, 2, 1.5f}));
  const Rect pocket{10, 50, 10, 50};
  for (const auto& lv : wz.levels) {
    ASSERT_EQ(lv.part.size(), 1u) << lv.z;
    const Loop& loop = lv.part[0];
    expect_closed_and_started_low(loop, "part loop");
    // The tool's centre keeps its radius and the thickness off the walls,
    // and no more than two cells beyond.
    for (const Pt& p : loop) {
      EXPECT_GE(inside_distance(p, pocket), R + t) << p.x << " " << p.y;
      EXPECT_LE(inside_distance(p, pocket), R + t + 2 * g) << p.x << " " << p.y;
    }
    // The part (outside) on the left: clockwise.
    EXPECT_LT(slicer::signed_area(loop), 0);
    // Rings one step apart, each inside the one before, turning the other
    // way: the region they still have to clear on their left.
    ASSERT_EQ(lv.rings.size(), 2u) << lv.z;
    const Loop* outer = &loop;
    for (const Loop& ring : lv.rings) {
      expect_closed_and_started_low(ring, "ring");
      EXPECT_GT(slicer::signed_area(ring), 0);
      expect_region_on_the_left(ring, [&](const Pt& p) { return inside_distance(p, pocket); });
      for (const Pt& p : ring) EXPECT_NEAR(loop_distance(p, *outer), step, 0.1) << p.x << " " << p.y;
      outer = &ring;
    }
    EXPECT_TRUE(lv.stock.empty());
  }
}

TEST(WorkzoneGen, BossAddsAnIslandLoopAfterThePocket) {
  const workzonegen::Workzone wz = build(pocket_part(true));
  const Rect boss{25, 35, 25, 35};
  for (const auto& lv : wz.levels) {
    ASSERT_EQ(lv.part.size(), 2u) << lv.z;
    EXPECT_LT(slicer::signed_area(lv.part[0]), 0);
    const Loop& island = lv.part[1];
    expect_closed_and_started_low(island, "island");
    // The boss inside, on the left: counter-clockwise.
    EXPECT_GT(slicer::signed_area(island), 0);
    for (const Pt& p : island) {
      const double dx = std::max({boss.x0 - p.x, 0.0, p.x - boss.x1});
      const double dy = std::max({boss.y0 - p.y, 0.0, p.y - boss.y1});
      const double d = std::hypot(dx, dy);
      EXPECT_GE(d, R + t - 1e-3) << p.x << " " << p.y;
      EXPECT_LE(d, R + t + 2 * g) << p.x << " " << p.y;
    }
  }
  // The gap between the walls and the boss leaves 3.5 for the tool's centre:
  // with a step of 1, rings along the walls (and small ones in the corners,
  // where the gap is wider) turn counter-clockwise, rings round the boss
  // clockwise, each keeping the region between them on its left.
  workzonegen::Options fine;
  fine.sets = {{7, 1}};
  const workzonegen::Workzone wf = build(pocket_part(true), fine);
  ASSERT_FALSE(wf.levels.empty());
  const Rect pocket{10, 50, 10, 50};
  for (const auto& lv : wf.levels) {
    int round_boss = 0, along_walls = 0;
    for (const Loop& ring : lv.rings) {
      bool nearer_boss = true;
      for (const Pt& p : ring) {
        const double dx = std::max({boss.x0 - p.x, 0.0, p.x - boss.x1});
        const double dy = std::max({boss.y0 - p.y, 0.0, p.y - boss.y1});
        nearer_boss = nearer_boss && std::hypot(dx, dy) < inside_distance(p, pocket);
      }
      if (nearer_boss) {
        EXPECT_LT(slicer::signed_area(ring), 0) << "a ring round the boss, level " << lv.z;
        ++round_boss;
      } else {
        EXPECT_GT(slicer::signed_area(ring), 0) << "a ring along the walls, level " << lv.z;
        ++along_walls;
      }
    }
    EXPECT_EQ(round_boss, 1) << lv.z;
    EXPECT_GE(along_walls, 1) << lv.z;
  }
}

TEST(WorkzoneGen, OpenSideLoopComesFirst) {
  const workzonegen::Workzone wz = build(slot_part());
  ASSERT_FALSE(wz.levels.empty());
  for (const auto& lv : wz.levels) {
    ASSERT_EQ(lv.part.size(), 2u) << lv.z;
    const Loop& slot = lv.part[0];
    const Loop& pocket = lv.part[1];
    EXPECT_LT(std::fabs(slicer::signed_area(slot)), std::fabs(slicer::signed_area(pocket)));
    double low = 1e30;
    for (const Pt& p : slot) low = std::min(low, p.y);
    EXPECT_LT(low, 0) << "the slot's loop reaches out of the stock";
    for (const Pt& p : pocket) EXPECT_GT(p.y, 20);
  }
}

TEST(WorkzoneGen, StockIsWhatLoopsAndRingsLeave) {
  workzonegen::Options opt;
  opt.sets = {{7, 12}};  // rings too far apart to clear between them
  const workzonegen::Workzone wz = build(pocket_part(false), opt);
  for (const auto& lv : wz.levels) {
    ASSERT_FALSE(lv.stock.empty()) << lv.z;
    for (const Loop& s : lv.stock) {
      expect_closed_and_started_low(s, "stock");
      for (const Pt& p : s) {
        EXPECT_GT(loop_distance(p, lv.part[0]), R - g);
        for (const Loop& ring : lv.rings) EXPECT_GT(loop_distance(p, ring), R - g);
        EXPECT_GT(inside_distance(p, {10, 50, 10, 50}), R + t);
      }
    }
  }
  opt.stock = false;
  for (const auto& lv : build(pocket_part(false), opt).levels) EXPECT_TRUE(lv.stock.empty());
}

TEST(WorkzoneGen, LevelCountAndBadInput) {
  workzonegen::Options opt;
  opt.levels = 3;
  const workzonegen::Workzone wz = build(pocket_part(false), opt);
  ASSERT_EQ(wz.levels.size(), 3u);
  EXPECT_FLOAT_EQ(wz.levels[0].z, 10 - 8.5f / 3);
  EXPECT_FLOAT_EQ(wz.levels[2].z, 1.5f);

  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> sets;
    float cell;
    const char* says;
  };
  const Case cases[] = {
      {"a grid too fine", {}, 0.001f, "--cell"},
      {"no ring step", {{7, 0}}, 0, "item 7"},
      {"no tool", {{3, 0}, {4, 0}}, 0, "radius"},
      {"an item beyond the set", {{141, 1}}, 0, "141"},
  };
  for (const Case& c : cases) {
    workzonegen::Options o;
    o.sets = c.sets;
    o.cell = c.cell;
    workzonegen::Workzone w;
    std::string error;
    EXPECT_FALSE(workzonegen::build(pocket_part(false), o, w, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  workzonegen::Workzone w;
  std::string error;
  EXPECT_FALSE(workzonegen::build({}, {}, w, error));
}

// ---- Files ----------------------------------------------------------------

void reset_part_modules() {
  libbase_reset();
  outbase_reset();
  bs_reset();
  reperes_reset();
}

class WorkzoneFiles : public testing::Test {
 protected:
  void SetUp() override {
    reset_part_modules();
    nb_reset_byte_swap();
  }
  void TearDown() override {
    reset_part_modules();
    nb_reset_byte_swap();
  }
  TestEnv env_{TVR_SOURCE_DIR "/install"};
};

// Reads every level of a stream back through the engine's level reader.
std::vector<Level> read_back(const std::string& path, bool stock) {
  std::vector<Level> out;
  std::unique_ptr<NbStream> s = open_stream(path.c_str(), "r+b");
  for (;;) {
    Level lv;
    const int r = stock ? read_stock_level(s.get(), lv) : read_level(s.get(), lv);
    if (r != 1) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(lv.count(), 0);
      break;
    }
    out.push_back(std::move(lv));
  }
  return out;
}

void expect_streams_match(const TestEnv& env, const workzonegen::Workzone& wz) {
  const struct {
    const char* name;
    bool stock;
    std::vector<Loop> workzonegen::Level::*loops;
  } streams[] = {{"contour.bin", false, &workzonegen::Level::part},
                 {"plans.bin", false, &workzonegen::Level::rings},
                 {"matiere.bin", true, &workzonegen::Level::stock}};
  for (const auto& s : streams) {
    const std::vector<Level> levels = read_back(env.tmp_file(s.name), s.stock);
    ASSERT_EQ(levels.size(), wz.levels.size()) << s.name;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const Level& lv = levels[k];
      const std::vector<Loop>& want = wz.levels[k].*s.loops;
      EXPECT_EQ(lv.z(), wz.levels[k].z) << s.name;
      float dx = 0, dy = 0;
      lv.drill_point(dx, dy);
      EXPECT_EQ(dx, wz.drill_x);
      EXPECT_EQ(dy, wz.drill_y);
      ASSERT_EQ(lv.count(), static_cast<int>(want.size())) << s.name << " level " << k + 1;
      for (int c = 0; c < lv.count(); ++c) {
        const Contour& ct = lv.item(c);
        ASSERT_EQ(ct.count(), static_cast<int>(want[static_cast<std::size_t>(c)].size()) - 1);
        float x1, y1, x2, y2, u1, v1, u2, v2;
        ct.item(0).ends(x1, y1, x2, y2);
        ct.item(ct.count() - 1).ends(u1, v1, u2, v2);
        EXPECT_EQ(x1, u2) << "closed";
        EXPECT_EQ(y1, v2) << "closed";
        EXPECT_EQ(x1, static_cast<float>(want[static_cast<std::size_t>(c)][0].x));
        EXPECT_FLOAT_EQ(ct.tolerance(), 0.01f);
      }
    }
  }
}

TEST_F(WorkzoneFiles, StreamsReadBackInBothByteOrders) {
  const std::vector<Triangle> tris = pocket_part(false);
  for (bool big : {false, true}) {
    workzonegen::Options opt;
    opt.big_endian = big;
    opt.sets = {{7, 12}};  // some stock too
    const workzonegen::Workzone wz = build(tris, opt);
    std::string error;
    ASSERT_TRUE(workzonegen::write(tris, wz, opt, error)) << error;
    const std::string bytes = tvrtest::read_file(env_.tmp_file("contour.bin"));
    EXPECT_EQ(bytes.substr(0, 4), big ? std::string("\0\0\1\0", 4) : std::string("\0\1\0\0", 4));
    expect_streams_match(env_, wz);
    const std::vector<Level> stock = read_back(env_.tmp_file("matiere.bin"), true);
    bool any = false;
    for (const Level& lv : stock) any = any || lv.count() > 0;
    EXPECT_TRUE(any);
  }
}

TEST_F(WorkzoneFiles, TheSampleLoadsAndEveryLoopClearsThePart) {
  std::vector<Triangle> tris;
  ASSERT_EQ(stlpart::read_file(TVR_SOURCE_DIR "/samples/pocket.stl", tris), stlpart::Status::ok);
  const workzonegen::Workzone wz = build(tris);
  std::string error;
  ASSERT_TRUE(workzonegen::write(tris, wz, {}, error)) << error;
  expect_streams_match(env_, wz);

  int nitems = 0, lablen = 0;
  dimpar(&nitems, &lablen);
  std::vector<float> items(static_cast<std::size_t>(nitems));
  std::vector<char> labels(static_cast<std::size_t>(nitems * lablen));
  lipar(items.data(), labels.data(), lablen);
  EXPECT_EQ(items[0], 1.0f);
  EXPECT_EQ(items[1], 1.0f);
  EXPECT_EQ(items[3], 5.0f);
  EXPECT_EQ(items[6], 6.0f);
  EXPECT_EQ(items[9], 0.5f);
  EXPECT_EQ(items[10], 4.0f);

  rep_load(REP_CALCUL, (env_.zone() + "/outil1.mul").c_str());
  float box[6] = {};
  const int mode = 2;
  boxpiece(&mode, box);
  const float block[6] = {0, 120, 0, 80, 0, 30};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], block[k]) << k;

  const int du = 10, ru = 11;
  int st = -1;
  lipiece(&du, &ru, &st);
  ASSERT_EQ(st, 0);
  // The real tool: corner radius rc, outer radius R.
  const float rc = items[2], r = items[3] - items[2];
  const int n = 1;
  outbini(&rc, &r, &n);
  const float extra = 0;
  int checked = 0;
  for (const auto& lv : wz.levels) {
    // The bottom level stands at the floor plus the corner radius and the
    // thickness; the part query adds its margin of 0.06 there.
    const float allowance = &lv == &wz.levels.back() ? 0.0601f : 0.0f;
    std::vector<const Loop*> loops;
    for (const Loop& l : lv.part) loops.push_back(&l);
    for (const Loop& l : lv.rings) loops.push_back(&l);
    for (const Loop* l : loops)
      for (const Pt& p : *l) {
        const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
        float h = 0;
        int qs = 0;
        outbzpt(&x, &y, &extra, &h, &qs);
        ASSERT_EQ(qs, 0);
        EXPECT_LE(h, lv.z + allowance) << "at (" << x << ", " << y << ") level " << lv.z;
        ++checked;
      }
  }
  EXPECT_GT(checked, 100);
  // The drilling point file: the deepest point of the first level, at the top.
  EXPECT_EQ(tvrtest::read_file(env_.zone_file("outil1.per")),
            [&] {
              char buf[80];
              std::snprintf(buf, sizeof buf, "%.3f %.3f 30.000\r\n", double(wz.drill_x), double(wz.drill_y));
              return std::string(buf);
            }());
  EXPECT_NEAR(wz.drill_x, 35, 0.5);
  EXPECT_NEAR(wz.drill_y, 45, 0.5);
}

TEST_F(WorkzoneFiles, RoughingSetUpReadsTheSampleWorkzone) {
  std::vector<Triangle> tris;
  ASSERT_EQ(stlpart::read_file(TVR_SOURCE_DIR "/samples/pocket.stl", tris), stlpart::Status::ok);
  const workzonegen::Workzone wz = build(tris);
  std::string error;
  ASSERT_TRUE(workzonegen::write(tris, wz, {}, error)) << error;
  reset_engine_settings();
  RoughFiles files;
  int level_flag = -1, shape = -1;
  ASSERT_EQ(read_parameters(files, level_flag, shape), 0);
  const EngineSettings& s = engine_settings();
  EXPECT_EQ(s.numtool, 1);
  EXPECT_EQ(shape, 3);
  EXPECT_EQ(level_flag, 0);
  EXPECT_EQ(s.radius, 5.0f);
  EXPECT_EQ(s.corner_radius, 1.0f);
  EXPECT_EQ(s.item10, 0.5f);
  EXPECT_EQ(s.part_xmin, 0.0f);
  EXPECT_EQ(s.part_xmax, 120.0f);
  EXPECT_EQ(s.part_ymax, 80.0f);
  EXPECT_FALSE(s.part_box_empty);
  EXPECT_FLOAT_EQ(s.clearance, 30 + 2 + 0.5f);
  EXPECT_FLOAT_EQ(s.drill_x, std::round(wz.drill_x * 1000) / 1000);
  EXPECT_FLOAT_EQ(s.drill_y, std::round(wz.drill_y * 1000) / 1000);
  EXPECT_EQ(files.contour, env_.tmp_file("contour.bin"));
  EXPECT_EQ(files.plans, env_.tmp_file("plans.bin"));
  EXPECT_EQ(files.stock, env_.tmp_file("matiere.bin"));
  EXPECT_EQ(files.result, env_.zone_file("outil1.res"));
  reset_engine_settings();
}

TEST(WorkzoneRecords, OneLevelAsTheLevelGrammarLaysItOut) {
  workzonegen::Workzone wz;
  wz.drill_x = 3.5f;
  wz.drill_y = -2;
  workzonegen::Level lv;
  lv.z = 12.25f;
  lv.part.push_back({{0, 0}, {10, 0}, {10, 5}, {0, 0}});
  wz.levels.push_back(lv);
  wz.levels.push_back(workzonegen::Level{});
  const std::vector<streamwriter::Record> recs = workzonegen::records(wz, workzonegen::part_stream);
  const std::vector<streamwriter::Record> want = {
      {'n', 12.25f, 1}, {'b', 3.5f, -2}, {'c', 0, 0},  {'p', 0, 0}, {'p', 10, 0}, {'p', 10, 5},
      {'p', 0, 0},      {'f', 0.01f, 0}, {'e', 12.25f, 1}, {'n', 0, 1}, {'b', 3.5f, -2}, {'e', 0, 2}};
  ASSERT_EQ(recs.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(recs[k].code, want[k].code) << k;
    EXPECT_EQ(recs[k].v1, want[k].v1) << k;
    EXPECT_EQ(recs[k].v2, want[k].v2) << k;
  }
  // The other streams of the level hold no contour.
  EXPECT_EQ(workzonegen::records(wz, workzonegen::plans_stream).size(), 6u);
}

TEST_F(WorkzoneFiles, BigEndianStreamBytesAndToolNumber) {
  const std::vector<Triangle> tris = pocket_part(false);
  workzonegen::Options opt;
  opt.big_endian = true;
  opt.sets = {{2, 3}};
  workzonegen::Workzone wz = build(tris, opt);
  // One level with one small contour, so that the bytes can be laid out here.
  wz.levels.resize(1);
  wz.levels[0].z = 2;
  wz.levels[0].part = {{{1, 2}, {3, 2}, {3, 4}, {1, 2}}};
  wz.drill_x = 0.5f;
  wz.drill_y = 1;
  std::string error;
  ASSERT_TRUE(workzonegen::write(tris, wz, opt, error)) << error;
  const std::string bytes = tvrtest::read_file(env_.tmp_file("contour.bin"));
  auto be = [](std::uint32_t u) {
    return std::string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
  };
  // 2.0 = 40000000, 1.0 = 3F800000, 0.5 = 3F000000, 3.0 = 40400000,
  // 4.0 = 40800000, 0.01 = 3C23D70A.
  const std::string want = be(256) + "n" + be(0x40000000) + be(1) + "b" + be(0x3F000000) + be(0x3F800000) +
                           "c" + be(0) + be(0) + "p" + be(0x3F800000) + be(0x40000000) + "p" + be(0x40400000) +
                           be(0x40000000) + "p" + be(0x40400000) + be(0x40800000) + "p" + be(0x3F800000) +
                           be(0x40000000) + "f" + be(0x3C23D70A) + "e" + be(0x40000000) + be(1);
  EXPECT_EQ(bytes, want);
  // Item 2 names the tool path's side files.
  EXPECT_FALSE(tvrtest::read_file(env_.zone_file("outil3.mul")).empty());
  EXPECT_FALSE(tvrtest::read_file(env_.zone_file("outil3.per")).empty());
}

// ---- The program ------------------------------------------------------------

struct ProgramRun {
  int code;
  std::string out;
};

ProgramRun run(const std::string& args) {
  const std::string cmd = std::string(TVR_BINARY_DIR "/mkworkzone ") + args + " 2>&1";
  std::FILE* p = popen(cmd.c_str(), "r");
  ProgramRun r{-1, ""};
  if (p == nullptr) return r;
  char buf[512];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
  const int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST_F(WorkzoneFiles, ProgramMakesTheSampleWorkzone) {
  const ProgramRun r = run("--stl " TVR_SOURCE_DIR "/samples/pocket.stl");
  ASSERT_EQ(r.code, 0) << r.out;
  // Levels 26, 22, 18, 14 and the bottom 10 + 1.5; part loops: shoulder,
  // pocket A and pocket B (3), then with the boss (4), then pocket A and
  // the boss (2 x 3); rings: 3 in A and 1 in B at 26, 1 in B at 22; stock:
  // the four corners between A's walls and the boss at the 4 lower levels.
  EXPECT_EQ(r.out, "workzone " + env_.zone() +
                       ": 328 facets, 5 levels (26.000 .. 11.500), 5 plans, 13 part, 16 stock contours\n");
  for (const char* f : {"outil1.mul", "outil1.per", "basepart.bas", "base.dim", "base.res", "zone.inf"})
    EXPECT_TRUE(tvrtest::read_file(env_.zone_file(f)).size() > 0) << f;
  for (const char* f : {"outil.par", "plans.bin", "contour.bin", "matiere.bin"})
    EXPECT_TRUE(tvrtest::read_file(env_.tmp_file(f)).size() > 0) << f;

  // The same input gives the same bytes.
  const std::string first = tvrtest::read_file(env_.tmp_file("contour.bin")) +
                            tvrtest::read_file(env_.tmp_file("plans.bin")) +
                            tvrtest::read_file(env_.zone_file("base.res"));
  ASSERT_EQ(run("--stl " TVR_SOURCE_DIR "/samples/pocket.stl").code, 0);
  EXPECT_EQ(first, tvrtest::read_file(env_.tmp_file("contour.bin")) +
                       tvrtest::read_file(env_.tmp_file("plans.bin")) +
                       tvrtest::read_file(env_.zone_file("base.res")));
}

TEST_F(WorkzoneFiles, ProgramRefusesBadInput) {
  tvrtest::write_file(env_.root_file("bad.stl"), "solid x\nfacet normal 0 0 1\nouter loop\n");
  const std::string sample = "--stl " TVR_SOURCE_DIR "/samples/pocket.stl";
  struct Case {
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"", "--stl"},
      {"--stl /nonexistent.stl", "/nonexistent.stl"},
      {"--stl " + env_.root_file("bad.stl"), "bad.stl"},
      {sample + " --cell 0.01", "--cell"},
      {sample + " --levels 0", "--levels"},
      {sample + " --set 7", "--set"},
      {sample + " --dz 2 --levels 3", "--dz"},
      {sample + " --bogus", "--bogus"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
  // A workzone that cannot be written.
  env_.set("TVRZONE", env_.root_file("missing"));
  const ProgramRun r = run(sample);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("TVRZONE"), std::string::npos) << r.out;
}

}  // namespace

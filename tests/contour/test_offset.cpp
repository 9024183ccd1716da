// Offsetting of closed contours and its helpers (arcs, distance sorts,
// nearness and gouge tests, small-loop test, merging of overlapping
// results).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "contour/maths.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

constexpr float SEP = 99999.0f;

struct Pts {
  std::vector<float> x, y;
  Pts& add(float px, float py) {
    x.push_back(px);
    y.push_back(py);
    return *this;
  }
  Pts& sep() { return add(SEP, SEP); }
  Pts& append(const Pts& o) {
    x.insert(x.end(), o.x.begin(), o.x.end());
    y.insert(y.end(), o.y.begin(), o.y.end());
    return *this;
  }
  int n() const { return static_cast<int>(x.size()); }
};

Pts square(float x0, float y0, float side, bool ccw) {
  Pts p;
  if (ccw)
    p.add(x0, y0).add(x0 + side, y0).add(x0 + side, y0 + side).add(x0, y0 + side).add(x0, y0);
  else
    p.add(x0, y0).add(x0, y0 + side).add(x0 + side, y0 + side).add(x0 + side, y0).add(x0, y0);
  return p;
}

// The contours of an offset result (split at separators).
std::vector<Pts> contours_of(int m, const std::vector<float>& x, const std::vector<float>& y) {
  std::vector<Pts> out(1);
  for (int i = 0; i < m; ++i) {
    if (x[i] >= 99990.0f) {
      if (out.back().n() > 0) out.emplace_back();
      continue;
    }
    out.back().add(x[i], y[i]);
  }
  if (out.back().n() == 0) out.pop_back();
  return out;
}

Pts offset(float d, const Pts& in) {
  std::vector<float> ox(40000), oy(40000);
  int m = -1;
  cur11s(d, in.n(), in.x, in.y, m, ox, oy);
  Pts r;
  for (int i = 0; i < m; ++i) r.add(ox[i], oy[i]);
  return r;
}

// Distance from P to the outline of the axis-aligned box.
float box_distance(float px, float py, float x0, float y0, float x1, float y1) {
  const float dx = std::max({x0 - px, 0.0f, px - x1});
  const float dy = std::max({y0 - py, 0.0f, py - y1});
  if (dx > 0 || dy > 0) return std::hypot(dx, dy);
  return std::min({px - x0, x1 - px, py - y0, y1 - py});
}

// Runs the body in a child and returns what it printed (the run must stop
// with exit code 0).
std::string stop_text(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "fast");
  tvrtest::TempDir dir("offset");
  const std::string out = dir.file("console.txt");
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        body();
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  return tvrtest::read_file(out);
}

// ---- cur11s ----------------------------------------------------------------------

TEST(Offset, CounterClockwiseSquareShrinksWithSharpCorners) {
  Pts in = square(0, 0, 10, true);
  in.sep();
  const Pts r = offset(1.0f, in);
  ASSERT_EQ(r.n(), 5);  // one contour, no separator
  const float ex[] = {1, 9, 9, 1, 1}, ey[] = {1, 1, 9, 9, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(r.x[i], ex[i], 1e-4) << i;
    EXPECT_NEAR(r.y[i], ey[i], 1e-4) << i;
  }
}

TEST(Offset, ClockwiseSquareGrowsWithArcCorners) {
  Pts in = square(0, 0, 10, false);
  in.sep();
  const Pts r = offset(1.0f, in);
  ASSERT_GT(r.n(), 8);
  EXPECT_EQ(r.x.front(), r.x.back());
  EXPECT_EQ(r.y.front(), r.y.back());
  float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
  int corner_points = 0;
  for (int i = 0; i < r.n(); ++i) {
    EXPECT_LT(r.x[i], 99990.0f);
    xmin = std::min(xmin, r.x[i]);
    xmax = std::max(xmax, r.x[i]);
    ymin = std::min(ymin, r.y[i]);
    ymax = std::max(ymax, r.y[i]);
    EXPECT_NEAR(box_distance(r.x[i], r.y[i], 0, 0, 10, 10), 1.0f, 1e-4) << i;
    if ((r.x[i] < -1e-3f || r.x[i] > 10.001f) && (r.y[i] < -1e-3f || r.y[i] > 10.001f))
      ++corner_points;
    if (i + 1 < r.n()) {
      // The chord between two points stays within 0.01 of the true arc.
      const float mx = (r.x[i] + r.x[i + 1]) / 2, my = (r.y[i] + r.y[i + 1]) / 2;
      EXPECT_GT(box_distance(mx, my, 0, 0, 10, 10), 0.99f - 1e-4f) << i;
    }
  }
  EXPECT_GE(corner_points, 4 * 3);
  EXPECT_NEAR(xmin, -1, 1e-4);
  EXPECT_NEAR(xmax, 11, 1e-4);
  EXPECT_NEAR(ymin, -1, 1e-4);
  EXPECT_NEAR(ymax, 11, 1e-4);
}

TEST(Offset, VanishingCounterClockwiseContourEmptiesTheResult) {
  for (float d : {5.5f, 20.0f}) {
    Pts in = square(0, 0, 10, true);
    in.sep();
    in.append(square(30, 0, 4, false)).sep();
    EXPECT_EQ(offset(d, in).n(), 0) << d;
  }
  // The island alone does grow.
  Pts island = square(30, 0, 4, false);
  EXPECT_GT(offset(5.5f, island).n(), 4);
}

TEST(Offset, RepeatedPointsAndNearlyClosedEndsGiveTheSameContour) {
  Pts plain = square(0, 0, 10, true);
  plain.sep();
  const Pts ref = offset(1.0f, plain);
  ASSERT_EQ(ref.n(), 5);

  Pts doubled;
  doubled.add(0, 0).add(10, 0).add(10, 0).add(10, 10).add(0, 10).add(0, 10).add(0, 0).sep();
  Pts open;  // the ends 0.1 apart: closed by repeating the first point
  open.add(0, 0).add(10, 0).add(10, 10).add(0, 10).add(0, 0.1f).sep();
  Pts no_separator = square(0, 0, 10, true);
  for (const Pts* in : {&doubled, &no_separator}) {
    const Pts r = offset(1.0f, *in);
    ASSERT_EQ(r.n(), ref.n());
    for (int i = 0; i < r.n(); ++i) {
      EXPECT_NEAR(r.x[i], ref.x[i], 1e-5);
      EXPECT_NEAR(r.y[i], ref.y[i], 1e-5);
    }
  }
  const Pts r = offset(1.0f, open);
  ASSERT_GE(r.n(), 5);
  for (int i = 0; i < r.n(); ++i)
    EXPECT_NEAR(box_distance(r.x[i], r.y[i], 0, 0, 10, 10), 1.0f, 0.02f) << i;
}

TEST(Offset, ContourWithOpenEndsStopsTheRun) {
  Pts open;
  open.add(0, 0).add(10, 0).add(10, 10).add(0, 10).add(0, 0.2f).sep();
  EXPECT_EQ(stop_text([&] { offset(1.0f, open); }), "no closing contour !!\n");
  Pts big;
  for (int i = 0; i < 20000; ++i) big.add(static_cast<float>(i % 100), static_cast<float>(i / 100));
  big.sep();
  EXPECT_EQ(stop_text([&] { offset(1.0f, big); }), "nb > 20000 in cur11s\n");
  // A clockwise circle of 10000 points: two raw offset points per segment
  // pass the raw offset limit.
  Pts circle;
  for (int i = 0; i <= 10000; ++i) {
    const double a = -2 * 3.141592653589793 * (i % 10000) / 10000;
    circle.add(static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a)));
  }
  EXPECT_EQ(stop_text([&] {
              std::vector<float> ox(40000), oy(40000);
              int m = 0;
              offcon(-1, 1.0f, circle.n(), circle.x, circle.y, m, ox, oy);
            }),
            "mb > 20000\n");
}

TEST(Offset, OverlappingIslandsMergeInsideTheShrunkPocket) {
  Pts in = square(0, 0, 40, true);
  in.sep();
  in.append(square(10, 10, 10, false)).sep();
  in.append(square(15, 15, 10, false)).sep();
  std::vector<float> ox(40000), oy(40000);
  int m = 0;
  cur11s(1.0f, in.n(), in.x, in.y, m, ox, oy);
  const std::vector<Pts> cs = contours_of(m, ox, oy);
  ASSERT_EQ(cs.size(), 2u);
  int pocket = -1;
  for (int c = 0; c < 2; ++c)
    if (std::fabs(cs[c].x[0] - 1.0f) < 1e-3f || std::fabs(cs[c].x[0] - 39.0f) < 1e-3f) pocket = c;
  ASSERT_GE(pocket, 0);
  const Pts& p = cs[pocket];
  const Pts& u = cs[1 - pocket];
  for (int i = 0; i < p.n(); ++i)
    EXPECT_NEAR(box_distance(p.x[i], p.y[i], 0, 0, 40, 40), 1.0f, 1e-4);
  // The union's outline keeps 1 from the nearer island and at least that
  // from the other; it reaches both grown boxes.
  float xmin = 1e9f, xmax = -1e9f;
  for (int i = 0; i < u.n(); ++i) {
    const float d1 = box_distance(u.x[i], u.y[i], 10, 10, 20, 20);
    const float d2 = box_distance(u.x[i], u.y[i], 15, 15, 25, 25);
    const bool in1 = u.x[i] > 10 && u.x[i] < 20 && u.y[i] > 10 && u.y[i] < 20;
    const bool in2 = u.x[i] > 15 && u.x[i] < 25 && u.y[i] > 15 && u.y[i] < 25;
    EXPECT_FALSE(in1 || in2) << i;
    EXPECT_NEAR(std::min(d1, d2), 1.0f, 0.011f) << i;
    xmin = std::min(xmin, u.x[i]);
    xmax = std::max(xmax, u.x[i]);
  }
  EXPECT_NEAR(xmin, 9.0f, 1e-3);
  EXPECT_NEAR(xmax, 26.0f, 1e-3);
  EXPECT_EQ(u.x.front(), u.x.back());
  EXPECT_EQ(u.y.front(), u.y.back());
}

// Least distance from P to the segments of the contour.
float contour_distance(float px, float py, const Pts& c) {
  float best = 1e30f;
  for (int i = 0; i + 1 < c.n(); ++i) {
    const float ux = c.x[i + 1] - c.x[i], uy = c.y[i + 1] - c.y[i];
    float t = ((px - c.x[i]) * ux + (py - c.y[i]) * uy) / (ux * ux + uy * uy);
    t = std::clamp(t, 0.0f, 1.0f);
    best = std::min(best, std::hypot(px - c.x[i] - t * ux, py - c.y[i] - t * uy));
  }
  return best;
}

TEST(Offset, ResultKeepsTheOffsetDistanceFromTheContour) {
  struct Case {
    const char* name;
    Pts contour;
    float d;
    size_t contours;
  };
  Pts ell;  // an L: one concave corner, which gets an arc
  ell.add(0, 0).add(20, 0).add(20, 8).add(8, 8).add(8, 20).add(0, 20).add(0, 0);
  Pts bell;  // two rooms joined by a corridor 1.5 wide: a 1.0 offset splits it
  bell.add(0, 0).add(10, 0).add(10, 4.25f).add(20, 4.25f).add(20, 0).add(30, 0).add(30, 10)
      .add(20, 10).add(20, 5.75f).add(10, 5.75f).add(10, 10).add(0, 10).add(0, 0);
  const Case cases[] = {{"ell", ell, 1.0f, 1}, {"ell wide", ell, 3.0f, 1},
                        {"dumbbell", bell, 1.0f, 2}, {"dumbbell thin", bell, 0.5f, 1}};
  for (const Case& k : cases) {
    Pts in = k.contour;
    in.sep();
    std::vector<float> ox(40000), oy(40000);
    int m = 0;
    cur11s(k.d, in.n(), in.x, in.y, m, ox, oy);
    const std::vector<Pts> cs = contours_of(m, ox, oy);
    EXPECT_EQ(cs.size(), k.contours) << k.name;
    for (const Pts& c : cs) {
      EXPECT_EQ(c.x.front(), c.x.back()) << k.name;
      for (int i = 0; i < c.n(); ++i) {
        EXPECT_NEAR(contour_distance(c.x[i], c.y[i], k.contour), k.d, 0.011f) << k.name << " " << i;
        if (i + 1 < c.n()) {
          // Chords stay near the arc too; an arc point next to the arc's
          // start is dropped as a tiny loop, so a first chord may stray a
          // little more than the arc tolerance.
          const float mx = (c.x[i] + c.x[i + 1]) / 2, my = (c.y[i] + c.y[i + 1]) / 2;
          EXPECT_GT(contour_distance(mx, my, k.contour), k.d - 0.02f) << k.name << " " << i;
        }
      }
    }
  }
}

// ---- mergec ------------------------------------------------------------------

TEST(Merge, SingleContourComesBackUnchangedAndDisjointOnesEachClosed) {
  Pts a = square(0, 0, 2, false);
  std::vector<float> ox(100), oy(100);
  int c = 0, fail = 1;
  std::vector<int> e = {5};
  mergec(a.n(), 1, a.x, a.y, e, c, ox, oy, fail);
  EXPECT_EQ(fail, 0);
  ASSERT_EQ(c, 5);
  EXPECT_EQ(std::vector<float>(ox.begin(), ox.begin() + 5), a.x);

  // Two disjoint counter-clockwise contours are both kept, each closed and
  // ended by a separator; a clockwise one outside every counter-clockwise
  // contour is dropped.
  Pts b = square(0, 0, 2, true);
  b.append(square(5, 0, 2, true));
  b.append(square(20, 0, 2, false));
  e = {5, 10, 15};
  mergec(b.n(), 3, b.x, b.y, e, c, ox, oy, fail);
  EXPECT_EQ(fail, 0);
  ASSERT_EQ(c, 12);
  EXPECT_EQ(ox[5], SEP);
  EXPECT_EQ(ox[11], SEP);
  EXPECT_EQ(ox[0], ox[4]);
  EXPECT_EQ(ox[6], ox[10]);
}

TEST(Merge, IslandStickingOutOfThePocketCutsItsNotch) {
  Pts a = square(0, 0, 10, true);
  a.append(square(8, 2, 4, false));
  std::vector<int> e = {5, 10};
  std::vector<float> ox(100), oy(100);
  int c = 0, fail = 1;
  mergec(a.n(), 2, a.x, a.y, e, c, ox, oy, fail);
  EXPECT_EQ(fail, 0);
  const std::vector<Pts> cs = contours_of(c, ox, oy);
  ASSERT_EQ(cs.size(), 1u);
  const Pts& r = cs[0];
  EXPECT_EQ(r.x.front(), r.x.back());
  bool notch = false;
  for (int i = 0; i < r.n(); ++i) {
    EXPECT_FALSE(r.x[i] > 8.001f && r.y[i] > 2.001f && r.y[i] < 5.999f) << i;  // inside the island
    EXPECT_FALSE(r.x[i] > 10.001f) << i;                                      // outside the pocket
    if (std::fabs(r.x[i] - 8) < 1e-4f) notch = true;
  }
  EXPECT_TRUE(notch);
}

// ---- arcpol --------------------------------------------------------------------

TEST(Arc, PointsLieOnTheCircleAndKeepTheChordRule) {
  struct Case {
    float r, e, a1, a2;  // arc from angle a1 to a2 (radians) around (3, 4)
  };
  const Case cases[] = {{1, 0.01f, 0, 1.5707964f}, {5, 0.01f, 2.5f, 0.3f}, {2, 0.05f, -2, 1},
                        {0.5f, 0.01f, 3, -3}};
  for (const Case& k : cases) {
    const float cx = 3, cy = 4;
    const float x1 = cx + k.r * std::cos(k.a1), y1 = cy + k.r * std::sin(k.a1);
    const float x2 = cx + k.r * std::cos(k.a2), y2 = cy + k.r * std::sin(k.a2);
    std::vector<float> x(1001), y(1001);
    int n = 0;
    float e = k.e;
    arcpol(e, cx, cy, k.r, x1, y1, x2, y2, n, x, y);
    ASSERT_GE(n, 3) << k.r;
    EXPECT_EQ(x[0], x1);
    EXPECT_EQ(y[n - 1], y2);
    const float chord = std::hypot(x2 - x1, y2 - y1);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(std::hypot(x[i] - cx, y[i] - cy), k.r, 1e-4) << i;
      EXPECT_LE(std::hypot(x[i] - x1, y[i] - y1), chord + 1e-4f);
      EXPECT_LE(std::hypot(x[i] - x2, y[i] - y2), chord + 1e-4f);
      if (i + 1 < n) {
        // Consecutive points run one way round and the chord strays at
        // most e from the arc.
        const float mx = (x[i] + x[i + 1]) / 2, my = (y[i] + y[i + 1]) / 2;
        EXPECT_GE(std::hypot(mx - cx, my - cy), k.r - k.e - 1e-4f) << i;
        EXPECT_LE(std::hypot(x[i + 1] - x[i], y[i + 1] - y[i]),
                  2 * std::sqrt(2 * k.r * k.e) + 1e-3f);
      }
    }
  }
}

TEST(Arc, CollinearCentreTinyRadiusAndTheCap) {
  std::vector<float> x(1001), y(1001);
  int n = 0;
  float e = 0.01f;
  arcpol(e, 5, 0, 1, 0, 0, 10, 0, n, x, y);  // centre on the chord's line
  EXPECT_EQ(n, 2);
  e = 0.01f;
  arcpol(e, 0, 0, 0.004f, 0.004f, 0, 0, 0.004f, n, x, y);  // r < e: e := r
  EXPECT_FLOAT_EQ(e, 0.004f);
  EXPECT_GE(n, 2);
  e = 1e-6f;  // a half circle at a very fine tolerance: 999 points at most
  arcpol(e, 0, 0, 1, 1, 0, -1, 0.001f, n, x, y);
  EXPECT_EQ(n, 1001);
}

// ---- srtdst, cpcont, resimp ------------------------------------------------------

TEST(DistanceSort, AscendingAndStable) {
  std::vector<float> x = {3, 0, -1, 0, 1, 2}, y = {0, 2, 0, -2, 0, 0};
  srtdst(0, 0, 6, x, y);
  EXPECT_EQ(x, (std::vector<float>{-1, 1, 0, 0, 2, 3}));
  EXPECT_EQ(y, (std::vector<float>{0, 0, 2, -2, 0, 0}));
  std::vector<float> one = {7}, oney = {1};
  srtdst(0, 0, 1, one, oney);
  EXPECT_EQ(one[0], 7);
}

TEST(CopyAndResimplify, CopyIsExactAndResimplifyDropsNearlyStraightPoints) {
  Pts p;
  for (int i = 0; i <= 100; ++i) p.add(static_cast<float>(i) * 0.1f, 0.05f * std::sin(i * 0.3f));
  std::vector<float> ox(200), oy(200);
  int m = 0;
  cpcont(p.n(), p.x, p.y, m, ox, oy);
  ASSERT_EQ(m, p.n());
  EXPECT_EQ(std::vector<float>(ox.begin(), ox.begin() + m), p.x);
  resimp(p.n(), p.x, p.y, m, ox, oy);
  EXPECT_LT(m, 10);
  EXPECT_EQ(ox[0], p.x.front());
  EXPECT_EQ(ox[m - 1], p.x.back());
}

// ---- nearct, gouge, loopck -----------------------------------------------------

TEST(Nearness, NearestPointAndFlag) {
  const Pts sq = square(0, 0, 10, true);
  struct Case {
    float px, py, r;
    int flag;
    float qx, qy;
  };
  const Case cases[] = {
      {5, 1, 2.0f, 1, 5, 0},         // foot on the bottom edge
      {5, 1, 1.012f, 0, 5, 0},       // 1 is not below r - 1.2 e
      {-2, -3, 4.0f, 1, 0, 0},       // beyond a corner: the vertex
      {5, 5, 5.0f, 0, 5, 0},         // centre: 5 away, first nearest kept
  };
  for (const Case& c : cases) {
    int f = -1;
    float qx, qy;
    nearct(0.01f, sq.n(), sq.x, sq.y, c.px, c.py, c.r, f, qx, qy);
    EXPECT_EQ(f, c.flag) << c.px << "," << c.py << " r " << c.r;
    EXPECT_NEAR(qx, c.qx, 1e-5);
    EXPECT_NEAR(qy, c.qy, 1e-5);
  }
}

TEST(Gouge, BandAroundTheSegmentAndLeastAngle) {
  const Pts sq = square(0, 0, 10, true);
  struct Case {
    float ax, ay, bx, by, r;
    int flag;
    float amin;
  };
  const Case cases[] = {
      {1, 1, 9, 1, 1.0f, 0, SEP},                 // parallel at 1: band 0.98
      {1, 0.97f, 9, 0.97f, 1.0f, 1, 0.0f},        // within 0.98 of the bottom edge
      {5, 5, 5, 12, 1.0f, 1, 1.5707964f},         // crosses the top edge
      {2, 2, 8, 8, 1.0f, 0, SEP},                 // diagonal, far from every edge
      {12, -3, 12, 14, 2.5f, 1, 0.0f},            // within 2.48 of the right edge
  };
  for (const Case& c : cases) {
    int f = -1;
    float am = 0;
    gouge(f, c.r, sq.n(), sq.x, sq.y, c.ax, c.ay, c.bx, c.by, am);
    EXPECT_EQ(f, c.flag) << c.ax << "," << c.ay;
    EXPECT_NEAR(am, c.amin, 1e-4) << c.ax << "," << c.ay;
  }
}

TEST(LoopCheck, PointNearAnEarlierSegmentWithinTheWindow) {
  // A list that comes back near its second segment at point 6.
  Pts p;
  p.add(0, 0).add(1, 0).add(2, 0).add(2, 1).add(1.5f, 1).add(1.5f, 0.03f).add(1.5f, -1);
  struct Case {
    int k, w, flag;
  };
  const Case cases[] = {{6, 10, 1}, {6, 3, 1}, {6, 2, 0}, {5, 10, 0}, {3, 10, 0}, {1, 10, 0}};
  for (const Case& c : cases) {
    int f = -1;
    loopck(p.n(), c.w, p.x, p.y, c.k, f);
    EXPECT_EQ(f, c.flag) << "k " << c.k << " w " << c.w;
  }
}

}  // namespace

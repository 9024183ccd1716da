// The engine's point type and the clipping window: the tolerance band of the
// point tests, segment clipping in every direction, and z carried along.

#include "zmap/wclip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "zmap/point.h"

namespace {

using zmap::WClip;
using zmap::ZPoint;

// Checks the vector arithmetic of ZPoint, then WClip on windows given by two corners. The point
// tests and both clippers run through tables of cases, with the ends copied first because a
// clipper overwrites the ends it is given. A clip call returns 1 when part of the segment remains
// and 0 when none does, and two flags report which ends lay outside before clipping.
TEST(ZPoint, Arithmetic) {
  ZPoint a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a + b, ZPoint(5, 7, 9));
  EXPECT_EQ(b - a, ZPoint(3, 3, 3));
  EXPECT_FLOAT_EQ(a.dot(b), 32.f);
  EXPECT_EQ(a.cross(b), ZPoint(-3, 6, -3));
  EXPECT_EQ(ZPoint(1, 0, 0).cross(ZPoint(0, 1, 0)), ZPoint(0, 0, 1));
  EXPECT_FLOAT_EQ(ZPoint(3, 4, 12).length(), 13.f);
  EXPECT_FLOAT_EQ(a.distance(b), std::sqrt(27.f));
  ZPoint c(0, 3, 4);
  // normalise scales the point in place and returns its former length: (0, 3, 4) gives 5 and
  // becomes (0, 0.6, 0.8).
  EXPECT_FLOAT_EQ(c.normalise(), 5.f);
  EXPECT_FLOAT_EQ(c.y, 0.6f);
  EXPECT_FLOAT_EQ(c.z, 0.8f);
  ZPoint u = ZPoint(0, 0, -2).unit();
  EXPECT_EQ(u, ZPoint(0, 0, -1));
  EXPECT_EQ(ZPoint(), ZPoint(0, 0, 0));
}

TEST(ZPointDeathTest, ZeroLengthEndsTheProgram) {
  // The statement runs in a child process and the pattern is matched against its stderr, so the
  // failed condition must be printed there.
  EXPECT_DEATH(
      {
        ZPoint p;
        p.normalise();
      },
      "norm != 0.f");
  EXPECT_DEATH({ (void)ZPoint().unit(); }, "norm != 0.f");
}

TEST(WClip, SetOrdersTheCorners) {
  WClip w;
  // Each axis is ordered by itself: x comes as 10, 0 and is swapped, y comes as 5, 20 and stays.
  w.set(10, 5, 0, 20);
  EXPECT_EQ(w.xmin, 0.f);
  EXPECT_EQ(w.xmax, 10.f);
  EXPECT_EQ(w.ymin, 5.f);
  EXPECT_EQ(w.ymax, 20.f);
}

TEST(WClip, BorderIsInsideTheBand) {
  WClip w(0, 0, 10, 10);
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {0, 0, true},        {10, 10, true},       {10, 5, true},   {5, 0, true},
      {-0.0002f, 5, false}, {10.0002f, 5, false}, {5, -0.0002f, false}, {5, 10.0002f, false},
      {5, 5, true},        {NAN, 5, false},
  };
  for (const Case& c : cases) {
    // Both predicates are checked because NaN makes every ordered comparison false; outside must
    // still be the exact opposite of inside.
    EXPECT_EQ(w.inside(c.x, c.y), c.inside) << c.x << " " << c.y;
    EXPECT_EQ(w.outside(c.x, c.y), !c.inside) << c.x << " " << c.y;
  }
}

TEST(WClip, ClipsSegments) {
  WClip w(0, 0, 10, 10);
  struct Case {
    float x1, y1, x2, y2;
    int result;
    float cx1, cy1, cx2, cy2;
    bool out1, out2;
  } cases[] = {
      // through the window from left to right
      {-5, 5, 15, 5, 1, 0, 5, 10, 5, true, true},
      // backward, and diagonally toward -X -Y
      {15, 5, -5, 5, 1, 10, 5, 0, 5, true, true},
      {12, 12, -2, -2, 1, 10, 10, 0, 0, true, true},
      // one end inside
      {5, 5, 5, 20, 1, 5, 5, 5, 10, false, true},
      // wholly inside: unchanged
      {1, 2, 3, 4, 1, 1, 2, 3, 4, false, false},
      // wholly above: rejected, ends not moved
      {-5, 12, 15, 14, 0, -5, 12, 15, 14, true, true},
      // wholly right
      {11, 0, 12, 10, 0, 11, 0, 12, 10, true, true},
      // left and below, passing outside the corner
      {-5, 2, 2, -5, 0, 0, 0, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    float x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    bool o1 = false, o2 = false;
    ASSERT_EQ(w.clip_segment(x1, y1, x2, y2, o1, o2), c.result) << c.x1 << "," << c.y1;
    EXPECT_EQ(o1, c.out1);
    EXPECT_EQ(o2, c.out2);
    // The last row has zeros for its expected ends, which skips this block: a rejected segment
    // that passes near a corner may have had its ends moved already. The line x + y = -3 meets x =
    // 0 at y = -3, so it misses the window.
    if (c.result == 1 || c.cx1 != 0 || c.cy1 != 0) {
      EXPECT_NEAR(x1, c.cx1, 1e-5);
      EXPECT_NEAR(y1, c.cy1, 1e-5);
      EXPECT_NEAR(x2, c.cx2, 1e-5);
      EXPECT_NEAR(y2, c.cy2, 1e-5);
    }
  }
}

TEST(WClip, RejectionLeavesNoStateBehind) {
  WClip w(0, 0, 10, 10);
  float x1 = 12, y1 = 5, x2 = 15, y2 = 6;
  bool o1, o2;
  EXPECT_EQ(w.clip_segment(x1, y1, x2, y2, o1, o2), 0);
  x1 = -3, y1 = 5, x2 = 13, y2 = 5;
  EXPECT_EQ(w.clip_segment(x1, y1, x2, y2, o1, o2), 1);
  EXPECT_EQ(x1, 0.f);
  EXPECT_EQ(x2, 10.f);
}

TEST(WClip, CarriesZAlong) {
  WClip w(0, 0, 10, 10);
  struct Case {
    float x1, y1, z1, x2, y2, z2;
    float cx1, cy1, cz1, cx2, cy2, cz2;
  } cases[] = {
      {-5, 5, 0, 15, 5, 20, 0, 5, 5, 10, 5, 15},
      {15, 5, 20, -5, 5, 0, 10, 5, 15, 0, 5, 5},
      // along Y only: z follows y
      {5, -10, 0, 5, 20, 30, 5, 0, 10, 5, 10, 20},
      // vertical segment: ends and z kept
      {4, 4, 1, 4, 4, 9, 4, 4, 1, 4, 4, 9},
  };
  // In the first row x runs from -5 to 15, so x = 0 is a quarter of the way and z = 20 / 4 = 5; x
  // = 10 is three quarters, z = 15.
  for (const Case& c : cases) {
    float x1 = c.x1, y1 = c.y1, z1 = c.z1, x2 = c.x2, y2 = c.y2, z2 = c.z2;
    bool o1, o2;
    ASSERT_EQ(w.clip_segment_z(x1, y1, z1, x2, y2, z2, o1, o2), 1);
    EXPECT_NEAR(x1, c.cx1, 1e-5);
    EXPECT_NEAR(y1, c.cy1, 1e-5);
    EXPECT_NEAR(z1, c.cz1, 1e-5);
    EXPECT_NEAR(x2, c.cx2, 1e-5);
    EXPECT_NEAR(y2, c.cy2, 1e-5);
    EXPECT_NEAR(z2, c.cz2, 1e-5);
  }
  float x1 = -5, y1 = 20, z1 = 1, x2 = 15, y2 = 20, z2 = 2;
  bool o1, o2;
  EXPECT_EQ(w.clip_segment_z(x1, y1, z1, x2, y2, z2, o1, o2), 0);
  EXPECT_EQ(z1, 1.f);
  EXPECT_EQ(z2, 2.f);
}

}  // namespace

// Height queries: the disc and its window, the band with its end caps and
// its short and outside cases, the tool variants, and the nearest cell.

#include <gtest/gtest.h>

#include "zmap/tool.h"
#include "zmap/zmap.h"

namespace {

using zmap::kNothing;
using zmap::ZMap;

// Window (0, 0)-(10, 10), step 1, height 20; one cell raised to z at (x, y).
void peak(ZMap& m, float x, float y, float z) { m.raise_along(x, y, z, x, y, z); }

TEST(Zmax, DiscAndItsWindow) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  struct Case {
    float x, y, r, want;
  } cases[] = {
      {0, 0, 3, 20}, {5, 5, 0, 20},       {-3.9f, 5, 3, 20},   {-4.1f, 5, 3, kNothing},
      {14.05f, 5, 3, kNothing}, {5, 14.0f, 3, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(m.zmax(c.x, c.y, c.r), c.want) << c.x << "," << c.y;
  EXPECT_EQ(m.changed(), 0);
}

TEST(Zmax, RadiusZeroReadsOneStepAround) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  peak(m, 6, 6, 50);  // diagonal neighbour of (5, 5), sqrt 2 away
  EXPECT_EQ(m.zmax(5, 5, 0), 20.f);
  EXPECT_EQ(m.zmax(5, 5, 0.5f), 50.f);
  peak(m, 6, 5, 40);
  EXPECT_EQ(m.zmax(5, 5, 0), 40.f);
  EXPECT_EQ(m.height_at(6.4f, 5.4f), 40.f);
  EXPECT_EQ(m.height_at(6.5f, 6.5f), 20.f);  // halves away from zero: (7, 7)
  EXPECT_EQ(m.height_at(1e6f, 5), kNothing);
}

TEST(ZmaxSegment, BandAndEndCaps) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  peak(m, 7, 5, 50);
  peak(m, 11, 2, 60);
  struct Case {
    float x1, y1, x2, y2, r, want;
  } cases[] = {
      {0, 5, 10, 5, 0, 50},    {10, 5, 0, 5, 0, 50},   {0, 8, 10, 8, 2, 50},
      {0, 8, 10, 8, 1.2f, 20}, {7, 0, 7, 10, 0, 50},   {0, 2, 8, 2, 0, 20},
      // end cap: (11, 2) lies 2 beyond the end (9, 2)
      {0, 2, 9, 2, 1, 60}, {0, 2, 9, 2, 0, 20}, {9, 2, 0, 2, 1, 60},
      // wholly outside the query window: nothing, though cells lie close
      {-1.5f, 5, -3, 5, 0, kNothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m.zmax_segment(c.x1, c.y1, c.x2, c.y2, c.r), c.want)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " r " << c.r;
  EXPECT_EQ(m.changed(), 0);
}

TEST(ZmaxSegment, ShortAfterClippingAsksTheUnclippedStart) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  // Query window for r = 0: (-1, -1)-(11, 11). Clipped, this segment is
  // 0.00005 long; the disc at its start (-5, 5) lies outside: nothing.
  EXPECT_EQ(m.zmax_segment(-5, 5, -1.00005f, 5, 0), kNothing);
  // A short segment inside answers the disc at its start.
  peak(m, 6, 5, 30);
  EXPECT_EQ(m.zmax_segment(5, 5, 5.00005f, 5, 0), m.zmax(5, 5, 0));
  EXPECT_EQ(m.zmax_segment(5, 5, 5.00005f, 5, 0), 30.f);
}

TEST(Zmax, ToolVariantsUseTheReach) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  peak(m, 8, 5, 50);
  EXPECT_EQ(m.zmax_tool(5, 5), kNothing);  // no tool
  EXPECT_EQ(m.zmax_segment_tool(0, 5, 1, 5), kNothing);
  zmap::Tool t;
  ASSERT_EQ(t.make_cylinder(2, 0.1f), 0);
  ASSERT_EQ(m.attach_tool(&t), 0);  // reach 3
  EXPECT_EQ(m.zmax_tool(5, 5), 50.f);
  EXPECT_EQ(m.zmax_tool(4.9f, 5), 20.f);
  EXPECT_EQ(m.zmax_tool(-3.1f, 5), kNothing);
  EXPECT_EQ(m.zmax_segment_tool(5, 1, 5, 9), 50.f);
  EXPECT_EQ(m.zmax_segment_tool(4, 1, 4, 9), 20.f);
  EXPECT_EQ(m.zmax_segment_tool(4, 5, 4.00001f, 5), m.zmax_tool(4, 5));
  EXPECT_EQ(m.changed(), 0);
}

TEST(Zmax, WithoutGrid) {
  ZMap m;
  EXPECT_EQ(m.zmax(0, 0, 1), kNothing);
  EXPECT_EQ(m.zmax_segment(0, 0, 1, 1, 1), kNothing);
  EXPECT_EQ(m.height_at(0, 0), kNothing);
}

}  // namespace

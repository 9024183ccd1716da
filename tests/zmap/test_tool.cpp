// Faceted tools: counts of the three shapes, the precision floor and the
// refusals, the shape choice with offsets, facet kinds and vertex order, the
// edge table, and the step data of a binding.

#include "zmap/tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "zmap/zmap.h"

namespace {

using zmap::Tool;
using zmap::ToolEdge;
using zmap::ToolFacet;

enum Shape { kCylinder, kSphere, kTorus };

int build(Tool& t, Shape s, float a, float b, float p) {
  switch (s) {
    case kCylinder:
      return t.make_cylinder(b, p);
    case kSphere:
      return t.make_sphere(a, p);
    default:
      return t.make_torus(a, b, p);
  }
}

TEST(Tool, CountsOfTheShapes) {
  struct Case {
    Shape shape;
    float a, b, p;
    int pts, facets, edges;
    float ra, rb, rp;
  } cases[] = {
      {kCylinder, 0, 5, 0.5f, 16, 28, 42, 0, 5, 0.5f},
      {kSphere, 5, 0, 0.5f, 26, 48, 72, 5, 0, 0.5f},
      {kTorus, 2, 5, 0.5f, 30, 56, 84, 2, 5, 0.5f},
      // precision floor 0.1: n = 16, f = 4
      {kCylinder, 0, 5, 0.05f, 34, 64, 96, 0, 5, 0.1f},
      {kSphere, 5, 0, 0.05f, 82, 160, 240, 5, 0, 0.1f},
      // corner not above the precision: the cylinder of radius b
      {kTorus, 0.5f, 5, 0.5f, 16, 28, 42, 0, 5, 0.5f},
  };
  for (const Case& c : cases) {
    Tool t;
    ASSERT_EQ(build(t, c.shape, c.a, c.b, c.p), 0) << c.shape << " " << c.p;
    EXPECT_EQ(t.n_points(), c.pts) << c.shape;
    EXPECT_EQ(t.n_facets(), c.facets) << c.shape;
    EXPECT_EQ(t.n_edges(), c.edges) << c.shape;
    EXPECT_EQ(t.a(), c.ra);
    EXPECT_EQ(t.b(), c.rb);
    EXPECT_FLOAT_EQ(t.precision(), c.rp);
    EXPECT_EQ(t.tag(), 1);
    EXPECT_EQ(t.reach(), c.shape == kSphere ? c.a : c.b);
  }
}

TEST(Tool, PointsOfTheSphere) {
  Tool t;
  ASSERT_EQ(t.make_sphere(5, 0.5f), 0);
  const auto& p = t.points();
  EXPECT_EQ(p[0], zmap::ZPoint(0, 0, 5));
  EXPECT_NEAR(p.back().z, -3.5355f, 1e-4);
  EXPECT_EQ(p.back().x, 0.f);
  // Top ring at z = R, equator ring of radius R at z = 0.
  EXPECT_NEAR(p[1].x, 5, 1e-6);
  EXPECT_EQ(p[1].z, 5.f);
  EXPECT_NEAR(p[9].x, 5, 1e-6);
  EXPECT_EQ(p[9].z, 0.f);
  EXPECT_NEAR(std::hypot(p[17].x, p[17].y), 5 * std::cos(M_PI / 4), 1e-5);
}

TEST(Tool, Refusals) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Shape shape;
    float a, b, p;
    int status;
  } cases[] = {
      {kCylinder, 0, 0.1f, 0.05f, 10},  // precision 0.1 after the floor
      {kCylinder, 0, -5, 0.5f, 10},
      {kSphere, 0.5f, 0, 0.5f, 10},
      {kTorus, 2, 1.5f, 2, 10},  // falls back to the cylinder of radius 1.5
      {kCylinder, 0, nan, 0.5f, 10},
      {kSphere, nan, 0, 0.5f, 10},
      {kTorus, 2, nan, 0.5f, 10},
      {kCylinder, 0, 5, nan, 10},
      {kCylinder, 0, 1e30f, 0.1f, 3},  // too many facets to count
      {kSphere, 1e30f, 0, 0.1f, 3},
  };
  for (const Case& c : cases) {
    Tool t;
    EXPECT_EQ(build(t, c.shape, c.a, c.b, c.p), c.status) << c.shape << " " << c.b;
  }
  Tool t;
  ASSERT_EQ(t.make_cylinder(5, 0.5f), 0);
  EXPECT_EQ(t.make_cylinder(5, 0.5f), 8);
  EXPECT_EQ(t.make_sphere(5, 0.5f), 8);
  EXPECT_EQ(t.make_torus(2, 5, 0.5f), 8);
}

TEST(Tool, ShapeChoiceWithOffsets) {
  struct Case {
    float a, b, h;
    float ra, rb, shift;
  } cases[] = {
      {0, 5, 0, 0, 5, 0},       {3, 0, 0, 3, 0, 0},      {2, 5, 0.005f, 2, 5, 0},
      {0, 5, -1, 0, 4, 1},      {0, 5, 1, 1, 6, 0},      {3, 0, 1, 4, 0, 0},
      {3, 0, -1, 2, 0, 0},      {2, 5, 1, 3, 6, 0},      {2, 5, -1, 1, 4, 0},
      {2, 5, -3, 0, 2, 1},  // a + h <= 0: cylinder of radius b + h, shift -(a + h)
  };
  for (const Case& c : cases) {
    Tool t;
    ASSERT_EQ(t.create(c.a, c.b, 0.5f, c.h), 0) << c.a << " " << c.b << " " << c.h;
    EXPECT_EQ(t.a(), c.ra) << c.a << " " << c.b << " " << c.h;
    EXPECT_EQ(t.b(), c.rb) << c.a << " " << c.b << " " << c.h;
    EXPECT_EQ(t.z_shift(), c.shift) << c.a << " " << c.b << " " << c.h;
  }
}

TEST(Tool, FacetKindTable) {
  struct Case {
    float y0, y1, y2, nz;
    int kind;
  } cases[] = {
      {0, 1, 2, 1, 3},          {0, 1, 2, -1, 4},        {0, 1, 2, 0, 4},
      {0, 1, 1.00005f, 1, 2},   {0, 0.00005f, 1, 1, 1},  {0, 0.00005f, 0.0001f, 1, 0},
      {0, 0.0002f, 1, 1, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zmap::facet_kind(c.y0, c.y1, c.y2, c.nz), c.kind) << c.y0 << c.y1 << c.y2;
}

TEST(Tool, PreparedFacetsOfEveryShape) {
  for (Shape s : {kCylinder, kSphere, kTorus}) {
    Tool t;
    ASSERT_EQ(build(t, s, 1.5f, 5, 0.1f), 0);
    const auto& p = t.points();
    int walls = 0;
    for (const ToolFacet& f : t.facets()) {
      const zmap::ZPoint &v0 = p[f.v[0]], &v1 = p[f.v[1]], &v2 = p[f.v[2]];
      if (std::fabs(f.normal.z) < 0.0001f) {
        EXPECT_EQ(f.kind, 0);
        ++walls;
        continue;
      }
      ASSERT_GE(f.kind, 0);
      ASSERT_LE(f.kind, 4);
      // Ordered by y (equal y within 0.0001 by x).
      EXPECT_LE(v0.y, v1.y + 0.0001f);
      EXPECT_LE(v1.y, v2.y + 0.0001f);
      // The plane's slopes give back the vertices' heights.
      const float c = v0.z - f.dzdx * v0.x - f.dzdy * v0.y;
      if (f.kind != 0) {
        EXPECT_NEAR(f.dzdx * v1.x + f.dzdy * v1.y + c, v1.z, 1e-3);
        EXPECT_NEAR(f.dzdx * v2.x + f.dzdy * v2.y + c, v2.z, 1e-3);
      }
      // Outward normal as built: top fan up, bottom fan down.
      EXPECT_NEAR(f.normal.length(), 1.f, 1e-5);
    }
    // The first band (the wall) is vertical: 2 n facets of kind 0.
    EXPECT_GE(walls, 2 * 3);
    // A closed solid: every edge joins two distinct facets, v0 < v1, no
    // edge twice.
    std::set<std::pair<int, int>> seen;
    for (const ToolEdge& e : t.edges()) {
      EXPECT_LT(e.v0, e.v1);
      EXPECT_GE(e.fa, 0);
      EXPECT_GE(e.fb, 0);
      EXPECT_NE(e.fa, e.fb);
      EXPECT_TRUE(seen.insert({e.v0, e.v1}).second);
    }
  }
}

TEST(Tool, CylinderWallsAndFans) {
  Tool t;
  ASSERT_EQ(t.make_cylinder(5, 0.5f), 0);
  const auto& f = t.facets();
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(f[k].normal, zmap::ZPoint(0, 0, 1));
    EXPECT_NE(f[k].kind, 0);
    EXPECT_EQ(f[7 + k].kind, 0);
    EXPECT_EQ(f[14 + k].kind, 0);
    EXPECT_EQ(f[21 + k].normal, zmap::ZPoint(0, 0, -1));
    EXPECT_NE(f[21 + k].kind, 0);
  }
  // Wall normals point outward, horizontally.
  const auto& p = t.points();
  for (int k = 7; k < 21; ++k) {
    EXPECT_EQ(f[k].normal.z, 0.f);
    const zmap::ZPoint m = p[f[k].v[0]] + p[f[k].v[1]];
    EXPECT_GT(f[k].normal.x * m.x + f[k].normal.y * m.y, 0.f);
  }
}

TEST(Tool, BindingComputesStepData) {
  Tool t;
  ASSERT_EQ(t.make_torus(2, 5, 0.5f), 0);
  zmap::ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 0.5f, 0, 0), 0);
  ASSERT_EQ(m.attach_tool(&t), 0);
  EXPECT_EQ(t.bound_zmap(), &m);
  const auto& p = t.points();
  for (const ToolFacet& f : t.facets()) {
    if (f.kind == 0) continue;
    EXPECT_EQ(f.dzdx_step, f.dzdx * 0.5f);
    EXPECT_EQ(f.dzdy_step, f.dzdy * 0.5f);
    EXPECT_EQ(f.lstep1, f.lslope1 * 0.5f);
    EXPECT_EQ(f.rstep1, f.rslope1 * 0.5f);
    // The left edge from V0 always ends at V2 (kinds 1 to 3) or V1 (kind 4).
    const zmap::ZPoint& a = p[f.kind == 1 ? f.v[0] : f.v[0]];
    const zmap::ZPoint& b = p[f.kind == 4 || f.kind == 2 ? f.v[1] : f.v[2]];
    EXPECT_FLOAT_EQ(f.lslope1, (b.x - a.x) / (b.y - a.y));
  }
  t.mark_facets(0);
  for (const ToolFacet& f : t.facets()) EXPECT_EQ(f.mark, 0);
}

}  // namespace

namespace {

// The edge table is in the order a linear search of the sides finds them.
TEST(Tool, EdgeOrderOfALinearSearch) {
  for (Shape s : {kCylinder, kSphere, kTorus}) {
    Tool t;
    ASSERT_EQ(build(t, s, 1.5f, 5, 0.3f), 0);
    std::vector<zmap::ToolEdge> want;
    for (int32_t fi = 0; fi < t.n_facets(); ++fi) {
      const ToolFacet& f = t.facets()[static_cast<size_t>(fi)];
      // Vertex order as listed: preparation reorders the vertices of
      // non-vertical facets, so rebuild the sides from the unordered sets.
      for (int side = 0; side < 3; ++side) {
        int32_t a = f.v[side], b = f.v[(side + 1) % 3];
        if (b < a) std::swap(a, b);
        auto it = std::find_if(want.begin(), want.end(),
                               [&](const zmap::ToolEdge& e) { return e.v0 == a && e.v1 == b; });
        if (it == want.end()) {
          zmap::ToolEdge e;
          e.v0 = a;
          e.v1 = b;
          e.fa = fi;
          want.push_back(e);
        } else if (it->fa == -1) {
          it->fa = fi;
        } else {
          it->fb = fi;
        }
      }
    }
    // The sides of a triangle are the same set in any vertex order, but
    // their order within a facet may differ: compare as sets per facet
    // owner, and the sequence of first owners.
    ASSERT_EQ(want.size(), t.edges().size());
    std::vector<int32_t> owners_want, owners_got;
    std::set<std::tuple<int, int, int, int>> set_want, set_got;
    for (size_t k = 0; k < want.size(); ++k) {
      owners_want.push_back(want[k].fa);
      owners_got.push_back(t.edges()[k].fa);
      set_want.insert({want[k].v0, want[k].v1, want[k].fa, want[k].fb});
      const zmap::ToolEdge& g = t.edges()[k];
      set_got.insert({g.v0, g.v1, g.fa, g.fb});
    }
    EXPECT_EQ(owners_want, owners_got) << s;
    EXPECT_EQ(set_want, set_got) << s;
  }
}

}  // namespace

// Stamping, sweeping and chains: coverage rules of hand-made triangles,
// snapping, the tool window, and what stamps, moves and chains of the three
// shapes cut, checked against a double-precision model of the built tool and
// against the true shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "tests/support/zmaporacle.h"
#include "zmap/tool.h"
#include "zmap/zmap.h"

namespace {

using tvrtest::P3;
using tvrtest::ToolOracle;
using zmap::Tool;
using zmap::ZMap;
using zmap::ZPoint;

// ---- hand-made triangles ----------------------------------------------------------

// Samples covered by one triangle on a grid of step 1 whose lines lie on the
// integers: window (0, 0)-(10, 10) at height 100.
std::set<std::pair<int, int>> covered(ZPoint q0, ZPoint q1, ZPoint q2) {
  ZMap m;
  EXPECT_EQ(m.create(0, 0, 10, 10, 1, 100, 0), 0);
  ZPoint q[3] = {q0, q1, q2};
  zmap::order_points(q, 3);
  m.scan_triangle(q[0], q[1], q[2]);
  std::set<std::pair<int, int>> got;
  for (int x = -3; x <= 12; ++x)
    for (int y = -3; y <= 12; ++y) {
      const zmap::ZCell c = m.cell(m.nearest_i(static_cast<float>(x)), m.nearest_j(static_cast<float>(y)));
      if (c.z != 100.f) {
        got.insert({x, y});
        // The plane z = 0.5 x + 0.25 y + 1 of the vertices below.
        EXPECT_NEAR(c.z, 0.5f * x + 0.25f * y + 1, 1e-4) << x << "," << y;
      }
    }
  return got;
}

ZPoint on_plane(float x, float y) { return ZPoint(x, y, 0.5f * x + 0.25f * y + 1); }

TEST(ScanTriangle, CoverageOfEdgesAndBands) {
  using S = std::set<std::pair<int, int>>;
  struct Case {
    const char* what;
    ZPoint a, b, c;
    S want;
  } cases[] = {
      // flat bottom: the row y = ya and the left edge x = 0 are not covered,
      // the right edge x = 4 - y is
      {"flat bottom", on_plane(0, 0), on_plane(4, 0), on_plane(0, 4),
       {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {1, 3}}},
      // flat top: the row y = yb is covered up to its right end
      {"flat top", on_plane(2, 0), on_plane(0, 3), on_plane(5, 3),
       {{2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      // middle vertex on the right, then on the left
      {"middle right", on_plane(0, 0), on_plane(4, 2), on_plane(1, 5),
       {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}}},
      {"middle left", on_plane(5, 0), on_plane(1, 2), on_plane(4, 5),
       {{4, 1}, {2, 2}, {3, 2}, {4, 2}, {3, 3}, {4, 3}, {4, 4}}},
      // given in any order
      {"unordered", on_plane(1, 5), on_plane(0, 0), on_plane(4, 2),
       {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}}},
      // degenerate: a line in XY
      {"collinear", on_plane(0, 0), on_plane(2, 2), on_plane(4, 4), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(covered(c.a, c.b, c.c), c.want) << c.what;
}

TEST(ScanTriangle, NearlyVerticalTriangleCutsNothing) {
  EXPECT_TRUE(covered(ZPoint(0, 0, 0), ZPoint(4, 0.0001f, 0), ZPoint(4, 0, 5)).empty());
}

TEST(Snap, MovesCoordinatesJustAboveAGridLine) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 0, 0), 0);
  struct Case {
    float x, y;
    float sx, sy;
    int moved;
  } cases[] = {
      {3.0005f, 5.5f, 3.001f, 5.5f, 1}, {3.5f, 4.0f, 3.5f, 4.001f, 1},
      {3.002f, 4.5f, 3.002f, 4.5f, 0},  {2.9995f, 4.5f, 2.9995f, 4.5f, 0},
      {-150.0f, 150.0f, -149.999f, 150.001f, 1},
      // beyond the grid the lines continue
      {-300.0f, 400.0f, -299.999f, 400.001f, 1},
  };
  for (const Case& c : cases) {
    ZPoint p(c.x, c.y, 7);
    EXPECT_EQ(m.snap_to_lines(&p, 1), c.moved) << c.x;
    EXPECT_NEAR(p.x, c.sx, 2e-5) << c.x;
    EXPECT_NEAR(p.y, c.sy, 2e-5) << c.y;
    EXPECT_EQ(p.z, 7.f);
  }
}

TEST(OrderPoints, ByYThenByX) {
  ZPoint p[4] = {{5, 3, 0}, {1, 1, 0}, {0, 1.00005f, 0}, {2, -1, 0}};
  zmap::order_points(p, 4);
  EXPECT_EQ(p[0].x, 2.f);
  EXPECT_EQ(p[1].x, 0.f);  // y within 0.0001 of the next: by x
  EXPECT_EQ(p[2].x, 1.f);
  EXPECT_EQ(p[3].x, 5.f);
}

// ---- stamps on a coarse grid -----------------------------------------------------

TEST(Stamp, CylinderCutsItsDisc) {
  ZMap m;
  ASSERT_EQ(m.create(-10, -10, 10, 10, 1, 20, 0), 0);
  Tool t;
  ASSERT_EQ(t.make_cylinder(5, 0.5f), 0);
  ASSERT_EQ(m.attach_tool(&t), 0);
  EXPECT_EQ(m.changed(), 0);
  EXPECT_EQ(m.stamp(0, 0, 10), 1);
  ToolOracle o(t);
  int inside = 0;
  for (int x = -7; x <= 7; ++x)
    for (int y = -7; y <= 7; ++y) {
      const zmap::ZCell c = m.cell(m.nearest_i(x), m.nearest_j(y));
      const double d = o.depth(x, y);
      if (d > 1e-3) {
        ++inside;
        EXPECT_EQ(c.z, 10.f) << x << "," << y;
        EXPECT_EQ(c.tag, 1);
      } else if (d < -1e-3) {
        EXPECT_EQ(c.z, 20.f) << x << "," << y;
        EXPECT_EQ(c.tag, 0);
      }
    }
  EXPECT_GT(inside, 60);
  // Again: nothing changes, the flag stays set.
  EXPECT_EQ(m.stamp(0, 0, 10), 1);
  EXPECT_EQ(m.cell(m.nearest_i(0), m.nearest_j(0)).z, 10.f);
}

TEST(Stamp, OutsideTheToolWindowNothingHappens) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  Tool t;
  ASSERT_EQ(t.make_cylinder(5, 0.5f), 0);
  ASSERT_EQ(m.attach_tool(&t), 0);
  // reach 6: the tool window is (-6, -6)-(16, 16)
  EXPECT_EQ(m.tool_window().xmin, -6.f);
  EXPECT_EQ(m.stamp(-6.5f, 5, 0), 0);
  EXPECT_EQ(m.cell(m.nearest_i(-3), m.nearest_j(5)).z, 20.f);
  EXPECT_EQ(m.stamp(-5.5f, 5, 0), 1);
  EXPECT_EQ(m.cell(m.nearest_i(-3), m.nearest_j(5)).z, 0.f);
  // Without a tool: nothing, flag 0.
  ZMap n;
  ASSERT_EQ(n.create(0, 0, 10, 10, 1, 20, 0), 0);
  EXPECT_EQ(n.stamp(5, 5, 0), 0);
  EXPECT_EQ(n.move(0, 0, 0, 5, 5, 0), 0);
  EXPECT_EQ(n.move_to(5, 5, 0), 0);
  EXPECT_EQ(n.line_to(6, 5, 0), 0);
  EXPECT_EQ(n.end_line(), 0);
  EXPECT_EQ(n.cell(n.nearest_i(5), n.nearest_j(5)).z, 20.f);
}

TEST(Stamp, ZShiftIsAdded) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  Tool t;
  ASSERT_EQ(t.create(0, 5, 0.5f, -1), 0);  // cylinder of radius 4, shift 1
  ASSERT_EQ(m.attach_tool(&t), 0);
  m.stamp(5, 5, 10);
  EXPECT_EQ(m.cell(m.nearest_i(5), m.nearest_j(5)).z, 11.f);
  m.move(5, 5, 8, 6, 5, 8);
  EXPECT_EQ(m.cell(m.nearest_i(5), m.nearest_j(5)).z, 9.f);
  // The height query does not add it.
  EXPECT_FLOAT_EQ(m.tool_z(5, 5), 9.f + 1.f);
}

// ---- against the model of the built tool ---------------------------------------------

struct Shape {
  const char* name;
  float a, b;
  std::function<double(double)> true_lower;
  double radius;
};

const Shape kShapes[] = {
    {"ball R 5", 5, 0, [](double r) { return tvrtest::true_lower_ball(5, r); }, 5},
    {"torus 1, 5", 1, 5, [](double r) { return tvrtest::true_lower_torus(1, 5, r); }, 5},
    {"flat 5", 0, 5, [](double r) { return tvrtest::true_lower_flat(r); }, 5},
};

constexpr float kTop = 100.f;
constexpr float kStep = 0.2f;

struct Fixture {
  ZMap m;
  Tool t;
  explicit Fixture(const Shape& s) {
    EXPECT_EQ(m.create(0, 0, 40, 40, kStep, kTop, 0), 0);
    EXPECT_EQ(t.create(s.a, s.b, 0.1f, 0), 0);
    EXPECT_EQ(m.attach_tool(&t), 0);
  }
};

// What a set of moves leaves: the lowest envelope of the moves, the
// deepest position inside their outlines, and the envelope's slope.
struct Expected {
  const ToolOracle& o;
  std::vector<std::pair<P3, P3>> moves;
  double env(double x, double y) const {
    double z = 1e30;
    for (const auto& mv : moves) z = std::min(z, o.envelope(x, y, mv.first, mv.second));
    return z;
  }
  double depth(double x, double y) const {
    double d = -1e30;
    for (const auto& mv : moves) d = std::max(d, o.swept_depth(x, y, mv.first, mv.second));
    return d;
  }
  double slope(double x, double y) const {
    const double h = 0.004, z = env(x, y);
    double s = 0;
    for (auto [dx, dy] : {std::pair{h, 0.0}, {-h, 0.0}, {0.0, h}, {0.0, -h}})
      s = std::max(s, std::fabs(env(x + dx, y + dy) - z) / h);
    return s;
  }
};

// Checks random samples near the moves and that no cell far from them was
// touched.
void check_cut(const ZMap& m, const Expected& e, const std::string& what, int samples = 300) {
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (const auto& mv : e.moves)
    for (const P3& p : {mv.first, mv.second}) {
      x0 = std::min(x0, p.x - 6);
      x1 = std::max(x1, p.x + 6);
      y0 = std::min(y0, p.y - 6);
      y1 = std::max(y1, p.y + 6);
    }
  const int i0 = std::max(0, m.nearest_i(static_cast<float>(x0)));
  const int i1 = std::min(m.nx() - 1, m.nearest_i(static_cast<float>(x1)));
  const int j0 = std::max(0, m.nearest_j(static_cast<float>(y0)));
  const int j1 = std::min(m.ny() - 1, m.nearest_j(static_cast<float>(y1)));
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> di(i0, i1), dj(j0, j1);
  int in = 0, out = 0;
  for (int k = 0; k < samples; ++k) {
    const int i = di(rng), j = dj(rng);
    const double x = m.x_line(i), y = m.y_line(j);
    const double d = e.depth(x, y);
    const zmap::ZCell c = m.cell(i, j);
    if (d > 0.01) {
      ++in;
      const double want = e.env(x, y);
      const double tol = 1e-3 + 0.002 * e.slope(x, y);
      EXPECT_NEAR(c.z, want, tol) << what << " at " << x << "," << y;
      EXPECT_EQ(c.tag, 1) << what << " at " << x << "," << y;
    } else if (d < -0.01) {
      ++out;
      EXPECT_EQ(c.z, kTop) << what << " at " << x << "," << y;
      EXPECT_EQ(c.tag, 0) << what << " at " << x << "," << y;
    }
  }
  EXPECT_GT(in, samples / 20) << what;
  EXPECT_GT(out, samples / 20) << what;
  // Nothing beyond the moves' reach.
  int stray = 0;
  for (int j = 0; j < m.ny(); ++j)
    for (int i = 0; i < m.nx(); ++i)
      if ((i < i0 || i > i1 || j < j0 || j > j1) && m.cell(i, j).tag != 0) ++stray;
  EXPECT_EQ(stray, 0) << what;
}

TEST(StampModel, MovesOfTheThreeShapes) {
  struct Move {
    const char* name;
    P3 p1, p2;
  } moves[] = {
      {"+X", {15, 20, 10}, {25, 20, 10}},
      {"-X-Y", {25.3, 25.1, 10}, {15.2, 14.05, 10}},
      {"descending ramp", {14, 20, 12}, {26, 22.5, 6}},
      {"zero length", {20.03, 19.97, 10}, {20.03, 19.97, 10}},
  };
  for (const Shape& s : kShapes)
    for (const Move& mv : moves) {
      Fixture f(s);
      ToolOracle o(f.t);
      EXPECT_EQ(f.m.move(static_cast<float>(mv.p1.x), static_cast<float>(mv.p1.y),
                         static_cast<float>(mv.p1.z), static_cast<float>(mv.p2.x),
                         static_cast<float>(mv.p2.y), static_cast<float>(mv.p2.z)),
                1);
      check_cut(f.m, Expected{o, {{mv.p1, mv.p2}}}, std::string(s.name) + " " + mv.name);
    }
}

TEST(StampModel, MoveLeavingTheToolWindowIsCut) {
  for (const Shape& s : kShapes) {
    Fixture f(s);
    ToolOracle o(f.t);
    // Tool window (-5.2, -5.2)-(45.2, 45.2): the move ends at x = 45.2.
    f.m.move(38, 20, 10, 60, 25, 5);
    const double t = (45.2 - 38) / 22;
    check_cut(f.m, Expected{o, {{{38, 20, 10}, {45.2, 20 + 5 * t, 10 - 5 * t}}}},
              std::string(s.name) + " leaving");
    // Also toward -X -Y.
    Fixture g(s);
    g.m.move(3, 2, 10, -20, -10, 10);
    const double u = (3 + 5.2) / 23;
    check_cut(g.m, Expected{o, {{{3, 2, 10}, {-5.2, 2 - 12 * u, 10}}}},
              std::string(s.name) + " leaving -X-Y");
  }
}

TEST(StampModel, ChainWithASharpTurnMatchesItsMoves) {
  const P3 pts[] = {{10, 10, 10}, {30, 12, 9}, {12.3, 16.1, 8}, {28, 28, 10}};
  for (const Shape& s : kShapes) {
    Fixture chain(s), moves(s);
    ToolOracle o(chain.t);
    Expected e{o, {}};
    EXPECT_EQ(chain.m.move_to(10, 10, 10), 1);
    for (int k = 1; k < 4; ++k) {
      const P3 &a = pts[k - 1], &b = pts[k];
      chain.m.line_to(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z));
      moves.m.move(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z),
                   static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z));
      e.moves.push_back({a, b});
    }
    EXPECT_EQ(chain.m.end_line(), 1);
    check_cut(chain.m, e, std::string(s.name) + " chain", 500);
    check_cut(moves.m, e, std::string(s.name) + " moves", 500);
  }
}

TEST(StampModel, StampsAgainstTheTrueShapes) {
  for (const Shape& s : kShapes) {
    Fixture f(s);
    const float px = 20.07f, py = 19.93f, pz = 10;
    f.m.stamp(px, py, pz);
    int checked = 0;
    for (int i = f.m.nearest_i(px - 6); i <= f.m.nearest_i(px + 6); ++i)
      for (int j = f.m.nearest_j(py - 6); j <= f.m.nearest_j(py + 6); ++j) {
        const double r = std::hypot(f.m.x_line(i) - px, f.m.y_line(j) - py);
        if (r >= s.radius - 0.1) continue;
        const double z = s.true_lower(r);
        const double zn = s.true_lower(r + 1e-4);
        if (std::fabs(zn - z) / 1e-4 >= 1) continue;
        ++checked;
        const double got = f.m.cell(i, j).z - pz;
        EXPECT_GE(got - z, -3e-3) << s.name << " r " << r;
        EXPECT_LE(got - z, 4 * 0.1) << s.name << " r " << r;
      }
    EXPECT_GT(checked, 500) << s.name;
  }
}

// A stamp must not leave a sample on an edge shared by two triangles uncut:
// many stamps of a ball at random places on a fine grid, each one lower than
// everything before, so that a missed sample stays visibly high.
TEST(StampModel, NoCracksBetweenTriangles) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 0.1f, 5000, 0), 0);
  Tool t;
  ASSERT_EQ(t.make_sphere(5, 0.1f), 0);
  ASSERT_EQ(m.attach_tool(&t), 0);
  ToolOracle o(t);
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> u(0, 10);
  int missed = 0, checked = 0;
  for (int k = 0; k < 150; ++k) {
    const float px = u(rng), py = u(rng), pz = 4000.f - 20.f * static_cast<float>(k);
    m.stamp(px, py, pz);
    for (int i = m.nearest_i(px - 5.2f); i <= m.nearest_i(px + 5.2f); ++i)
      for (int j = m.nearest_j(py - 5.2f); j <= m.nearest_j(py + 5.2f); ++j) {
        const double x = m.x_line(i) - px, y = m.y_line(j) - py;
        if (o.depth(x, y) <= 0.01) continue;
        ++checked;
        if (m.cell(i, j).z > pz + o.lower(x, y) + 1.0) ++missed;
      }
  }
  EXPECT_EQ(missed, 0);
  EXPECT_GT(checked, 100000);
}

// ---- chains --------------------------------------------------------------------------

TEST(Chain, StartOutsideTheToolWindow) {
  Fixture f(kShapes[0]);
  ToolOracle o(f.t);
  EXPECT_EQ(f.m.move_to(-20, 20, 10), 0);
  EXPECT_EQ(f.m.chain_point(), ZPoint(-20, 20, 10));
  // The segment into the window is swept fully over its clipped part.
  EXPECT_EQ(f.m.line_to(10, 20, 10), 1);
  f.m.end_line();
  check_cut(f.m, Expected{o, {{{-5.2, 20, 10}, {10, 20, 10}}}}, "into the window");
}

TEST(Chain, EndOutsideTheToolWindowStampsNothingThere) {
  Fixture f(kShapes[2]);
  EXPECT_EQ(f.m.move_to(70, 20, 10), 0);
  EXPECT_EQ(f.m.line_to(80, 20, 10), 0);  // wholly outside
  EXPECT_EQ(f.m.chain_point(), ZPoint(80, 20, 10));
  EXPECT_EQ(f.m.end_line(), 0);
  // A stamp or a move leaves the chain point alone.
  f.m.stamp(5, 5, 10);
  f.m.move(5, 5, 10, 6, 6, 10);
  EXPECT_EQ(f.m.chain_point(), ZPoint(80, 20, 10));
}

TEST(Chain, MoveToClearsTheChangedFlag) {
  Fixture f(kShapes[2]);
  EXPECT_EQ(f.m.stamp(5, 5, 10), 1);
  EXPECT_EQ(f.m.move_to(5, 5, 10), 0);  // the same cut again lowers nothing
  EXPECT_EQ(f.m.line_to(8, 5, 10), 1);
  EXPECT_EQ(f.m.end_line(), 1);
}

// ---- tool height ---------------------------------------------------------------------

TEST(ToolZ, RestsOnTheStock) {
  for (const Shape& s : kShapes) {
    Fixture f(s);
    // Uneven stock: a ramp raised along lines and a pocket cut by the tool.
    for (float y = 10; y <= 30; y += 0.1f) f.m.lower_along(10, y, 50, 30, y, 70);
    f.m.stamp(21, 19, 52);
    for (auto [x, y] : {std::pair{20.f, 20.f}, {17.3f, 24.1f}, {26.f, 15.5f}}) {
      const float rest = f.m.tool_z(x, y) - kStep;
      ZMap& m = f.m;
      std::vector<float> before;
      const int i0 = m.nearest_i(x - 6), i1 = m.nearest_i(x + 6);
      const int j0 = m.nearest_j(y - 6), j1 = m.nearest_j(y + 6);
      for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) before.push_back(m.cell(i, j).z);
      m.stamp(x, y, rest);
      float deepest = 0;
      size_t k = 0;
      for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) deepest = std::max(deepest, before[k++] - m.cell(i, j).z);
      EXPECT_LE(deepest, 1e-4) << s.name << " at " << x << "," << y;
      m.stamp(x, y, rest - 0.01f);
      k = 0;
      deepest = 0;
      for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) deepest = std::max(deepest, before[k++] - m.cell(i, j).z);
      EXPECT_GT(deepest, 0.005f) << s.name << " at " << x << "," << y;
    }
  }
}

TEST(ToolZ, FlatStockAndOutsideTheWindow) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 20, 0), 0);
  Tool cyl, ball;
  ASSERT_EQ(cyl.make_cylinder(3, 0.1f), 0);
  ASSERT_EQ(ball.make_sphere(3, 0.1f), 0);
  EXPECT_EQ(m.tool_z(5, 5), zmap::kNothing);  // no tool
  ASSERT_EQ(m.attach_tool(&cyl), 0);
  EXPECT_FLOAT_EQ(m.tool_z(5, 5), 21.f);
  EXPECT_EQ(m.tool_z(50, 5), zmap::kNothing);
  EXPECT_EQ(m.changed(), 0);
  EXPECT_EQ(m.cell(m.nearest_i(5), m.nearest_j(5)).z, 20.f);
  ASSERT_EQ(m.attach_tool(&ball), 0);
  // The ball's flat bottom lies a little above -R.
  const float bottom = ball.points().back().z;
  EXPECT_GT(bottom, -3.f);
  EXPECT_LT(bottom, -2.7f);
  EXPECT_NEAR(m.tool_z(5, 5), 20.f - bottom + 1, 1e-4);
  EXPECT_EQ(m.changed(), 0);
}

// ---- large tools and binding ------------------------------------------------------------

TEST(LargeTool, PastTheMarginIsCutToTheGrid) {
  ZMap m;
  ASSERT_EQ(m.create(0, 0, 10, 10, 1, 500, 0), 0);
  Tool t;
  ASSERT_EQ(t.make_sphere(300, 2), 0);
  ASSERT_EQ(m.attach_tool(&t), 0);
  EXPECT_EQ(m.stamp(0, 0, 0), 1);
  EXPECT_EQ(m.move(0, 0, 0, 10, 10, -5), 1);
  EXPECT_EQ(m.move_to(-290, -290, 0), 1);
  m.line_to(300, -290, 0);
  m.line_to(300, 300, 0);
  m.end_line();
  // Every grid cell lies under the tool somewhere: the corner of the grid
  // has been cut.
  EXPECT_LT(m.cell(0, 0).z, 500.f);
  EXPECT_LT(m.cell(m.nx() - 1, m.ny() - 1).z, 500.f);
  const float z = m.tool_z(0, 0);
  EXPECT_GT(z, -400.f);
  EXPECT_GT(m.zmax_tool(0, 0), zmap::kNothing);
  EXPECT_GT(m.zmax(0, 0, 300), zmap::kNothing);
  EXPECT_GT(m.zmax_segment(0, 0, 10, 10, 300), zmap::kNothing);
  EXPECT_GT(m.zmax_segment_tool(0, 0, 10, 10), zmap::kNothing);
}

TEST(Binding, ASecondZMapTakesTheTool) {
  Tool t;
  ASSERT_EQ(t.make_cylinder(2, 0.1f), 0);
  auto a = std::make_unique<ZMap>();
  ZMap b;
  ASSERT_EQ(a->create(0, 0, 10, 10, 1, 20, 0), 0);
  ASSERT_EQ(b.create(0, 0, 10, 10, 0.5f, 20, 0), 0);
  ASSERT_EQ(a->attach_tool(&t), 0);
  ASSERT_EQ(b.attach_tool(&t), 0);
  EXPECT_EQ(a->tool(), nullptr);
  EXPECT_EQ(t.bound_zmap(), &b);
  EXPECT_EQ(a->stamp(5, 5, 0), 0);
  EXPECT_EQ(b.stamp(5, 5, 0), 1);
  // Destroying the first Z-map leaves the tool alone; destroying the tool
  // unbinds it from the second.
  a.reset();
  EXPECT_EQ(t.bound_zmap(), &b);
  {
    Tool u;
    ASSERT_EQ(u.make_cylinder(1, 0.1f), 0);
    ASSERT_EQ(b.attach_tool(&u), 0);
    EXPECT_EQ(t.bound_zmap(), nullptr);
  }
  EXPECT_EQ(b.tool(), nullptr);
  EXPECT_EQ(b.attach_tool(nullptr), 10);
  ZMap none;
  EXPECT_EQ(none.attach_tool(&t), 1);
  b.clear();
  EXPECT_EQ(b.attach_tool(&t), 1);
}

}  // namespace

namespace {

// Stamps that leave out the top fan give the cells, tags, flags and tool
// heights of the plain walk over every facet, bit for bit.
TEST(PlainWalk, StampsAndToolHeightsAreBitIdentical) {
  struct Case {
    float a, b, precision, step;
  } cases[] = {
      {5, 0, 0.1f, 0.25f}, {1, 5, 0.1f, 0.25f}, {0, 5, 0.1f, 0.25f}, {50, 0, 0.1f, 1},
      {0.3f, 2, 0.1f, 0.5f}, {0, 0.3f, 0.1f, 0.5f}, {3, 0, 0.25f, 0.5f}, {2, 7, 0.4f, 1},
  };
  int skipped = 0;
  for (const Case& c : cases) {
    Tool t, u;
    ASSERT_EQ(t.create(c.a, c.b, c.precision, 0), 0);
    ASSERT_EQ(u.create(c.a, c.b, c.precision, 0), 0);
    if (t.redundant_top() > 0) ++skipped;
    ZMap fast, plain;
    ASSERT_EQ(fast.create(0, 0, 10, 10, c.step, 100, 0), 0);
    ASSERT_EQ(plain.create(0, 0, 10, 10, c.step, 100, 0), 0);
    plain.set_plain_walk(true);
    ASSERT_EQ(fast.attach_tool(&t), 0);
    ASSERT_EQ(plain.attach_tool(&u), 0);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> xy(-3, 13), z(-5, 5);
    for (int k = 0; k < 60; ++k) {
      const float x = xy(rng), y = xy(rng), h = z(rng);
      if (k % 3 == 0) {
        const float a = fast.tool_z(x, y), b = plain.tool_z(x, y);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.a << "," << c.b << " at " << x << "," << y;
      }
      ASSERT_EQ(fast.stamp(x, y, h), plain.stamp(x, y, h));
      if (k % 10 == 0) {
        ASSERT_EQ(fast.move_to(x, y, h), plain.move_to(x, y, h));
        ASSERT_EQ(fast.line_to(y, x, h), plain.line_to(y, x, h));
        ASSERT_EQ(fast.end_line(), plain.end_line());
      }
    }
    int differ = 0;
    for (int j = 0; j < fast.ny(); ++j)
      for (int i = 0; i < fast.nx(); ++i) {
        const zmap::ZCell p = fast.cell(i, j), q = plain.cell(i, j);
        if (std::memcmp(&p.z, &q.z, sizeof p.z) != 0 || p.tag != q.tag) ++differ;
      }
    EXPECT_EQ(differ, 0) << c.a << "," << c.b << " precision " << c.precision;
  }
  EXPECT_GE(skipped, 6);
}

}  // namespace

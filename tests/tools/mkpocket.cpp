// mkpocket: writes the sample part samples/pocket.stl (ASCII STL) to the
// file named on the command line, or to standard output.
//
// A block 120 x 80 x 30 with
// - pocket A, 50 x 50, 20 deep, corner radius 6, around a round boss of
//   diameter 16 that stands up to z 22;
// - pocket B, 30 x 50, 12 deep;
// - a shoulder 10 wide and 10 deep along the long side y = 0, open to the
//   outside.
// The surface is closed: every edge is shared by two facets, each facet's
// vertices run counter-clockwise seen from outside the material.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/stlpart.h"

namespace {

struct P2 {
  double x, y;
};

std::vector<stlpart::Triangle> out;

double cross(const P2& a, const P2& b, const P2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool inside_or_on(const P2& p, const P2& a, const P2& b, const P2& c) {
  const double eps = 1e-9;
  return cross(a, b, p) >= -eps && cross(b, c, p) >= -eps && cross(c, a, p) >= -eps;
}

bool same(const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }

// Ear clipping of a simple counter-clockwise polygon; lift maps a 2D point
// to its 3D vertex.
template <typename Lift>
void fill(const std::vector<P2>& poly, Lift lift, bool flip) {
  std::vector<P2> v = poly;
  auto emit = [&](const P2& a, const P2& b, const P2& c) {
    stlpart::Triangle t;
    t.v[0] = lift(a);
    t.v[1] = flip ? lift(c) : lift(b);
    t.v[2] = flip ? lift(b) : lift(c);
    out.push_back(t);
  };
  while (v.size() > 3) {
    const std::size_t n = v.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n && !clipped; ++i) {
      const P2& a = v[(i + n - 1) % n];
      const P2& b = v[i];
      const P2& c = v[(i + 1) % n];
      if (cross(a, b, c) <= 1e-9) continue;
      bool empty = true;
      for (std::size_t k = 0; k < n && empty; ++k) {
        const P2& p = v[k];
        if (same(p, a) || same(p, b) || same(p, c)) continue;
        if (inside_or_on(p, a, b, c)) empty = false;
      }
      if (!empty) continue;
      emit(a, b, c);
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    if (!clipped) {
      std::fprintf(stderr, "mkpocket: a face cannot be triangulated\n");
      std::exit(1);
    }
  }
  if (cross(v[0], v[1], v[2]) > 1e-9) emit(v[0], v[1], v[2]);
}

void horizontal(const std::vector<P2>& poly, double z, bool down = false) {
  fill(poly, [z](const P2& p) { return stlpart::Vertex{float(p.x), float(p.y), float(z)}; }, down);
}

// Walls along the path (open or closed), material on the left: the
// outward normal points to the right of the walking direction.
void walls(const std::vector<P2>& path, double zb, double zt, bool closed) {
  const std::size_t n = path.size();
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const P2& a = path[i];
    const P2& b = path[(i + 1) % n];
    const stlpart::Vertex a0{float(a.x), float(a.y), float(zb)}, b0{float(b.x), float(b.y), float(zb)};
    const stlpart::Vertex a1{float(a.x), float(a.y), float(zt)}, b1{float(b.x), float(b.y), float(zt)};
    out.push_back({{a0, b0, b1}});
    out.push_back({{a0, b1, a1}});
  }
}

// Points of an arc around (cx, cy) from angle a0 to a1 (degrees), both
// ends included, in steps of `segments`.
void arc(std::vector<P2>& to, double cx, double cy, double r, double a0, double a1, int segments) {
  const double pi = std::acos(-1.0);
  for (int k = 0; k <= segments; ++k) {
    const double a = (a0 + (a1 - a0) * k / segments) * pi / 180;
    double c = std::cos(a), s = std::sin(a);
    // Exact values at the quarter turns, so that arc ends meet the sides.
    if (std::fabs(c) < 1e-12) c = 0;
    if (std::fabs(s) < 1e-12) s = 0;
    to.push_back({cx + r * c, cy + r * s});
  }
}

std::vector<P2> reversed(std::vector<P2> v) { return {v.rbegin(), v.rend()}; }

template <typename T>
void append(std::vector<T>& a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
}

}  // namespace

int main(int argc, char** argv) {
  const int quarter = 8;  // segments per quarter turn
  // Pocket A, counter-clockwise from (60, 45); its halves above and below
  // the line y = 45.
  std::vector<P2> a_up{{60, 45}};
  arc(a_up, 54, 64, 6, 0, 90, quarter);
  arc(a_up, 16, 64, 6, 90, 180, quarter);
  a_up.push_back({10, 45});
  std::vector<P2> a_down{{10, 45}};
  arc(a_down, 16, 26, 6, 180, 270, quarter);
  arc(a_down, 54, 26, 6, 270, 360, quarter);
  a_down.push_back({60, 45});
  std::vector<P2> a_loop = a_up;
  a_loop.pop_back();
  append(a_loop, a_down);
  a_loop.pop_back();

  // The boss, counter-clockwise from (43, 45).
  std::vector<P2> boss_up, boss_down;
  arc(boss_up, 35, 45, 8, 0, 180, 2 * quarter);
  arc(boss_down, 35, 45, 8, 180, 360, 2 * quarter);
  std::vector<P2> boss_loop = boss_up;
  boss_loop.pop_back();
  append(boss_loop, boss_down);
  boss_loop.pop_back();

  // Pocket B, counter-clockwise.
  const std::vector<P2> b_up{{105, 45}, {105, 70}, {75, 70}, {75, 45}};
  const std::vector<P2> b_down{{75, 45}, {75, 20}, {105, 20}, {105, 45}};
  const std::vector<P2> b_loop{{105, 20}, {105, 45}, {105, 70}, {75, 70}, {75, 45}, {75, 20}};

  // Top face (z 30) over y 10 .. 80, in two halves along y = 45.
  std::vector<P2> top_up{{0, 45}};
  append(top_up, reversed(a_up));
  append(top_up, reversed(b_up));
  append(top_up, std::vector<P2>{{120, 45}, {120, 80}, {0, 80}});
  horizontal(top_up, 30);
  std::vector<P2> top_down{{0, 10}, {120, 10}, {120, 45}};
  append(top_down, reversed(b_down));
  append(top_down, reversed(a_down));
  top_down.push_back({0, 45});
  horizontal(top_down, 30);

  // Pocket A's floor (z 10) around the boss, in two halves.
  std::vector<P2> floor_up = a_up;
  append(floor_up, reversed(boss_up));
  horizontal(floor_up, 10);
  std::vector<P2> floor_down = a_down;
  append(floor_down, reversed(boss_down));
  horizontal(floor_down, 10);

  horizontal(boss_loop, 22);
  horizontal(b_loop, 18);
  horizontal({{0, 0}, {120, 0}, {120, 10}, {0, 10}}, 20);  // shoulder floor
  horizontal({{0, 0}, {120, 0}, {120, 80}, {0, 80}}, 0, true);  // bottom, facing down

  walls(reversed(a_loop), 10, 30, true);
  walls(boss_loop, 10, 22, true);
  walls(reversed(b_loop), 18, 30, true);
  walls({{0, 10}, {120, 10}}, 20, 30, false);  // the shoulder's wall
  walls({{0, 0}, {120, 0}}, 0, 20, false);     // side y = 0, under the shoulder
  walls({{120, 80}, {0, 80}}, 0, 30, false);   // side y = 80
  // The ends x = 0 and x = 120: the block's profile in (y, z), with the
  // top face's vertex at y = 45.
  const std::vector<P2> profile{{0, 0}, {80, 0}, {80, 30}, {45, 30}, {10, 30}, {10, 20}, {0, 20}};
  fill(profile, [](const P2& p) { return stlpart::Vertex{120, float(p.x), float(p.y)}; }, false);
  fill(profile, [](const P2& p) { return stlpart::Vertex{0, float(p.x), float(p.y)}; }, true);

  const std::string text = stlpart::ascii_text(out, "pocket");
  std::FILE* fp = argc > 1 ? std::fopen(argv[1], "wb") : stdout;
  if (fp == nullptr) {
    std::fprintf(stderr, "mkpocket: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
  if ((fp != stdout ? std::fclose(fp) : std::fflush(fp)) != 0 || !ok) {
    std::fprintf(stderr, "mkpocket: write failed\n");
    return 1;
  }
  std::fprintf(stderr, "mkpocket: %zu facets\n", out.size());
  return 0;
}

#include "tests/support/roughpart.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace roughpart {

using modelwriter::Facet;
using modelwriter::Point;

std::vector<Facet> make(float size, float cell, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int n = std::max(1, static_cast<int>(size / cell));
  const float h = size / static_cast<float>(n);
  // Node heights: waves and noise, a step of 8 across x = size / 2 (one
  // cell wide, so nearly a wall), ridges on two rows and a column (a tent
  // one cell wide), and a pit.
  std::vector<float> z(static_cast<std::size_t>(n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = h * static_cast<float>(i), y = h * static_cast<float>(j);
      float v = 10.0f + 2.0f * std::sin(x / 6.0f) * std::cos(y / 4.0f) + 0.8f * unit(rng);
      if (i > n / 2) v += 8.0f;
      if (j == n / 3 || j == (2 * n) / 3 || i == n / 5) v += 6.0f + 2.0f * unit(rng);
      const float px = x - 0.75f * size, py = y - 0.3f * size;
      if (px * px + py * py < 16.0f) v -= 7.0f;
      z[static_cast<std::size_t>(j) * (n + 1) + i] = v;
    }
  }
  auto node = [&](int i, int j) {
    return Point{h * static_cast<float>(i), h * static_cast<float>(j),
                 z[static_cast<std::size_t>(j) * (n + 1) + i]};
  };
  std::vector<Facet> out;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const Point a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      // Alternate diagonals, so that ridges show both kinds of edge.
      if ((i + j) % 2 == 0) {
        out.push_back(modelwriter::facet({a, b, c}));
        out.push_back(modelwriter::facet({a, c, d}));
      } else {
        out.push_back(modelwriter::facet({a, b, d}));
        out.push_back(modelwriter::facet({b, c, d}));
      }
    }
  }
  // A boss of vertical walls, 0 to 28 high, its top sloped, not aligned
  // with the axes.
  const float cx = 0.3f * size, cy = 0.7f * size, rad = 0.08f * size;
  const int sides = 7;
  std::vector<Point> top;
  for (int k = 0; k < sides; ++k) {
    const float t0 = 6.2831853f * static_cast<float>(k) / sides + 0.3f;
    const float t1 = 6.2831853f * static_cast<float>(k + 1) / sides + 0.3f;
    const Point p0{cx + rad * std::cos(t0), cy + rad * std::sin(t0), 0};
    const Point p1{cx + rad * std::cos(t1), cy + rad * std::sin(t1), 0};
    const float z0 = 26.0f + 0.2f * (p0.x - cx), z1 = 26.0f + 0.2f * (p1.x - cx);
    out.push_back(modelwriter::facet({p0, p1, {p1.x, p1.y, z1}, {p0.x, p0.y, z0}}));
    top.push_back({p0.x, p0.y, z0});
  }
  const Point centre{cx, cy, 26.0f};
  for (int k = 0; k < sides; ++k) {
    out.push_back(modelwriter::facet({centre, top[k], top[(k + 1) % sides]}));
  }
  // Loose triangles, 0.5 to 4 across, of any orientation, over the field.
  std::normal_distribution<float> dir(0.0f, 1.0f);
  for (int k = 0; k < 250; ++k) {
    const Point c{size * unit(rng), size * unit(rng), 12.0f + 14.0f * unit(rng)};
    const float s = 0.5f + 3.5f * unit(rng);
    std::vector<Point> tri;
    for (int v = 0; v < 3; ++v) {
      tri.push_back({c.x + s * dir(rng) * 0.6f, c.y + s * dir(rng) * 0.6f, c.z + s * dir(rng) * 0.6f});
    }
    out.push_back(modelwriter::facet(tri));
  }
  return out;
}

}  // namespace roughpart

// Grid geometry of the workzone generator: the distance transform against
// a brute-force search, the height map of faces and of walls seen edge-on,
// and the orientation, saddles and simplification of iso-lines.

#include "tests/support/slicer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using slicer::Pt;

std::vector<double> brute_force(const std::vector<unsigned char>& f, int nx, int ny) {
  std::vector<double> d(f.size(), slicer::far_away);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      for (int q = 0; q < ny; ++q)
        for (int p = 0; p < nx; ++p)
          if (f[static_cast<std::size_t>(q * nx + p)]) {
            const double dd = std::sqrt(double((p - i) * (p - i) + (q - j) * (q - j)));
            double& c = d[static_cast<std::size_t>(j * nx + i)];
            if (dd < c) c = dd;
          }
  return d;
}

TEST(Slicer, DistanceTransformIsExact) {
  const int nx = 23, ny = 17;
  const std::size_t n = nx * ny;
  std::vector<unsigned char> one(n, 0), corners(n, 0), line(n, 0), scattered(n, 0), none(n, 0);
  one[5 * nx + 7] = 1;
  corners[0] = corners[n - 1] = 1;
  for (int j = 0; j < ny; ++j) line[static_cast<std::size_t>(j * nx + (j * 3) % nx)] = 1;
  std::uint32_t s = 12345;
  for (auto& c : scattered) {
    s = s * 1103515245u + 12345u;
    c = (s >> 16) % 13 == 0;
  }
  for (const auto* f : {&one, &corners, &line, &scattered, &none}) {
    const std::vector<double> got = slicer::distance(*f, nx, ny);
    const std::vector<double> want = brute_force(*f, nx, ny);
    for (std::size_t c = 0; c < n; ++c) ASSERT_EQ(got[c], want[c]) << "cell " << c;
  }
}

TEST(Slicer, HeightMapOfAFaceAndOfAWallSeenEdgeOn) {
  const slicer::Grid grid = slicer::grid_over(0, 10, 0, 10, 1);
  ASSERT_EQ(grid.nx, 10);
  ASSERT_EQ(grid.ny, 10);
  // A slope z = x over the lower-left half, and a wall along x = 7.2 from
  // y 2 to 8 standing from 0 to 5.
  std::vector<stlpart::Triangle> tris;
  tris.push_back({{{0, 0, 0}, {5, 0, 5}, {0, 5, 0}}});
  tris.push_back({{{7.2f, 2, 0}, {7.2f, 8, 0}, {7.2f, 8, 5}}});
  tris.push_back({{{7.2f, 2, 0}, {7.2f, 8, 5}, {7.2f, 2, 5}}});
  const std::vector<float> h = slicer::height_map(tris, grid);
  auto at = [&](int i, int j) { return h[static_cast<std::size_t>(j * grid.nx + i)]; };
  // Cell centres inside the slope take its plane; cells that its edges
  // cross take the edge's top within them.
  EXPECT_FLOAT_EQ(at(1, 2), 1.5f);
  EXPECT_FLOAT_EQ(at(2, 1), 2.5f);
  EXPECT_FLOAT_EQ(at(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(at(4, 0), 5.0f);
  // The wall has no area from above: its edges raise the cells they cross.
  for (int j = 2; j < 8; ++j) EXPECT_FLOAT_EQ(at(7, j), 5.0f) << j;
  EXPECT_EQ(at(7, 9), slicer::no_height);
  EXPECT_EQ(at(6, 5), slicer::no_height);
  EXPECT_EQ(at(9, 9), slicer::no_height);
}

// The field of a square of cells: 1 inside, 0 outside.
std::vector<double> cells(const slicer::Grid& g, const std::vector<std::pair<int, int>>& in) {
  std::vector<double> f(g.size(), 0.0);
  for (auto [i, j] : in) f[static_cast<std::size_t>(j * g.nx + i)] = 1.0;
  return f;
}

TEST(Slicer, IsoLinesKeepTheRegionOnTheirRight) {
  const slicer::Grid g = slicer::grid_over(0, 20, 0, 20, 1);
  // A disc of radius 6 around (10, 10): field = 6 - distance.
  std::vector<double> disc(g.size());
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i)
      disc[static_cast<std::size_t>(j * g.nx + i)] = 6 - std::hypot(g.cx(i) - 10, g.cy(j) - 10);
  const auto lines = slicer::iso_lines(disc, g, {0.0, 3.0});
  ASSERT_EQ(lines.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(lines[k].size(), 1u);
    const slicer::Loop l = slicer::simplify_closed(lines[k][0], 0.05);
    const double r = k == 0 ? 6 : 3;
    EXPECT_NEAR(slicer::signed_area(l), -3.14159 * r * r, 0.05 * 3.14159 * r * r);  // clockwise
    for (const Pt& p : l) EXPECT_NEAR(std::hypot(p.x - 10, p.y - 10), r, 0.1);
    // Started at the lowest, then leftmost, point; closed.
    EXPECT_NEAR(l.front().y, 10 - r, 0.1);
    EXPECT_EQ(l.front().x, l.back().x);
    EXPECT_EQ(l.front().y, l.back().y);
  }
  // A hole: the loop around it turns the other way; the region also ends
  // at the grid's border, with a loop of its own.
  std::vector<double> ring(disc.size());
  for (std::size_t c = 0; c < disc.size(); ++c) ring[c] = -disc[c];
  const auto hole = slicer::iso_lines(ring, g, {-3.0});
  ASSERT_EQ(hole[0].size(), 2u);
  int holes = 0;
  for (const auto& raw : hole[0]) {
    const slicer::Loop l = slicer::simplify_closed(raw, 0.05);
    if (slicer::signed_area(l) < 0) continue;
    ++holes;
    for (const Pt& p : l) EXPECT_NEAR(std::hypot(p.x - 10, p.y - 10), 3, 0.1);
  }
  EXPECT_EQ(holes, 1);
}

TEST(Slicer, SaddlesFollowTheSquaresCentre) {
  const slicer::Grid g = slicer::grid_over(0, 6, 0, 6, 1);
  // Two cells touching at a corner: apart at the level of 0.6 (the
  // square's centre averages 0.5), joined at 0.4.
  const std::vector<double> f = cells(g, {{2, 2}, {3, 3}});
  const auto lines = slicer::iso_lines(f, g, {0.4, 0.6});
  EXPECT_EQ(lines[0].size(), 1u);
  EXPECT_EQ(lines[1].size(), 2u);
  for (const auto& l : lines[1]) EXPECT_LT(slicer::signed_area(slicer::simplify_closed(l, 0.01)), 0);
}

TEST(Slicer, SimplificationDropsStraightRunsAndDegenerateLoops) {
  // A square with extra points on its sides, started elsewhere.
  const std::vector<Pt> square{{4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}, {0, 0}, {2, 0}, {4, 0}};
  const slicer::Loop l = slicer::simplify_closed(square, 0.01);
  const slicer::Loop want{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  ASSERT_EQ(l.size(), want.size());
  for (std::size_t k = 0; k < l.size(); ++k) {
    EXPECT_EQ(l[k].x, want[k].x) << k;
    EXPECT_EQ(l[k].y, want[k].y) << k;
  }
  EXPECT_TRUE(slicer::simplify_closed({{0, 0}, {1, 0}, {2, 0}}, 0.01).empty());
  EXPECT_TRUE(slicer::simplify_closed({{0, 0}, {1, 1}, {0, 0}}, 0.01).empty());
}

}  // namespace

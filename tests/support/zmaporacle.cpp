/*
 * Computes the height a faceted tool leaves under a straight move, as a reference for tests. The
 * constructor reduces the tool to the planes of its downward facets and the XY hull of its
 * vertices. lower() and depth() query these in the tool frame; envelope() shifts the point by the
 * tool position at each t and minimises lower() plus the height of that position. slope() takes
 * differences of envelope(), and swept_depth() needs the hull alone.
 */
#include "tests/support/zmaporacle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvrtest {

namespace {
constexpr double kNone = 1e30;

double cross(const P3& o, const P3& a, const P3& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
}  // namespace

std::vector<P3> hull_xy(std::vector<P3> pts) {
  std::sort(pts.begin(), pts.end(),
            [](const P3& a, const P3& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (pts.size() < 3) return pts;
  std::vector<P3> h(2 * pts.size());
  size_t k = 0;
  // Lower chain, from left to right: the last point is popped when the next one makes no left
  // turn, so collinear and repeated points drop out.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 1e-12) --k;
    h[k++] = pts[i];
  }
  // The upper chain runs back from right to left; t keeps it from popping points of the lower
  // chain.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 1e-12) --k;
    h[k++] = pts[i - 1];
  }
  // The last point stored repeats the first one, so it is dropped.
  h.resize(k - 1);
  return h;
}

// Takes the smallest signed distance to the edge lines. For the square from (0, 0) to (10, 10),
// the point (3, 5) gives 3 and (-2, 5) gives -2, both from the left edge.
double polygon_depth(const std::vector<P3>& hull, double x, double y) {
  double d = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < hull.size(); ++i) {
    const P3& a = hull[i];
    const P3& b = hull[(i + 1) % hull.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len = std::hypot(ex, ey);
    if (len == 0) continue;
    // Left of a counter-clockwise edge is inside.
    d = std::min(d, (ex * (y - a.y) - ey * (x - a.x)) / len);
  }
  return d;
}

ToolOracle::ToolOracle(const zmap::Tool& tool) {
  std::vector<P3> pts;
  P3 centre;
  for (const zmap::ZPoint& p : tool.points()) {
    pts.push_back({p.x, p.y, p.z});
    centre.x += p.x;
    centre.y += p.y;
    centre.z += p.z;
  }
  const double n = static_cast<double>(pts.size());
  // The mean of the vertices lies inside a convex solid, so the sign test below can orient a facet
  // whatever the order of its vertices.
  centre = {centre.x / n, centre.y / n, centre.z / n};
  for (const zmap::ToolFacet& f : tool.facets()) {
    const P3& p0 = pts[static_cast<size_t>(f.v[0])];
    const P3& p1 = pts[static_cast<size_t>(f.v[1])];
    const P3& p2 = pts[static_cast<size_t>(f.v[2])];
    const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
    const double vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len == 0) continue;
    // Point the normal away from the solid's centre.
    const double mx = (p0.x + p1.x + p2.x) / 3 - centre.x, my = (p0.y + p1.y + p2.y) / 3 - centre.y,
                 mz = (p0.z + p1.z + p2.z) / 3 - centre.z;
    if (nx * mx + ny * my + nz * mz < 0) {
      nx = -nx;
      ny = -ny;
      nz = -nz;
    }
    if (nz / len > -1e-6) continue;  // not a downward facet
    // The plane equation solved for z: a normal along (1, 0, -1) through the origin gives a = 1, b
    // = 0, c = 0, so z = x.
    planes_.push_back({-nx / nz, -ny / nz, p0.z + (nx * p0.x + ny * p0.y) / nz});
  }
  hull_ = hull_xy(pts);
}

double ToolOracle::lower(double x, double y) const {
  double z = -kNone;
  for (const Plane& p : planes_) z = std::max(z, p.a * x + p.b * y + p.c);
  return z;
}

double ToolOracle::depth(double x, double y) const { return polygon_depth(hull_, x, y); }

double ToolOracle::envelope(double x, double y, const P3& p1, const P3& p2) const {
  const double dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
  auto in = [&](double t) { return depth(x - p1.x - t * dx, y - p1.y - t * dy) >= 0; };
  auto f = [&](double t) { return lower(x - p1.x - t * dx, y - p1.y - t * dy) + p1.z + t * dz; };
  // The positions that cover (x, y) form one interval of t.
  const int n = 200;
  int first = -1, last = -1;
  for (int k = 0; k <= n; ++k)
    if (in(static_cast<double>(k) / n)) {
      if (first < 0) first = k;
      last = k;
    }
  if (first < 0) return kNone;
  // Halves the gap between a covered and an uncovered sample 60 times and returns the covered
  // side, so that the search below stays inside the outline.
  auto edge = [&](double inside, double outside) {
    for (int it = 0; it < 60; ++it) {
      const double m = (inside + outside) / 2;
      (in(m) ? inside : outside) = m;
    }
    return inside;
  };
  const double tl = first == 0 ? 0.0 : edge(static_cast<double>(first) / n,
                                            static_cast<double>(first - 1) / n);
  const double th = last == n ? 1.0 : edge(static_cast<double>(last) / n,
                                           static_cast<double>(last + 1) / n);
  // Golden-section search of the convex function on [tl, th].
  double lo = tl, hi = th;
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = hi - g * (hi - lo), d = lo + g * (hi - lo);
  double fc = f(c), fd = f(d);
  for (int it = 0; it < 80 && hi - lo > 1e-12; ++it) {
    // The minimum lies in [lo, d] here. Because g * g = 1 - g, the old c serves as the new d: on
    // [0, 1] the points 0.382 and 0.618 become 0.236 and 0.382, and each step needs one new value
    // of f.
    if (fc < fd) {
      hi = d;
      d = c;
      fd = fc;
      c = hi - g * (hi - lo);
      fc = f(c);
    } else {
      lo = c;
      c = d;
      fc = fd;
      d = lo + g * (hi - lo);
      fd = f(d);
    }
  }
  // The ends are included because the minimum may sit on the border of the interval.
  return std::min({f(tl), f(th), fc, fd});
}

double ToolOracle::swept_depth(double x, double y, const P3& p1, const P3& p2) const {
  std::vector<P3> pts;
  for (const P3& p : hull_) {
    pts.push_back({p.x + p1.x, p.y + p1.y, 0});
    pts.push_back({p.x + p2.x, p.y + p2.y, 0});
  }
  return polygon_depth(hull_xy(pts), x, y);
}

double ToolOracle::slope(double x, double y, const P3& p1, const P3& p2, double h) const {
  const double z = envelope(x, y, p1, p2);
  double s = 0;
  const double dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& d : dirs) {
    const double zn = envelope(x + h * d[0], y + h * d[1], p1, p2);
    // A neighbour that the move does not cover returns kNone and is left out.
    if (zn < kNone / 2) s = std::max(s, std::fabs(zn - z) / h);
  }
  return s;
}

double true_lower_flat(double) { return 0.0; }

double true_lower_ball(double a, double r) { return -std::sqrt(std::max(0.0, a * a - r * r)); }

// Up to r = b - a the bottom is flat at -a. With a = 5, b = 10 and r = 8, d is 3 and the height is
// -4.
double true_lower_torus(double a, double b, double r) {
  const double c = b - a;
  if (r <= c) return -a;
  const double d = r - c;
  return -std::sqrt(std::max(0.0, a * a - d * d));
}

}  // namespace tvrtest

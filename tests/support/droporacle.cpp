#include "tests/support/droporacle.h"

#include <algorithm>
#include <cmath>

namespace droporacle {

namespace {

struct Axis {
  double x, y, r, a;  // axis, corner centre distance, corner radius met
};

// Height the corner's centre needs over the point p: the disc's nearest
// point lies max(0, d - r) away horizontally. kNothing beyond reach.
double need(const Axis& t, const Vec& p) {
  const double d = std::hypot(p.x - t.x, p.y - t.y);
  const double u = std::max(0.0, d - t.r);
  if (u > t.a) return kNothing;
  return p.z + std::sqrt(std::max(0.0, t.a * t.a - u * u));
}

// Largest need along the edge P..Q. The points of the edge within reach
// form one interval of its parameter; there the need is concave (a concave
// non-increasing function of the horizontal distance, which is convex along
// the edge, plus a linear height), so a golden-section search finds its top.
double edge(const Axis& t, const Vec& p, const Vec& q) {
  const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  const double ex = p.x - t.x, ey = p.y - t.y;
  const double reach = t.r + t.a;
  const double aa = dx * dx + dy * dy, bb = 2 * (ex * dx + ey * dy),
               cc = ex * ex + ey * ey - reach * reach;
  double t0 = 0, t1 = 1;
  if (aa < 1e-24) {
    if (cc > 0) return kNothing;
  } else {
    const double disc = bb * bb - 4 * aa * cc;
    if (disc < 0) return kNothing;
    const double sq = std::sqrt(disc);
    t0 = std::max(0.0, (-bb - sq) / (2 * aa));
    t1 = std::min(1.0, (-bb + sq) / (2 * aa));
    if (t0 > t1) return kNothing;
  }
  auto at = [&](double s) {
    const Vec v{p.x + s * dx, p.y + s * dy, p.z + s * dz};
    return need(t, v);
  };
  // The ends of the interval lie on the reach circle up to rounding: take
  // them a hair inside as well.
  double best = std::max({at(t0), at(t1), at(std::min(t1, t0 + 1e-12)), at(std::max(t0, t1 - 1e-12))});
  const double g = (std::sqrt(5.0) - 1) / 2;
  double lo = t0, hi = t1;
  double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
  double f1 = at(m1), f2 = at(m2);
  for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
    if (f1 < f2) {
      lo = m1;
      m1 = m2;
      f1 = f2;
      m2 = lo + g * (hi - lo);
      f2 = at(m2);
    } else {
      hi = m2;
      m2 = m1;
      f2 = f1;
      m1 = hi - g * (hi - lo);
      f1 = at(m1);
    }
  }
  return std::max({best, f1, f2});
}

// The tool resting on the triangle's plane, when it touches the plane
// inside the triangle.
double face(const Axis& t, const Triangle& tri) {
  const Vec& a = tri.p[0];
  const Vec& b = tri.p[1];
  const Vec& c = tri.p[2];
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 1e-18)) return kNothing;
  nx /= len;
  ny /= len;
  nz /= len;
  if (nz < 0) {
    nx = -nx;
    ny = -ny;
    nz = -nz;
  }
  if (nz < 1e-9) return kNothing;  // a vertical plane: met on its edges only
  const double h = std::hypot(nx, ny);
  // The point of the disc deepest below the plane, then the ball there.
  double qx = t.x, qy = t.y;
  if (h > 1e-15) {
    qx -= t.r * nx / h;
    qy -= t.r * ny / h;
  }
  const double zc = (t.a + nx * a.x + ny * a.y + nz * a.z - nx * qx - ny * qy) / nz;
  const double px = qx - t.a * nx, py = qy - t.a * ny;
  // Inside, in the horizontal projection (one to one for nz > 0).
  const double det = ux * vy - uy * vx;
  const double wx = px - a.x, wy = py - a.y;
  const double s = (wx * vy - wy * vx) / det, r = (ux * wy - uy * wx) / det;
  const double eps = 1e-12;
  if (s < -eps || r < -eps || s + r > 1 + eps) return kNothing;
  return zc;
}

}  // namespace

double drop(const std::vector<Triangle>& tris, const Tool& tool, const Corner& corner, double x,
            double y) {
  double best = kNothing;
  for (const Triangle& tri : tris) {
    const Axis t{x, y, tool.r, std::max(tool.a + tri.thickness + corner.grow, corner.least)};
    const double reach = t.r + t.a;
    const double xl = std::min({tri.p[0].x, tri.p[1].x, tri.p[2].x});
    const double xh = std::max({tri.p[0].x, tri.p[1].x, tri.p[2].x});
    const double yl = std::min({tri.p[0].y, tri.p[1].y, tri.p[2].y});
    const double yh = std::max({tri.p[0].y, tri.p[1].y, tri.p[2].y});
    if (xl > x + reach || xh < x - reach || yl > y + reach || yh < y - reach) continue;
    best = std::max(best, face(t, tri));
    for (int i = 0; i < 3; ++i) best = std::max(best, edge(t, tri.p[i], tri.p[(i + 1) % 3]));
  }
  return best;
}

void fan(const std::vector<Vec>& polygon, double thickness, std::vector<Triangle>* out) {
  std::size_t n = polygon.size();
  if (n > 1 && polygon[n - 1].x == polygon[0].x && polygon[n - 1].y == polygon[0].y &&
      polygon[n - 1].z == polygon[0].z) {
    --n;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    Triangle t;
    t.p[0] = polygon[0];
    t.p[1] = polygon[i];
    t.p[2] = polygon[i + 1];
    t.thickness = thickness;
    out->push_back(t);
  }
}

}  // namespace droporacle

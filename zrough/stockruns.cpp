// Stock outline runs.

#include "zrough/stockruns.h"

#include <cmath>

#include "zrough/planegeo.h"

int next_stock_contour(Level& stock, std::vector<float>& xs, std::vector<float>& ys, int& count) {
  xs.clear();
  ys.clear();
  count = 0;
  for (int i = 0; i < stock.count(); ++i) {
    Contour& ct = stock.item(i);
    if (ct.type() != 0) continue;
    ct.set_type(2);
    for (int k = 0; k < ct.count(); ++k) {
      const Curve& cv = ct.item(k);
      const int n = cv.count();
      if (n == 0) continue;
      const PointNode& first = cv.item(0);
      const PointNode& last = cv.item(n >= 4 ? 3 : n - 1);
      xs.push_back(first.x());
      ys.push_back(first.y());
      xs.push_back(last.x());
      ys.push_back(last.y());
    }
    count = static_cast<int>(xs.size());
    return 1;
  }
  return 0;
}

namespace {

// A least-squares fit of v on u over the points, as a segment (in (u, v)
// coordinates) over the range of u, and the greatest distance of a point to
// that segment (-9999.0 before the first point).
struct Fit {
  float ax = 0, ay = 0, bx = 0, by = 0;
  float deviation = -9999.0f;
};

Fit fit_line(const std::vector<float>& u, const std::vector<float>& v) {
  const int n = static_cast<int>(u.size());
  float su = 0, sv = 0, suv = 0, suu = 0;
  float umin = u[0], umax = u[0], vmin = v[0], vmax = v[0];
  for (int i = 0; i < n; ++i) {
    su += u[i];
    sv += v[i];
    suv += u[i] * v[i];
    suu += u[i] * u[i];
    umin = std::fmin(umin, u[i]);
    umax = std::fmax(umax, u[i]);
    vmin = std::fmin(vmin, v[i]);
    vmax = std::fmax(vmax, v[i]);
  }
  Fit f;
  const float nf = static_cast<float>(n);
  const float denom = su * su - nf * suu;
  // All u equal: the fit is the segment over the range of v. A divisor
  // that rounding alone brought to 0 is taken the same way.
  if (umin == umax || denom == 0.0f) {
    f.ax = umin;
    f.ay = vmin;
    f.bx = umax;
    f.by = vmax;
  } else {
    const float a = (sv * su - nf * suv) / denom;
    const float b = (sv - a * su) / nf;
    f.ax = umin;
    f.ay = a * umin + b;
    f.bx = umax;
    f.by = a * umax + b;
  }
  for (int i = 0; i < n; ++i) {
    float px = u[i], py = v[i];
    int side = 0;
    const float d = nearest_on_segment(f.ax, f.ay, f.bx, f.by, px, py, side);
    if (d > f.deviation) f.deviation = d;
  }
  return f;
}

}  // namespace

void sort_stock_runs(std::vector<Point3>& points, std::vector<Point3>& lines,
                     std::vector<Point3>& curves, int& point_count, int& line_count,
                     int& curve_count, Level& stock, float tool_radius, float corner_radius) {
  points.clear();
  lines.clear();
  curves.clear();
  std::vector<float> xs, ys;
  int n = 0;
  while (next_stock_contour(stock, xs, ys, n) == 1) {
    const float r = tool_radius - corner_radius;
    if (n == 0) continue;
    if (n <= 2) {
      points.emplace_back(xs[0], ys[0], 0.0f);
      continue;
    }
    const Fit first = fit_line(xs, ys);
    const Fit second = fit_line(ys, xs);  // in exchanged coordinates
    if (first.deviation > r && second.deviation > r) {
      const size_t start = curves.size();
      curves.emplace_back(xs[0], ys[0], 0.0f);
      for (int i = 1; i < n; ++i) {
        const Point3& kept = curves.back();
        if (std::fabs(xs[i] - kept.x) > 0.01f || std::fabs(ys[i] - kept.y) > 0.01f)
          curves.emplace_back(xs[i], ys[i], 0.0f);
      }
      if (curves.size() - start == 1) {
        // Nothing to follow: the run is a point of its own.
        points.push_back(curves.back());
        curves.pop_back();
      } else {
        curves.emplace_back(STOCK_RUN_SEPARATOR, STOCK_RUN_SEPARATOR, STOCK_RUN_SEPARATOR);
      }
      continue;
    }
    Point3 a, b;
    if (second.deviation > first.deviation) {
      a = {first.ax, first.ay, 0.0f};
      b = {first.bx, first.by, 0.0f};
    } else {
      a = {second.ay, second.ax, 0.0f};
      b = {second.by, second.bx, 0.0f};
    }
    if (dist2d(a.x, a.y, b.x, b.y) > r / 2.0f) {
      lines.push_back(a);
      lines.push_back(b);
    } else {
      points.emplace_back((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, 0.0f);
    }
  }
  point_count = static_cast<int>(points.size());
  line_count = static_cast<int>(lines.size());
  curve_count = static_cast<int>(curves.size());
}

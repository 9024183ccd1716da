// Builders of roughing-engine geometry for tests.

#include "tests/support/zroughbuild.h"

#include <cmath>

namespace tvrtest {

Curve segment(float x1, float y1, float x2, float y2) {
  Curve c;
  c.append(PointNode(x1, y1)).append(PointNode(x2, y2));
  return c;
}

Curve cubic(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  Curve c;
  c.append(PointNode(x0, y0)).append(PointNode(x1, y1));
  c.append(PointNode(x2, y2)).append(PointNode(x3, y3));
  return c;
}

// The modulo makes the last curve run back to the first point: n points give n curves, and an
// empty list gives an empty contour.
Contour polygon(const std::vector<PointNode>& points) {
  Contour ct;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const PointNode& a = points[i];
    const PointNode& b = points[(i + 1) % n];
    ct.append(segment(a.x(), a.y(), b.x(), b.y()));
  }
  return ct;
}

Contour square(float x, float y, float side) {
  return polygon({PointNode(x, y), PointNode(x + side, y), PointNode(x + side, y + side),
                  PointNode(x, y + side)});
}

// Angles are worked out in double and each corner is rounded to float at the end. With centre (0,
// 0), r = 2 and 4 sides the corners are, up to rounding, (2, 0), (0, 2), (-2, 0) and (0, -2);
// polygon() closes the ring.
Contour ring(float cx, float cy, float r, int sides) {
  std::vector<PointNode> pts;
  for (int i = 0; i < sides; ++i) {
    const double a = 2.0 * M_PI * i / sides;
    pts.emplace_back(static_cast<float>(cx + r * std::cos(a)),
                     static_cast<float>(cy + r * std::sin(a)));
  }
  return polygon(pts);
}

Level level_of(std::initializer_list<Contour> contours, float z) {
  Level lv;
  lv.set_z(z);
  for (const Contour& c : contours) lv.append(c);
  return lv;
}

// Every node is kept in order, so a curve from cubic() gives its four control points.
std::vector<Point3> polygon_of(const Curve& c) {
  std::vector<Point3> p;
  for (int i = 0; i < c.count(); ++i) p.emplace_back(c.item(i).x(), c.item(i).y(), 0.0f);
  return p;
}

}  // namespace tvrtest

// Plane helpers the stock pass builders share: control points as points
// (z 0), curves built from points, and flattening a curve to a polyline.
#pragma once

#include <initializer_list>
#include <vector>

#include "zrough/geomlist.h"
#include "zrough/nurbslib.h"
#include "zrough/planegeo.h"

namespace stockgeom {

inline Point3 point_of(const PointNode& n) { return {n.x(), n.y(), 0.0f}; }
inline Point3 first_point(const Curve& cv) {
  return cv.count() > 0 ? point_of(cv.item(0)) : Point3();
}
// The last control point (the 4th of a cubic, the 2nd of a segment).
inline Point3 last_point(const Curve& cv) {
  return cv.count() > 0 ? point_of(cv.item(cv.count() - 1)) : Point3();
}

inline Point3 unit(Point3 v) {
  v.z = 0.0f;
  normalize3(v.x, v.y, v.z);
  return v;
}

inline float dist(const Point3& a, const Point3& b) { return dist2d(a.x, a.y, b.x, b.y); }

inline Curve make_curve(std::initializer_list<Point3> pts, int status) {
  Curve cv;
  for (const Point3& p : pts) cv.append(PointNode(p.x, p.y));
  cv.set_status(status);
  return cv;
}

// The polyline of the curve at the tolerance (a one-point curve gives its
// point, an empty one nothing).
inline void flatten(const Curve& cv, float tol, std::vector<Point3>& out) {
  out.clear();
  const int n = cv.count();
  if (n == 0) return;
  if (n == 1) {
    out.push_back(point_of(cv.item(0)));
    return;
  }
  std::vector<Point3> cp;
  cp.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) cp.push_back(point_of(cv.item(i)));
  bez_polyline(n - 1, cp.data(), out, tol);
}

}  // namespace stockgeom

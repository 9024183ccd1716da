// Builders of roughing-engine geometry for tests: straight and cubic
// curves, squares and rings as closed contours, and levels made of them.
//
//   Level lv = tvrtest::level_of({tvrtest::square(0, 0, 10), tvrtest::ring(5, 5, 2, 16)}, 3.0f);
#pragma once

#include <initializer_list>
#include <vector>

#include "zrough/geomlist.h"

namespace tvrtest {

// A two-point curve from (x1, y1) to (x2, y2), status 0.
Curve segment(float x1, float y1, float x2, float y2);
// A four-point curve of the given control points, status 0.
Curve cubic(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
// A closed contour of two-point curves through the points in order, back to
// the first one; status, type and tolerances are those of a new Contour.
Contour polygon(const std::vector<PointNode>& points);
// The square of lower-left corner (x, y) and side `side`, counter-clockwise:
// 4 curves.
Contour square(float x, float y, float side);
// A ring: the regular polygon of `sides` corners on the circle of centre
// (cx, cy) and radius r, counter-clockwise from angle 0.
Contour ring(float cx, float cy, float r, int sides);
// A level at height z holding copies of the contours in order.
Level level_of(std::initializer_list<Contour> contours, float z = 0.0f);

// The control polygon of a curve (z = 0), as the curve utilities take it.
std::vector<Point3> polygon_of(const Curve& c);

}  // namespace tvrtest

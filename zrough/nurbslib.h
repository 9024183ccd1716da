// Curve mathematics of the roughing engine: flattening, splitting and
// building Bezier curves of degree 1 to 3 (control polygons of Point3), a
// least-squares fitting of polylines by chains of cubic segments, and the
// 3-D vector routines that go with it.
#pragma once

#include <vector>

#include "zrough/geomlist.h"

// ---------------------------------------------------------------------------
// Bezier curves. A control polygon of degree n holds n + 1 points. The
// engine makes degrees 1 and 3; the routines take any degree up to
// BEZ_MAX_DEGREE, and a higher one is taken as BEZ_MAX_DEGREE (only the
// first BEZ_MAX_DEGREE + 1 points are used).
constexpr int BEZ_MAX_DEGREE = 15;

// Flattens the curve of degree n of control polygon `poly` into a
// polyline from its first to its last control point: every point lies on
// the curve and every chord stays within `tol` of it (a degree-1 polygon
// gives its two points). The buffer `out` is emptied first and then filled;
// it grows as needed and keeps its capacity, so that a buffer reused from
// call to call allocates nothing once it has grown. Returns the point count
// (out.size()). The square of `tol` becomes the module's flattening
// tolerance.
int bez_polyline(int degree, const Point3* poly, std::vector<Point3>& out, float tol);
// The same with the count given back through `count`.
void bez_polyline(int degree, const Point3* poly, int& count, std::vector<Point3>& out,
                  float tol);

// Splits the curve at t into the polygons of [0, t] (left) and [t, 1]
// (right), each of degree + 1 points.
void bez_split(int degree, const Point3* poly, float t, Point3* left, Point3* right);

// The cubic from p1 to p2 that leaves p1 in the direction p0 -> p1 and
// reaches p2 in the direction p3 -> p2, with the factors a and b:
// out = { p1, p1 + a (p1 - p0), p2 + b (p2 - p3), p2 }.
void bez_cubic(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3,
               Point3* out, float a, float b);

// The squared flattening tolerance of the last bez_polyline (2.5e-05 at
// start).
float bez_flat_tolerance2();

// ---------------------------------------------------------------------------
// Fitting a polyline by Bezier segments.

// One entry of the fitting table: count 0 (empty), 2 (straight segment) or
// 4 (cubic) control points.
struct BezierSegment {
  int count = 0;
  Point3 points[4];
};

constexpr int BEZ_FIT_MAX_SEGMENTS = 2000;
constexpr int BEZ_FIT_MAX_POINTS = 10000;

// Fits the m points by a chain of segments (consecutive segments share a
// point) into the module's table; always returns 1. One point gives no
// segment, two or three points give straight segments between consecutive
// points. More than BEZ_FIT_MAX_POINTS points give no segment; a fit stops
// once the table holds BEZ_FIT_MAX_SEGMENTS segments.
int bez_fit(int m, const Point3* points);
// The segment count of the last fit.
int bez_segment_count();
// The control point count of entry i (0 outside the table).
int bez_segment_size(int i);
// Copies the count and the used control points of entry i.
void bez_get_segment(int i, int& count, Point3* points);
// Flattens entry i with bez_polyline; an empty entry gives no point.
int bez_segment_polyline(int i, std::vector<Point3>& out, float tol);
// The tolerances of the fit at the samples and between them; each call
// stores the square of its argument (initially 1e-4 both).
void bez_set_fit_tolerance(float tol);
void bez_set_mid_tolerance(float tol);

// ---------------------------------------------------------------------------
// 3-D vector routines with the tolerance eps (0.001 at start).

void vec_set_tolerance(float eps);
float vec_tolerance();
// Divides v by its length when that is above eps; returns the length.
float vec_normalize(Point3& v);
// v divided by its length when that is above eps, else v.
Point3 vec_unit(const Point3& v);
float vec_length(const Point3& v);
float vec_length2(const Point3& v);
// vec_unit(b - a).
Point3 vec_direction(const Point3& a, const Point3& b);
// vec_unit((b - a) x (c - a)).
Point3 vec_plane_normal(const Point3& a, const Point3& b, const Point3& c);
float vec_dist(const Point3& a, const Point3& b);
float vec_dist2(const Point3& a, const Point3& b);
float vec_dot(const Point3& u, const Point3& v);
Point3 vec_cross(const Point3& u, const Point3& v);
// 1 when |u x v|² <= eps².
int vec_parallel(const Point3& u, const Point3& v);
// 1 when |a - b|² <= eps².
int vec_equal(const Point3& a, const Point3& b);
// Squared distance of p from the plane (o, a, b); -1 for a degenerate plane.
float vec_plane_dist2(const Point3& p, const Point3& o, const Point3& a, const Point3& b);
// Squared distance of p from the line (o, q); -1 for a degenerate line.
float vec_line_dist2(const Point3& p, const Point3& o, const Point3& q);
// 1 when a or b coincides with o, or b lies within eps of the line o a.
int vec_collinear(const Point3& o, const Point3& a, const Point3& b);
// 1 when p lies within eps of the plane (o, a, b), or the plane is
// degenerate.
int vec_in_plane(const Point3& p, const Point3& o, const Point3& a, const Point3& b);
// 1 when p lies within eps of the line (o, q), or the line is degenerate.
int vec_on_line(const Point3& p, const Point3& o, const Point3& q);
// 1 when p lies within eps of the segment a b.
int vec_on_segment(const Point3& p, const Point3& a, const Point3& b);
// Squared distance from p to the segment a b.
float vec_segment_dist2(const Point3& p, const Point3& a, const Point3& b);
// Projection of p on the line (o, q): 0 and r, or -1 for a degenerate line.
int vec_project_line(const Point3& p, const Point3& o, const Point3& q, Point3& r);
// Nearest point r of the segment a b: 0 inside, 2 (r = b) beyond b,
// 1 (r = a) before a or for a degenerate segment.
int vec_project_segment(const Point3& p, const Point3& a, const Point3& b, Point3& r);
// Projection of p on the plane (o, a, b): 0 and r, or -1 (degenerate).
int vec_project_plane(const Point3& p, const Point3& o, const Point3& a, const Point3& b,
                      Point3& r);
// The line through p of direction d against the plane through q of normal
// n: 1 and the intersection r; 2 when the line lies in the plane, 0 when it
// is parallel to it; -1 for a zero normal.
int vec_line_plane(const Point3& p, const Point3& d, const Point3& q, const Point3& n,
                   Point3& r);
// The circle through a, b, c: 0 with radius, centre and unit normal, or -1
// when the points are collinear.
int vec_circle3(const Point3& a, const Point3& b, const Point3& c, float& radius,
                Point3& centre, Point3& normal);
float vec_triangle_area(const Point3& a, const Point3& b, const Point3& c);
// ((a - o) x (b - o)) . (c - o) / 2.
float vec_half_triple(const Point3& o, const Point3& a, const Point3& b, const Point3& c);

// Puts the module's tolerances and fitting table back to their initial
// state (for tests).
void nurbslib_reset();

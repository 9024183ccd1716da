// Nearest contour points and contour restarts.

#include "zrough/restart.h"

#include <cmath>
#include <vector>

#include "zrough/contdist.h"
#include "zrough/nurbslib.h"
#include "zrough/planegeo.h"

namespace {

// Finds the curve of a contour nearest to a point, and rebuilds contours so that they start at a
// chosen point. The searches project the point on each curve's chord, and nearest_point_impl goes
// on to the curve itself where it has more than two points. The restarts take a curve index k, ask
// curve_fraction how far along that curve the point lies, and append the curves in cyclic order,
// splitting curve k when the point is inside it. Those that change a contour in place work from a
// copy, since the contour is cleared before it is refilled.
constexpr float kDegenerate = 0.001f;

bool degenerate(float x1, float y1, float x2, float y2) {
  return std::fabs(x1 - x2) <= kDegenerate && std::fabs(y1 - y2) <= kDegenerate;
}

// A copy of the contour's fields and curves; the contour is cleared and
// takes the fields back.
Contour take_contents(Contour& ct) {
  // The copy has to come before the clear. The fields are put back here because the callers append
  // nothing but curves.
  Contour copy(ct);
  ct.clear();
  copy_fields(ct, copy);
  return copy;
}

// Splits curve cv at t into left and right curves (status 0).
void split_curve(const Curve& cv, float t, Curve& left, Curve& right) {
  Point3 poly[BEZ_MAX_DEGREE + 1], l[BEZ_MAX_DEGREE + 1], r[BEZ_MAX_DEGREE + 1];
  const int degree = curve_polygon(cv, poly);
  left.clear();
  right.clear();
  // A curve without a polygon of degree 1 or more cannot be split; both pieces become copies of
  // it, so callers still get two curves to append.
  if (degree < 1) {
    left = cv;
    right = cv;
    left.set_status(0);
    right.set_status(0);
    return;
  }
  bez_split(degree, poly, t, l, r);
  for (int i = 0; i <= degree; ++i) {
    left.append(PointNode(l[i].x, l[i].y));
    right.append(PointNode(r[i].x, r[i].y));
  }
}

void set_first(Curve& cv, float x, float y) {
  if (cv.count() > 0) cv.at(0)->set_xy(x, y);
}
void set_last(Curve& cv, float x, float y) {
  if (cv.count() > 0) cv.at(-1)->set_xy(x, y);
}

// Appends copies of src's curves from..to (inclusive, positions reduced
// cyclically); nothing when to < from.
void append_range(Contour& dst, const Contour& src, int from, int to) {
  // A source without curves must not come with a range to copy, as the modulo would divide by 0;
  // the callers return early when n is 0.
  const int n = src.count();
  for (int i = from; i <= to; ++i) dst.append(src.item(((i % n) + n) % n));
}

// The remainder of a negative number is negative in C++, hence the added n: k = -1 with n = 5
// gives 4.
int wrap(int k, int n) { return n == 0 ? 0 : ((k % n) + n) % n; }

int nearest_point_impl(const Contour& ct, float x, float y, float& nx, float& ny, int& code,
                       float& best, bool with_degenerate) {
  // Also the search radius: a curve 9999 or more away is not found.
  best = 9999.0f;
  int found = -1;
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    if (!with_degenerate && degenerate(x1, y1, x2, y2)) continue;
    float px = x, py = y, t = 0.0f;
    int c = 0;
    float d = nearest_on_segment_t(x1, y1, x2, y2, px, py, c, t);
    // The chord's own result serves for straight curves and for points outside the chord. On a
    // chord of length 10, a point 1.5 before the start has t = -0.15 and is accepted as code 0;
    // one 3 before has t = -0.3 and is passed over.
    if (c != 0 || cv.count() <= 2) {
      if (std::fabs(t) <= 0.2f) c = 0;
    } else {
      // The projection has overwritten px and py, so the curve distance must start again from the
      // original point.
      px = x;
      py = y;
      int flag = 1;
      d = curve_distance_coarse(cv, px, py, flag);
      c = 0;
    }
    if (c == 0 && d < best) {
      nx = px;
      ny = py;
      code = 0;
      found = i;
      best = d;
    }
  }
  return found;
}

// Projects (x, y) on the chord of each curve (first to last point), degenerate
// chords skipped, and hands take the curve's position, the projected point, the
// projection code and the distance; a false from take ends the walk.
template <class Take>
void for_each_chord(const Contour& ct, float x, float y, Take take) {
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    if (degenerate(x1, y1, x2, y2)) continue;
    // Fresh copies for each curve, because the projection replaces them with the foot.
    float px = x, py = y;
    int c = 0;
    const float d = project_on_line(x1, y1, x2, y2, px, py, c);
    if (!take(i, px, py, c, d)) return;
  }
}

}  // namespace

int nearest_chord_point(const Contour& ct, float x, float y, float& fx, float& fy, float stop,
                        int& code) {
  float best = 9999.0f;
  // A result of 0 can mean curve 0 or no match. To tell them apart, a caller can preset `code` to
  // a value outside the position codes.
  int found = 0;
  for_each_chord(ct, x, y, [&](int i, float px, float py, int c, float d) {
    if (c == 1 || !(d < best)) return true;
    fx = px;
    fy = py;
    code = c;
    found = i;
    best = d;
    return d != stop;
  });
  return found;
}

int nearest_chord_point_inside(const Contour& ct, float x, float y, float& fx, float& fy) {
  float best = 9999.0f;
  int found = -1;
  for_each_chord(ct, x, y, [&](int i, float px, float py, int c, float d) {
    if (c != 0 || !(d < best)) return true;
    fx = px;
    fy = py;
    found = i;
    best = d;
    return true;
  });
  return found;
}

float curve_distance_coarse(const Curve& cv, float& x, float& y, int& flag) {
  return curve_distance_tol(cv, x, y, flag, 0.1f);
}

int nearest_contour_point(const Contour& ct, float x, float y, float& nx, float& ny, int& code) {
  float best;
  return nearest_point_impl(ct, x, y, nx, ny, code, best, false);
}

int nearest_contour_point_all(const Contour& ct, float x, float y, float& nx, float& ny, int& code,
                              float& dist) {
  return nearest_point_impl(ct, x, y, nx, ny, code, dist, true);
}

float curve_fraction(const Curve& cv, float x, float y) {
  // The buffer is kept between calls to save allocations, so calls must not overlap.
  static std::vector<Point3> q;
  if (cv.count() < 2) return 0.0f;
  Point3 poly[BEZ_MAX_DEGREE + 1];
  const int degree = curve_polygon(cv, poly);
  const int m = bez_polyline(degree, poly, q, 0.01f);
  if (m < 2) return 0.0f;
  float a = 0.0f;
  int j = 0;
  float fx = x, fy = y;
  bool beyond = true;
  // Takes the first segment the point does not project beyond, not the nearest one, so the point
  // should lie on or close to the curve. `a` collects the length of the segments passed.
  for (; j < m - 1; ++j) {
    fx = x;
    fy = y;
    int c = 0;
    project_on_line(q[j].x, q[j].y, q[j + 1].x, q[j + 1].y, fx, fy, c);
    if (c != 1) {
      beyond = false;
      break;
    }
    a += dist2d(q[j].x, q[j].y, q[j + 1].x, q[j + 1].y);
  }
  float b;
  if (beyond) {
    // Beyond the end of the last segment: the whole length plus the way
    // past the end, over the whole length.
    b = a;
    a += dist2d(q[m - 1].x, q[m - 1].y, fx, fy);
  } else {
    // A foot 4 along a single segment of 10 gives a = 4, b = 4 + 6 and the result 0.4. Distances
    // are unsigned, so a point just before the start also gives a small positive fraction.
    a += dist2d(q[j].x, q[j].y, fx, fy);
    b = a + dist2d(fx, fy, q[j + 1].x, q[j + 1].y);
    for (int i = j + 1; i < m - 1; ++i) b += dist2d(q[i].x, q[i].y, q[i + 1].x, q[i + 1].y);
  }
  return b > 0.0f ? a / b : 0.0f;
}

void restart_contour(Contour& ct, float x, float y, int& k) {
  const int n = ct.count();
  if (n == 0) return;
  if (k == n) k = 0;
  // k is a reference, so the caller gets the reduced index back; an empty contour leaves it as it
  // was.
  k = wrap(k, n);
  const Contour copy = take_contents(ct);
  const float f = curve_fraction(copy.item(k), x, y);
  // With n = 5 and k = 2 the new order is 2 3 4 0 1 for a point at the start, 3 4 0 1 2 for one at
  // the end, and right piece, 3 4 0 1, left piece for one inside, which makes one curve more. The
  // end test also takes fractions above 1, since 1 - f is then negative.
  if (f <= 0.005f) {
    append_range(ct, copy, k, n - 1);
    append_range(ct, copy, 0, k - 1);
  } else if (1.0f - f <= 0.005f) {
    append_range(ct, copy, k + 1, n - 1);
    append_range(ct, copy, 0, k);
  } else {
    Curve left, right;
    split_curve(copy.item(k), f, left, right);
    // Both inner ends are set to (x, y) itself, so the contour begins and ends on exactly that
    // point whatever the split computed.
    set_first(right, x, y);
    set_last(left, x, y);
    ct.append(right);
    append_range(ct, copy, k + 1, n - 1);
    append_range(ct, copy, 0, k - 1);
    ct.append(left);
  }
}

void restart_and_trim(Contour& ct, float x1, float y1, float x2, float y2, int k, int e) {
  const int n = ct.count();
  if (n == 0) return;
  k = wrap(k, n);
  const Contour copy = take_contents(ct);
  const float f = curve_fraction(copy.item(k), x1, y1);
  if (1.0f - f <= 0.001f || f <= 0.001f) {
    // Here f is either at most 0.001 or at least 0.999, so this test just tells the start from the
    // end.
    if (f <= 0.01f) {
      append_range(ct, copy, k, n - 1);
      append_range(ct, copy, 0, k - 1);
    } else {
      append_range(ct, copy, k + 1, n - 1);
      append_range(ct, copy, 0, k);
    }
    return;
  }
  Curve left, right;
  split_curve(copy.item(k), f, left, right);
  set_first(right, x1, y1);
  ct.append(right);
  append_range(ct, copy, k + 1, n - 1);
  // With n = 6, k = 4 and e = 2 this leaves the right piece of 4, then 5, 0 and 1; curve 3 is
  // dropped, and the closing piece is cut from curve 2.
  append_range(ct, copy, 0, k - e - 1);
  Curve closing = left;
  if (e != 0) {
    const Curve& ce = copy.item(wrap(k - e, n));
    const float f2 = curve_fraction(ce, x2, y2);
    if (!(1.0f - f2 <= 0.001f) && !(f2 <= 0.001f)) {
      Curve l2, r2;
      split_curve(ce, f2, l2, r2);
      closing = l2;
    }
  }
  set_last(closing, x2, y2);
  ct.append(closing);
}

void restart_copy(const Contour& ct, float x, float y, int& k, Contour& out) {
  // out must be a different contour from ct, whose curves would otherwise be lost here.
  out.clear();
  copy_fields(out, ct);
  const int n = ct.count();
  if (n == 0) return;
  if (k == n) k = 0;
  k = wrap(k, n);
  const float f = curve_fraction(ct.item(k), x, y);
  if (f <= 0.005f) {
    append_range(out, ct, k, n - 1);
  } else if (1.0f - f <= 0.005f) {
    // When k is the last curve the range is empty, and out has its fields but no curves.
    append_range(out, ct, k + 1, n - 1);
  } else {
    Curve left, right;
    split_curve(ct.item(k), f, left, right);
    set_first(right, x, y);
    out.append(right);
    append_range(out, ct, k + 1, n - 1);
  }
}

void restart_at_longest(Contour& ct) {
  const int n = ct.count();
  if (n == 0) return;
  int k = -1;
  // Starting below 0 lets a chord of length 0 qualify, so k stays -1 only if no curve has points;
  // the function then returns before the contour is cleared. Among equal chords the first wins.
  float longest = -1.0f;
  for (int i = 0; i < n; ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    const float len = dist2d(x1, y1, x2, y2);
    if (len > longest) {
      longest = len;
      k = i;
    }
  }
  if (k < 0) return;
  const Contour copy = take_contents(ct);
  Curve left, right;
  split_curve(copy.item(k), 0.5f, left, right);
  ct.append(right);
  append_range(ct, copy, k + 1, n - 1);
  append_range(ct, copy, 0, k - 1);
  ct.append(left);
}

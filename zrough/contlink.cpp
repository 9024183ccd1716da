// Links between contours.

#include "zrough/contlink.h"

#include <cmath>
#include <vector>

#include "zrough/contdist.h"
#include "zrough/nurbslib.h"
#include "zrough/planegeo.h"
#include "zrough/restart.h"
#include "zrough/settings.h"

namespace {

// Joins one contour to the next by a cubic, and trims contours that overlap themselves.
// link_contours picks an entry on the next contour first and only then looks for the exit, because
// exit_point walks back from the place nearest to that entry. The four points left in the shared
// polygon give the cubic its ends and tangents. The current contour is restarted, cut or extended
// to finish at the exit before the cubic is appended. The entry and the link flags pass by
// reference into the following call, so links must be made in travel order.
constexpr float kFlat = 0.01f;

// The added n handles negative indices: wrap(-1, 5) is 4.
int wrap(int k, int n) { return n == 0 ? 0 : ((k % n) + n) % n; }

// Unit vector from (ax, ay) to (bx, by); zero when they are equal.
void unit(float ax, float ay, float bx, float by, float& ux, float& uy) {
  ux = bx - ax;
  uy = by - ay;
  float uz = 0.0f;
  normalize3(ux, uy, uz);
}

int flatten(const Curve& cv, std::vector<Point3>& out) {
  if (cv.count() == 0) {
    out.clear();
    return 0;
  }
  Point3 poly[BEZ_MAX_DEGREE + 1];
  const int degree = curve_polygon(cv, poly);
  if (degree < 1) {
    out.assign(1, poly[0]);
    return 1;
  }
  return bez_polyline(degree, poly, out, kFlat);
}

float polyline_length(const std::vector<Point3>& q) {
  float len = 0.0f;
  for (size_t i = 1; i < q.size(); ++i) len += dist2d(q[i - 1].x, q[i - 1].y, q[i].x, q[i].y);
  return len;
}

void set_entry(Point3* w, float ex, float ey, float tx, float ty, float& x, float& y) {
  float vx, vy;
  unit(ex, ey, tx, ty, vx, vy);
  w[2] = Point3(ex, ey, 0.0f);
  w[3] = Point3(ex + vx, ey + vy, 0.0f);
  x = w[3].x;
  y = w[3].y;
}

bool near_xy(float ax, float ay, float bx, float by, float tol) {
  return std::fabs(ax - bx) <= tol && std::fabs(ay - by) <= tol;
}

// Flattens the curve into q and gives its point count; a curve of fewer than
// two points already sets the entry, at its one point (at (x, y) when empty).
int flatten_for_entry(const Curve& cv, std::vector<Point3>& q, Point3* w, float& x, float& y) {
  const int m = flatten(cv, q);
  if (m < 2) {
    const float qx = m ? q[0].x : x, qy = m ? q[0].y : y;
    set_entry(w, qx, qy, qx, qy, x, y);
  }
  return m;
}

}  // namespace

int next_long_curve(const Contour& ct, float c, int& j) {
  const int n = ct.count();
  int p = j;
  // n steps bring p back to the starting curve, which is tested last: from j = 3 of 5 the order is
  // 4, 0, 1, 2, 3.
  for (int step = 0; step < n; ++step) {
    p = p + 1 >= n ? 0 : p + 1;
    const Curve& cv = ct.item(p);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    if (dist2d(x1, y1, x2, y2) > c) {
      j = p;
      return 1;
    }
  }
  return 0;
}

void point_after(const Curve& cv, Point3* w, float c, float& x, float& y) {
  static std::vector<Point3> q;
  const int m = flatten_for_entry(cv, q, w, x, y);
  if (m < 2) return;
  int j = 0;
  float fx = x, fy = y;
  for (; j < m - 1; ++j) {
    fx = x;
    fy = y;
    int code = 0;
    project_on_line(q[j].x, q[j].y, q[j + 1].x, q[j + 1].y, fx, fy, code);
    if (code < 1) break;
  }
  if (j >= m - 1) j = m - 2;  // beyond the end of every segment: the last one
  float sx = fx, sy = fy;
  float tx = q[j + 1].x, ty = q[j + 1].y;
  float len = dist2d(sx, sy, tx, ty);
  float acc = len;
  while (acc < c && j + 2 < m) {
    ++j;
    sx = q[j].x;
    sy = q[j].y;
    tx = q[j + 1].x;
    ty = q[j + 1].y;
    len = dist2d(sx, sy, tx, ty);
    acc += len;
  }
  float ex = tx, ey = ty;
  // Steps back from the segment's end by the overshoot. With 3 left after the foot, a next segment
  // of 5 and c = 6, acc is 8 and f is 0.6, so E' lies 3 into that segment. If the curve runs out
  // before c, E' stays at its last point.
  if (acc >= c && len > 0.0f) {
    const float f = (len - (acc - c)) / len;
    ex = sx + (tx - sx) * f;
    ey = sy + (ty - sy) * f;
  }
  set_entry(w, ex, ey, tx, ty, x, y);
}

void point_from_start(const Curve& cv, Point3* w, float c, float& x, float& y) {
  static std::vector<Point3> q;
  const int m = flatten_for_entry(cv, q, w, x, y);
  if (m < 2) return;
  float ex, ey, tx, ty;
  if (m < 3) {
    const float len = dist2d(q[0].x, q[0].y, q[1].x, q[1].y);
    if (len > c) {
      ex = q[0].x + (c / len) * (q[1].x - q[0].x);
      ey = q[0].y + (c / len) * (q[1].y - q[0].y);
    } else {
      // A two-point polyline no longer than c takes its midpoint, so the entry still has curve
      // ahead of it to give a direction.
      ex = 0.5f * (q[0].x + q[1].x);
      ey = 0.5f * (q[0].y + q[1].y);
    }
    tx = q[1].x;
    ty = q[1].y;
  } else {
    float sum = 0.0f;
    int j = 0;
    for (;;) {
      sum += dist2d(q[j].x, q[j].y, q[j + 1].x, q[j + 1].y);
      // The entry snaps to the start of the segment where c is reached: lengths 2, 3, 4 with c = 4
      // stop at j = 1, an arc length of 2.
      if (sum >= c || j + 2 >= m) break;
      ++j;
    }
    ex = q[j].x;
    ey = q[j].y;
    tx = q[j + 1].x;
    ty = q[j + 1].y;
  }
  set_entry(w, ex, ey, tx, ty, x, y);
}

int exit_point(const Contour& ct, Point3* w, float c) {
  static std::vector<Point3> q;
  const int n = ct.count();
  if (n == 0 || !std::isfinite(c)) return -1;
  float mx = 0.0f, my = 0.0f;
  int code = 0;
  int i = nearest_contour_point(ct, w[2].x, w[2].y, mx, my, code);
  if (i == -1) return -1;
  // A contour of no length would never end the walk.
  float total = 0.0f;
  for (int t = 0; t < n; ++t) {
    flatten(ct.item(t), q);
    total += polyline_length(q);
  }
  // Written as a negation so that a NaN length is refused too.
  if (!(total > 0.0f)) return -1;

  // A point within the first hundredth of a curve counts as the end of the previous one, so the
  // walk back begins there.
  if (curve_fraction(ct.item(i), mx, my) <= 0.01f) i = i == 0 ? n - 1 : i - 1;
  int m = flatten(ct.item(i), q);
  int j = 0;
  for (; j < m - 1; ++j) {
    float px = mx, py = my;
    int cd = 0;
    project_on_line(q[j].x, q[j].y, q[j + 1].x, q[j + 1].y, px, py, cd);
    if (cd != 1) break;
  }
  if (m > 0 && j > m - 1) j = m - 1;
  // Backward walk: first from M to Qj, then segment by segment.
  float gx = mx, gy = my;
  float hx = m > 0 ? q[j].x : mx, hy = m > 0 ? q[j].y : my;
  float len = dist2d(gx, gy, hx, hy);
  float acc = len;
  int curve = i;
  int t = j;  // the walk's next segment is q[t - 1] q[t]
  while (acc < c) {
    // Curves without a segment leave t below 1 and are stepped over; the positive total length
    // guarantees that one with a segment turns up. A c longer than the contour goes round more
    // than once, and the finite c checked above lets the walk end.
    while (t < 1) {
      curve = wrap(curve - 1, n);
      m = flatten(ct.item(curve), q);
      t = m - 1;
    }
    gx = q[t].x;
    gy = q[t].y;
    hx = q[t - 1].x;
    hy = q[t - 1].y;
    --t;
    len = dist2d(gx, gy, hx, hy);
    acc += len;
  }
  float xx = hx, xy = hy;
  if (acc != c && len > 0.0f) {
    const float f = (len - (acc - c)) / len;
    xx = gx + (hx - gx) * f;
    xy = gy + (hy - gy) * f;
  }
  // Direction of travel along the segment walked last.
  float ux, uy;
  // The walk runs against the travel, so the forward direction goes from its later point h back to
  // g.
  unit(hx, hy, gx, gy, ux, uy);
  w[0] = Point3(xx - ux, xy - uy, 0.0f);
  w[1] = Point3(xx, xy, 0.0f);
  return curve;
}

void link_contours(Contour& c_ct, const Contour& n_ct, float b, float c, float& x, float& y, int& k,
                   float& ex, float& ey, int& linked_before, int& r, int& s, int& first_link) {
  s = -1;
  if (c_ct.count() == 0 || n_ct.count() == 0) return;
  if (k == c_ct.count()) {
    k = 0;
    r = 0;
  }
  Point3 w[4];
  float tx, ty;
  {
    const Curve& ck = c_ct.item(wrap(k, c_ct.count()));
    float x1, y1;
    if (ck.count() == 0) return;
    ck.ends(x1, y1, tx, ty);
  }
  float ux, uy;
  unit(x, y, tx, ty, ux, uy);
  w[0] = Point3(x, y, 0.0f);
  w[1] = Point3(x + ux, y + uy, 0.0f);
  float qx, qy;
  if (first_link) {
    first_link = 0;
    qx = x + b * ux;
    qy = y + b * uy;
  } else {
    qx = x - 2.0f * ux;
    qy = y - 2.0f * uy;
  }
  float fx = qx, fy = qy;
  int code = 1;
  int j = nearest_chord_point(n_ct, qx, qy, fx, fy, b, code);
  float a0x = 0, a0y = 0, a1x = 0, a1y = 0;
  if (n_ct.item(j).count() > 0) n_ct.item(j).ends(a0x, a0y, a1x, a1y);
  if (code == -1 && dist2d(a0x, a0y, a1x, a1y) < c + 1.0f) {
    next_long_curve(n_ct, c, j);
  } else if (code == 0) {
    // The foot is used only when more than c + 1 is left from it to the curve's end: with c = 5, 8
    // is enough, while 4 moves the entry to the next curve with a chord over 5. Setting a0 to the
    // foot makes the test below choose point_after.
    if (dist2d(fx, fy, a1x, a1y) > c + 1.0f) {
      a0x = fx;
      a0y = fy;
    } else {
      next_long_curve(n_ct, c, j);
    }
  }
  k = j;
  if (near_xy(a0x, a0y, fx, fy, 0.001f)) {
    x = fx;
    y = fy;
    point_after(n_ct.item(j), w, c, x, y);
  } else {
    point_from_start(n_ct.item(j), w, c, x, y);
  }
  s = exit_point(c_ct, w, c);
  if (s == -1) {
    n_ct.item(0).item(0).xy(x, y);
    k = 0;
    return;
  }
  Point3 link[4];
  bez_cubic(w[0], w[1], w[2], w[3], link, 0.7f * b, 0.7f * b);
  const float xx = w[1].x, xy = w[1].y;
  bool trimmed = false;
  if (linked_before) {
    const int n = c_ct.count();
    const int rr = wrap(r, n);
    float lx, ly;
    {
      const Curve& cr = c_ct.item(rr);
      cr.item(cr.count() - 1).xy(lx, ly);
    }
    // X on the entry curve or the one before it, and no nearer to the entry curve's end than E, is
    // treated as lying behind E, so the contour is trimmed instead of being run over again.
    if ((rr == s || rr == s + 1) && dist2d(xx, xy, lx, ly) >= dist2d(ex, ey, lx, ly)) {
      restart_and_trim(c_ct, ex, ey, xx, xy, rr, rr - s);
      trimmed = true;
    } else {
      int kk = rr;
      restart_contour(c_ct, ex, ey, kk);
    }
    // The restart makes curve rr number 0, so s is renumbered: with n = 10 and rr = 7, s = 8
    // becomes 1 and s = 2 becomes 5.
    s = s < rr ? n - rr + s : s - rr;
  } else {
    linked_before = 1;
  }
  if (!trimmed && (ex != xx || ey != xy)) {
    const int n = c_ct.count();
    // The contour runs on past its start to reach X. With n = 4 and s = 2 the order becomes 0, 1,
    // 2, 3, 0, 1, then curve 2 up to X.
    for (int i = 0; i < s && i < n; ++i) {
      const Curve copy = c_ct.item(i);
      c_ct.append(copy);
    }
    const Curve cs = c_ct.item(wrap(s, n));
    const float f = curve_fraction(cs, xx, xy);
    Point3 poly[BEZ_MAX_DEGREE + 1], l[BEZ_MAX_DEGREE + 1], rt[BEZ_MAX_DEGREE + 1];
    const int degree = curve_polygon(cs, poly);
    Curve piece;
    if (degree >= 1) {
      bez_split(degree, poly, f, l, rt);
      for (int i = 0; i <= degree; ++i) piece.append(PointNode(l[i].x, l[i].y));
      // Rounding in the split could leave the piece just off X; this makes it meet the link
      // exactly.
      piece.at(-1)->set_xy(xx, xy);
      c_ct.append(piece);
    }
  }
  Curve lc;
  for (const Point3& p : link) lc.append(PointNode(p.x, p.y));
  c_ct.append(lc);
  ex = w[2].x;
  ey = w[2].y;
  r = k;
}

void trim_overlap(Contour& ct) {
  const int n = ct.count();
  if (n == 0) return;
  const EngineSettings& st = engine_settings();
  const float lim = get_item7() < st.radius ? st.radius : get_item7();
  auto first_of = [&](int i, float& px, float& py) {
    const Curve& cv = ct.item(wrap(i, n));
    if (cv.count() == 0) return false;
    cv.item(0).xy(px, py);
    return true;
  };
  float f0x, f0y, gx, gy;
  if (!first_of(0, f0x, f0y) || !first_of(n - 1, gx, gy)) return;
  if (!(std::fabs(gx - f0x) > 0.05f || std::fabs(gy - f0y) > 0.05f)) return;
  if (!(dist2d(f0x, f0y, gx, gy) < lim)) return;
  float e0x, e0y;
  {
    const Curve& c0 = ct.item(0);
    c0.item(c0.count() - 1).xy(e0x, e0y);
  }
  float px = 0, py = 0;
  if (!first_of(2, px, py)) return;
  int i = n - 1;
  int cnt = 0;
  // Goes back from the last curve to one starting where curve 0 ends; i then names the curve
  // before it, the repeat of curve 0. With n = 10 and a match at curve 6, cnt is 4 and i is 5, so
  // 0.4 passes the limit and curves 5 to 9 stay.
  while (std::fabs(px - e0x) > 0.005f || std::fabs(py - e0y) > 0.005f) {
    if (i < 0) return;  // no curve repeats curve 0's end: nothing to trim
    if (!first_of(i, px, py)) return;
    --i;
    ++cnt;
  }
  if (static_cast<float>(cnt) / static_cast<float>(n) > 0.3f) {
    if (i < 0) i = 0;
    Contour copy(ct);
    ct.clear();
    copy_fields(ct, copy);
    for (int t = i; t < n; ++t) ct.append(copy.item(t));
  }
}

namespace {

void prepend_cubic(float ax, float ay, float u1x, float u1y, Contour& d, float x) {
  if (d.count() == 0 || d.item(0).count() < 2) return;
  const Curve& d0 = d.item(0);
  const float bx = d0.item(0).x(), by = d0.item(0).y();
  float u2x, u2y;
  unit(bx, by, d0.item(1).x(), d0.item(1).y(), u2x, u2y);
  Curve cv;
  cv.append(PointNode(ax, ay));
  cv.append(PointNode(ax + x * u1x, ay + x * u1y));
  // Measured back from B, so the cubic arrives along d's own direction. With A (0, 0), u1 (1, 0),
  // x = 5, B (20, 10) and u2 (0, 1) the points are (0, 0), (5, 0), (20, 5), (20, 10).
  cv.append(PointNode(bx - x * u2x, by - x * u2y));
  cv.append(PointNode(bx, by));
  d.prepend(cv);
}

}  // namespace

void prepend_joining_cubic(const Contour& c, Contour& d, float x) {
  // Two control points are the least that give a direction; with fewer, d is left as it is.
  if (c.count() == 0 || c.item(0).count() < 2) return;
  const Curve& c0 = c.item(0);
  float ux, uy;
  unit(c0.item(0).x(), c0.item(0).y(), c0.item(1).x(), c0.item(1).y(), ux, uy);
  prepend_cubic(c0.item(0).x(), c0.item(0).y(), ux, uy, d, x);
}

void prepend_joining_cubic_from_end(const Contour& c, Contour& d, float x) {
  if (c.count() == 0 || c.item(c.count() - 1).count() < 2) return;
  const Curve& cl = c.item(c.count() - 1);
  const int m = cl.count();
  float ux, uy;
  unit(cl.item(m - 2).x(), cl.item(m - 2).y(), cl.item(m - 1).x(), cl.item(m - 1).y(), ux, uy);
  prepend_cubic(cl.item(m - 1).x(), cl.item(m - 1).y(), ux, uy, d, x);
}

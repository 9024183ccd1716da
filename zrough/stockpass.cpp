// Stock passes.

#include "zrough/stockpass.h"

#include <algorithm>
#include <cmath>

#include "zrough/nurbslib.h"
#include "zrough/planegeo.h"
#include "zrough/stockgeom.h"

namespace stockpass {

namespace {

// An X of this value is no coordinate: it ends a run in the list given to stock_curve_passes.
constexpr float kSeparator = 9999.0f;

// The mark sits in X. For a run of two points it is the second point's X that is tested, so one
// write takes the whole run out of later searches.
bool consumed_for_search(const Point3& p) { return p.x > 90000.0f; }

using stockgeom::dist;
using stockgeom::first_point;
using stockgeom::flatten;
using stockgeom::last_point;
using stockgeom::make_curve;
using stockgeom::point_of;
using stockgeom::unit;

// x and y carry the query point in and the nearest point out. A curve that flattens to fewer than
// two points has no segment: the result is then 99999 and x and y stay as they were.
float distance_to_polyline(const Curve& cv, float tol, bool skip_empty, float& x, float& y) {
  std::vector<Point3> pts;
  flatten(cv, tol, pts);
  float best = 99999.0f;
  float bx = x, by = y;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point3& s = pts[i];
    const Point3& f = pts[i + 1];
    if (skip_empty && s.x == f.x && s.y == f.y) continue;
    // The segment query overwrites its point, so each segment needs a fresh copy of the original.
    float px = x, py = y;
    int side = 0;
    const float d = nearest_on_segment(s.x, s.y, f.x, f.y, px, py, side);
    if (d < best) {
      best = d;
      bx = px;
      by = py;
    }
  }
  x = bx;
  y = by;
  return best;
}

// The point lies on the left of the curve taken from its last point back to
// its first.
bool on_left(const Curve& cv, const Point3& p) {
  // For a curve from (0, 0) to (10, 0), u is (-1, 0) and the point (5, 5) gives a negative cross
  // product, hence true: the accepted side is the left when going from first to last point. A
  // point on the line gives 0 and false.
  const Point3 last = last_point(cv);
  const Point3 u = unit(first_point(cv) - last);
  const Point3 v = unit(p - last);
  return u.x * v.y - u.y * v.x < 0.0f;
}

// A curve that closes on itself also counts as empty, since only its two ends are compared.
bool chord_is_empty(const Curve& cv) {
  const Point3 a = first_point(cv), b = last_point(cv);
  return a.x == b.x && a.y == b.y;
}

bool paired(Level& level, const MachiningOrder& order, int s) {
  const int st = level.at(order[s])->status();
  return st == -1 || st == -2;
}

// Inserts after curve k the two cubics (status 3) of a notch from the curve's
// last point b out to `tip` and back, their control legs h along n.
void insert_notch(Contour& ct, int k, const Point3& tip, const Point3& n, float h) {
  // With b = (0, 0), tip = (0, 6), n = (-1, 0) and h = 3, the way out bends through (3, 0) and (3,
  // 6) and the way back through (-3, 6) and (-3, 0). The notch is thus a loop that ends where it
  // began, and the curve after k still connects. Status 3 keeps nearest_curve from choosing a
  // notch for a later one.
  const Point3 b = last_point(ct.item(k));
  ct.insert_after(make_curve({b, b - h * n, tip - h * n, tip}, 3), k);
  ct.insert_after(make_curve({tip, tip + h * n, b + h * n, b}, 3), k + 1);
}

Contour segment_contour(const Point3& a, const Point3& b) {
  Contour ct;
  ct.append(make_curve({a, b}, 0));
  return ct;
}

// The new contour is last in the level, and its index goes to the end of the machining order.
void add_contour(Level& level, MachiningOrder& order, const Contour& ct) {
  level.append(ct);
  order.append(level.count() - 1);
}

}  // namespace

// The coarser of the two distances, used to decide whether a point is within reach; the finer one
// locates the foot where a curve is split.
float point_curve_distance(const Curve& cv, float& x, float& y) {
  return distance_to_polyline(cv, 0.1f, true, x, y);
}

float point_curve_distance_fine(const Curve& cv, float& x, float& y) {
  return distance_to_polyline(cv, 0.01f, false, x, y);
}

// Only curves of status 0 whose ends differ can be chosen; on equal distances the earlier one
// wins. Without a candidate nearer than 9999 the result is -1 and fx and fy are not written, so
// callers must test the index first.
int nearest_curve(const Contour& ct, float x, float y, float& fx, float& fy) {
  int best_k = -1;
  float best = 9999.0f;
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    if (cv.status() != 0 || cv.count() == 0 || chord_is_empty(cv)) continue;
    float px = x, py = y;
    const float d = point_curve_distance_fine(cv, px, py);
    if (d < best) {
      best = d;
      best_k = k;
      fx = px;
      fy = py;
    }
  }
  return best_k;
}

// Gives t as a share of the flattened length, not as the curve's own parameter. For the polyline
// (0, 0), (4, 0), (10, 0) and x = 6, the walk passes the first segment (added = 4), the foot lies
// 2 into the second, and t = 6 / 10.
void curve_parameter_at(const Curve& cv, float x, float y, float& t) {
  std::vector<Point3> pts;
  flatten(cv, 0.01f, pts);
  t = 0.0f;
  const size_t m = pts.size();
  // A curve without length leaves t at 0, which split_curve_at treats as too near the start to
  // split.
  if (m < 2) return;
  // The last segment of nonzero length: the walk stops there at the latest.
  size_t last_seg = m;
  for (size_t i = 0; i + 1 < m; ++i)
    if (dist(pts[i], pts[i + 1]) > 0.0f) last_seg = i;
  if (last_seg == m) return;
  float added = 0.0f;
  size_t seg = 0;
  for (size_t i = 0; i + 1 < m; ++i) {
    const float len = dist(pts[i], pts[i + 1]);
    if (len == 0.0f) continue;  // a repeated point measures nothing
    seg = i;
    // Without this stop, a point beyond the curve's end would carry the walk past the last
    // measurable segment.
    if (i == last_seg) break;
    float px = x, py = y;
    int position = 0;
    project_on_line(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, px, py, position);
    // Position 1 means the point lies past this segment's end; any other position makes this the
    // segment that holds the foot.
    if (position != 1) break;
    added += len;
  }
  const Point3& s = pts[seg];
  const Point3& f = pts[seg + 1];
  float px = x, py = y;
  int position = 0;
  project_on_line(s.x, s.y, f.x, f.y, px, py, position);
  const Point3 foot(px, py, 0.0f);
  float after = 0.0f;
  for (size_t i = seg + 1; i + 1 < m; ++i) after += dist(pts[i], pts[i + 1]);
  const float done = added + dist(foot, s);
  const float total = done + dist(f, foot) + after;
  t = total > 0.0f ? done / total : 0.0f;
}

// Splits curve `index` at the foot (x, y) and returns t, from which the caller can tell where the
// foot lies. An index equal to the count means the first curve; any other index out of range
// returns 0 with nothing changed.
float split_curve_at(Contour& ct, float x, float y, int index) {
  if (index == ct.count()) index = 0;
  if (index < 0 || index >= ct.count()) return 0.0f;
  const Curve& cv = ct.item(index);
  float t = 0.0f;
  curve_parameter_at(cv, x, y, t);
  const int n = cv.count();
  // Near an end no split is made, which avoids tiny curves: on a length of 100 the first and last
  // half unit are left out. The count is then unchanged, and curve `index` does not end at the
  // foot unless the foot is at its end.
  if (n < 2 || !(t > 0.005f && t < 0.995f)) return t;
  const int used = n > BEZ_MAX_DEGREE + 1 ? BEZ_MAX_DEGREE + 1 : n;
  std::vector<Point3> cp, left(static_cast<size_t>(used)), right(static_cast<size_t>(used));
  for (int i = 0; i < used; ++i) cp.push_back(point_of(cv.item(i)));
  bez_split(used - 1, cp.data(), t, left.data(), right.data());
  // Both halves get exactly the foot as their common end, so rounding in the split cannot open a
  // gap, and a notch inserted after `index` starts there.
  left.back() = Point3(x, y, 0.0f);
  right.front() = Point3(x, y, 0.0f);
  Curve first, second;
  for (const Point3& p : left) first.append(PointNode(p.x, p.y));
  for (const Point3& p : right) second.append(PointNode(p.x, p.y));
  // Must come before the next assignment, because cv refers to the curve that is overwritten
  // there.
  first.set_status(cv.status());
  ct.item(index) = first;
  ct.insert_after(second, index);
  return t;
}

// Appends a cubic from the start of curve index + 1 to the near end, then the straight line to the
// far end. For a curve from (0, 0) towards (10, 0), reach 4 and a line from (20, 5) to (30, 5),
// the control points are (0, 0), (4, 0), (16, 5), (20, 5): it leaves along the curve and arrives
// along the line.
void append_stock_line(Contour& ct, int index, const Point3& near_end, const Point3& far_end,
                       float reach) {
  if (ct.count() == 0) return;
  const Curve& q = *ct.at(static_cast<long long>(index) + 1);
  const Point3 q0 = first_point(q);
  const Point3 q1 = q.count() > 1 ? point_of(q.item(1)) : q0;
  // With three or more control points the second already gives the leaving direction; a two-point
  // curve needs one placed at `reach`.
  const Point3 c1 = q.count() > 2 ? q1 : q0 + reach * unit(q1 - q0);
  const Point3 v = unit(far_end - near_end);
  const Point3 n(near_end.x, near_end.y, 0.0f);
  const Point3 g(far_end.x, far_end.y, 0.0f);
  ct.append(make_curve({q0, c1, n - reach * v, n}, 0));
  ct.append(make_curve({n, g}, 0));
}

// Lists the indices of points closer than `reach` to a status 0 curve and on its left. A point is
// listed once, at the first curve that accepts it, and the contour's last curve is not tested.
void points_near_contour(const Contour& ct, float reach, const std::vector<Point3>& points,
                         int count, std::vector<int>& list, int& list_count) {
  list.clear();
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(count < 0 ? 0 : count), points.size()));
  for (int i = 0; i < n; ++i) {
    const Point3& p = points[static_cast<size_t>(i)];
    if (consumed_for_search(p)) continue;
    for (int k = 0; k + 1 < ct.count(); ++k) {
      const Curve& cv = ct.item(k);
      if (cv.status() != 0 || cv.count() == 0) continue;
      float px = p.x, py = p.y;
      if (point_curve_distance(cv, px, py) < reach && on_left(cv, p)) {
        list.push_back(i);
        break;
      }
    }
  }
  list_count = static_cast<int>(list.size());
}

namespace {

// Limits the count to the vector's size and takes a negative one as 0, so the loops cannot read
// past the end.
int run_count(const std::vector<Point3>& runs, int count) {
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(count < 0 ? 0 : count), runs.size()));
}

}  // namespace

// A run is two consecutive points, and the index of its first is listed. One end within reach is
// enough, but the side is judged by the nearer end alone, the first one on a tie. Distances are
// taken to the chord, not to the flattened curve.
int lines_near_contour(const Contour& ct, float reach, const std::vector<Point3>& lines, int count,
                       std::vector<int>& list, int& list_count) {
  list.clear();
  const int n = run_count(lines, count);
  for (int i = 0; i + 1 < n; i += 2) {
    const Point3& a = lines[static_cast<size_t>(i)];
    const Point3& b = lines[static_cast<size_t>(i) + 1];
    if (consumed_for_search(b)) continue;
    for (int k = 0; k + 1 < ct.count(); ++k) {
      const Curve& cv = ct.item(k);
      if (cv.status() != 0 || cv.count() == 0 || chord_is_empty(cv)) continue;
      const Point3 s = first_point(cv), f = last_point(cv);
      int side = 0;
      float ax = a.x, ay = a.y, bx = b.x, by = b.y;
      const float da = nearest_on_segment(s.x, s.y, f.x, f.y, ax, ay, side);
      const float db = nearest_on_segment(s.x, s.y, f.x, f.y, bx, by, side);
      if (!(da < reach || db < reach)) continue;
      if (on_left(cv, da <= db ? a : b)) {
        list.push_back(i);
        break;
      }
    }
  }
  list_count = static_cast<int>(list.size());
  return list_count;
}

// Differs from lines_near_contour in two ways: curves of any status count and there is no side
// test. In exchange, an end must project inside the chord, so one lying beyond the curve's tip is
// not taken.
int lines_near_marked_contour(const Contour& ct, float reach, const std::vector<Point3>& lines,
                              int count, std::vector<int>& list, int& list_count) {
  list.clear();
  const int n = run_count(lines, count);
  auto inside_within = [reach](const Point3& s, const Point3& f, const Point3& p) {
    float px = p.x, py = p.y;
    int position = 0;
    const float d = project_on_line(s.x, s.y, f.x, f.y, px, py, position);
    return position == 0 && d < reach;
  };
  for (int i = 0; i + 1 < n; i += 2) {
    const Point3& a = lines[static_cast<size_t>(i)];
    const Point3& b = lines[static_cast<size_t>(i) + 1];
    if (consumed_for_search(b)) continue;
    for (int k = 0; k + 1 < ct.count(); ++k) {
      const Curve& cv = ct.item(k);
      if (cv.count() == 0 || chord_is_empty(cv)) continue;
      const Point3 s = first_point(cv), f = last_point(cv);
      if (inside_within(s, f, a) || inside_within(s, f, b)) {
        list.push_back(i);
        break;
      }
    }
  }
  list_count = static_cast<int>(list.size());
  return list_count;
}

// Notches are cut from the contours towards nearby points, going backwards through the order.
// Taken points are marked in the caller's list, so an earlier contour cannot take them again, and
// the rest get contours of their own at the end.
void stock_point_passes(Level& level, MachiningOrder& order, float reach,
                        std::vector<Point3>& points, int point_count, float r) {
  const int n = run_count(points, point_count);
  std::vector<int> list;
  int found = 0;
  if (level.count() > 0) {
    for (int s = order.last; s >= 1; --s) {
      while (order.last > s && s >= 3 && paired(level, order, s - 1)) s -= 2;
      points_near_contour(*level.at(order[s]), reach, points, n, list, found);
      // The notches go into the contour after a pair that follows.
      for (bool first = true; order.last > s && s >= 3 && paired(level, order, first ? s : s - 1);
           first = false)
        s -= 2;
      Contour& ct = *level.at(order[s]);
      for (int i : list) {
        Point3& entry = points[static_cast<size_t>(i)];
        const Point3 p(entry.x, entry.y, 0.0f);
        float fx = 0.0f, fy = 0.0f;
        int k = nearest_curve(ct, p.x, p.y, fx, fy);
        if (k < 0) continue;  // nothing to notch: left for its own contour
        // The mark destroys the X, which is why p was copied first.
        entry.x = STOCK_CONSUMED;
        const float t = split_curve_at(ct, fx, fy, k);
        // The foot is at the curve's start and nothing was split, so the notch goes after the
        // curve before, which ends there; for curve 0 that is the contour's last one.
        if (t < 0.005f) k = k == 0 ? ct.count() - 1 : k - 1;
        const Point3 f(fx, fy, 0.0f);
        const Point3 u = unit(p - f);
        const Point3 nrm(-u.y, u.x, 0.0f);
        // The tip stops two thirds of r short of the point. With the point 9 from the foot and r =
        // 6, the tip is 5 away and the control legs are 2.5.
        const Point3 tip = p - (2.0f * r / 3.0f) * u;
        insert_notch(ct, k, tip, nrm, dist(tip, f) / 2.0f);
      }
    }
  }
  // A point no contour took is reached by a diagonal: with r = 5, the point (20, 30) gets the
  // segment from (15, 25).
  for (int i = 0; i < n; ++i) {
    const Point3& p = points[static_cast<size_t>(i)];
    if (p.x < STOCK_CONSUMED)
      add_contour(level, order, segment_contour({p.x - r, p.y - r, 0.0f}, {p.x, p.y, 0.0f}));
  }
}

void stock_line_passes(Level& level, MachiningOrder& order, float reach,
                       std::vector<Point3>& lines, int line_count, float r) {
  const int n = run_count(lines, line_count);
  std::vector<int> list;
  int found = 0;
  if (level.count() > 0) {
    for (int s = order.last; s >= 1; --s) {
      while (order.last > s && s >= 3 && paired(level, order, s - 1)) s -= 2;
      Contour& ct = *level.at(order[s]);
      // A tolerance of 9000 in magnitude is a mark here, not a tolerance: such a contour gets one
      // run appended behind it, where others get a notch for each run found.
      if (std::fabs(ct.tolerance()) != 9000.0f) {
        lines_near_contour(ct, reach, lines, n, list, found);
        for (int i : list) {
          Point3 a = lines[static_cast<size_t>(i)];
          Point3 b = lines[static_cast<size_t>(i) + 1];
          a.z = b.z = 0.0f;
          // An end with such an X has no usable position, so the run is marked and dropped.
          if (!(a.x < 99998.0f && b.x < 99998.0f)) {
            lines[static_cast<size_t>(i) + 1].x = STOCK_CONSUMED;
            continue;
          }
          float fax = 0, fay = 0, fbx = 0, fby = 0;
          const int ka = nearest_curve(ct, a.x, a.y, fax, fay);
          const int kb = nearest_curve(ct, b.x, b.y, fbx, fby);
          if (ka < 0 || kb < 0) continue;  // nothing to notch: a leftover run
          lines[static_cast<size_t>(i) + 1].x = STOCK_CONSUMED;
          const Point3 fa(fax, fay, 0.0f), fb(fbx, fby, 0.0f);
          Point3 f = fa;
          int k = ka;
          if (dist(fb, b) < dist(fa, a)) {
            f = fb;
            k = kb;
          }
          // From here a is the near end and b the far one, so the notch covers the run's length.
          // For a = (5, 10), b = (5, 3) and both feet at (5, 0), the ends are swapped, and with r
          // = 4 the tip is (5, 8).
          if (dist(b, f) < dist(a, f)) {
            std::swap(a, b);
            f = fb;  // the foot of the new near end
            k = kb;
          }
          split_curve_at(ct, f.x, f.y, k);
          const Point3 u = unit(b - f);
          const Point3 nrm(-u.y, u.x, 0.0f);
          insert_notch(ct, k, b - (r / 2.0f) * u, nrm, reach / 5.0f);
        }
      } else {
        lines_near_marked_contour(ct, reach, lines, n, list, found);
        if (list.empty() || ct.count() == 0) continue;
        // One run per marked contour; others in reach wait for another contour or for the leftover
        // loop.
        const int i = list.front();
        const Point3 a(lines[static_cast<size_t>(i)].x, lines[static_cast<size_t>(i)].y, 0.0f);
        const Point3 b(lines[static_cast<size_t>(i) + 1].x, lines[static_cast<size_t>(i) + 1].y,
                       0.0f);
        lines[static_cast<size_t>(i) + 1].x = STOCK_CONSUMED;
        if (!(a.x < 90000.0f && b.x < 90000.0f)) continue;
        // Kept because the contour grows below, while the walk is bounded by its original curves.
        const int before = ct.count();
        int j = 1;
        Point3 e = last_point(*ct.at(j));
        // Curves are repeated from the contour's second one on until one ends within reach of the
        // run, so the cut follows the known path before it branches off.
        while (dist(e, a) > reach && dist(e, b) > reach && j < before) {
          ct.append(*ct.at(j));
          ++j;
          e = last_point(*ct.at(j));
        }
        ct.append(*ct.at(j));
        const bool a_near = dist(e, b) > dist(e, a);
        // The connector leaves along the curve that follows curve j in the
        // contour as it was: after its last curve, that is its first one
        // (not the first copy appended above).
        const int from = j + 1 == before ? -1 : j;
        append_stock_line(ct, from, a_near ? a : b, a_near ? b : a, reach);
      }
    }
  }
  // Runs that no contour took, each started from the end nearer to where the
  // previous cut ended.
  Point3 e;
  if (level.count() > 0 && level.item(level.count() - 1).count() > 0) {
    const Contour& lastc = level.item(level.count() - 1);
    e = last_point(lastc.item(lastc.count() - 1));
  }
  for (int i = 0; i + 1 < n; i += 2) {
    if (!(lines[static_cast<size_t>(i) + 1].x < STOCK_CONSUMED)) continue;
    const Point3 a(lines[static_cast<size_t>(i)].x, lines[static_cast<size_t>(i)].y, 0.0f);
    const Point3 b(lines[static_cast<size_t>(i) + 1].x, lines[static_cast<size_t>(i) + 1].y, 0.0f);
    if (dist(a, e) > dist(b, e)) {
      // The start lies r outside the run on its own line. For a run from (0, 0) to (10, 0), r = 3
      // and a previous end nearer (10, 0), the cut goes from (13, 0) to (0, 0), and the next run
      // is measured from there.
      add_contour(level, order, segment_contour(b + r * unit(b - a), a));
      e = a;
    } else {
      add_contour(level, order, segment_contour(a + r * unit(a - b), b));
      e = b;
    }
  }
}

// Builds one contour per run of points. A run is added when its separator is reached, so the last
// run needs one behind it too; without it the run is dropped.
void stock_curve_passes(Level& level, MachiningOrder& order, std::vector<Point3>& curves,
                        int curve_count, float r) {
  const int n = run_count(curves, curve_count);
  Contour run;
  int i = 0;
  while (i + 1 < n) {
    const Point3 p(curves[static_cast<size_t>(i)].x, curves[static_cast<size_t>(i)].y, 0.0f);
    const Point3& q = curves[static_cast<size_t>(i) + 1];
    if (curves[static_cast<size_t>(i)].x == kSeparator) {  // an empty run
      run = Contour();
      ++i;
      continue;
    }
    if (q.x != kSeparator) {
      run.append(make_curve({p, Point3(q.x, q.y, 0.0f)}, 0));
      ++i;
      continue;
    }
    // A lone point before a separator has built no curve and gives no contour. Otherwise the entry
    // before p belongs to the same run, so reading it is valid.
    if (run.count() > 0) {
      const Point3& prev = curves[static_cast<size_t>(i) - 1];
      const Point3 u = unit(p - Point3(prev.x, prev.y, 0.0f));
      const Point3 nrm(-u.y, u.x, 0.0f);
      // The lead-in comes from the left of the last segment and ends at the run's last point,
      // which is also its start when the run is closed. For a last segment from (0, 0) to (10, 0)
      // and r = 2 it goes from (10, 2) to (10, 0).
      run.prepend(make_curve({p + r * nrm, p}, 0));
      add_contour(level, order, run);
    }
    run = Contour();
    // Steps over both the last point and its separator.
    i += 2;
  }
}

}  // namespace stockpass

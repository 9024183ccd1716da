// Stock pass variants and diagnostic files.

#include "zrough/stockvar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zrough/nurbslib.h"
#include "zrough/planegeo.h"
#include "zrough/stockgeom.h"

namespace stockvar {

namespace {

// The marker must stay above the limit tested by skipped(), or entries consumed here would be
// found again.
constexpr float kConsumed = stockpass::STOCK_CONSUMED;
constexpr int kCut = -1003;

// Tests x alone. The separator of a curved run (9999.0) lies below the limit and is not skipped by
// this test.
bool skipped(const Point3& p) { return p.x > 90000.0f; }

using stockgeom::dist;
using stockgeom::first_point;
using stockgeom::flatten;
using stockgeom::last_point;
using stockgeom::make_curve;
using stockgeom::point_of;
using stockgeom::unit;

// Drops z so that the differences, lengths and dot products built on the result stay in the plane.
Point3 flat(const Point3& p) { return {p.x, p.y, 0.0f}; }

// Limits a caller's count to what the array holds, so the loops cannot index past its end: count
// 10 on 4 entries gives 4, a negative count gives 0.
int used(const std::vector<Point3>& v, int count) {
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(count < 0 ? 0 : count), v.size()));
}

// Direction of the first and of the last control leg.
Point3 first_leg(const Curve& cv) {
  return cv.count() > 1 ? unit(point_of(cv.item(1)) - point_of(cv.item(0))) : Point3();
}
// Like first_leg, gives a default Point3 for a curve of fewer than two points, so callers need no
// count check of their own.
Point3 last_leg(const Curve& cv) {
  const int n = cv.count();
  return n > 1 ? unit(point_of(cv.item(n - 1)) - point_of(cv.item(n - 2))) : Point3();
}

// Tests the control points, not the curve. For a Bezier curve that is enough, since it stays in
// the convex hull of its control points. The negated comparison makes a NaN distance fail; a curve
// without points passes.
bool within(const Curve& cv, const Point3& p, float d) {
  for (int i = 0; i < cv.count(); ++i)
    if (!(dist(point_of(cv.item(i)), p) <= d)) return false;
  return true;
}

// The contour without its curves from .. from + n - 1.
void drop_curves(Contour& ct, int from, int n) {
  // Rebuilds the contour instead of erasing in place, so references to its curves must not be used
  // afterwards. The fields are copied first because the new contour replaces the old one whole. A
  // range running past the end is harmless: it merely filters fewer curves.
  if (n <= 0) return;
  Contour out;
  copy_fields(out, ct);
  for (int i = 0; i < ct.count(); ++i)
    if (i < from || i >= from + n) out.append(ct.item(i));
  ct = std::move(out);
}

bool valid_curve(const Contour& ct, int k) { return k >= 0 && k < ct.count(); }

// Inserts two cubics after curve k, out to the tip on the right of the direct line and back on its
// left, ending where they began so that the following curve still joins. With b (0,0), tip (10,0)
// and w 2, the normal is (0,1): out by (0,-2) and (10,-2), back by (10,2) and (0,2). The return
// cubic goes in after k + 1, the place the first one has just taken.
void insert_loop(Contour& ct, int k, const Point3& tip, float w) {
  if (!valid_curve(ct, k)) return;
  const Point3 b = last_point(ct.item(k));
  const Point3 p = flat(tip);
  const Point3 u = unit(p - b);
  const Point3 n(-u.y, u.x, 0.0f);
  ct.insert_after(make_curve({b, b - w * n, p - w * n, p}, 3), k);
  ct.insert_after(make_curve({p, p + w * n, b + w * n, b}, 3), k + 1);
}

void record(NbStream* f, float x, float y, float z, int code) {
  stream_printf(f, "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
}
// The x of 99999.0 is above the limit at which read_c80 drops a record, so a separator in this
// layout is not read as a point.
void separator(NbStream* f) { record(f, 99999.0f, 99999.0f, 99999.0f, 9999); }

// The shared walk: direction +1 forwards, -1 backwards.
int walk(Contour& ct, int k, const Point3& from, float length, Point3& reached, int direction) {
  // Projects `from` on the flattened curve k, then moves from vertex to vertex, cyclically over
  // the contour, until `length` is used up, and splits the contour there. Returns the index of the
  // curve that ends at the reached point, or -1 with `reached` equal to `from` when k is no curve.
  // A split shifts the indices of later curves, so indices held by the caller may be stale.
  const int n = ct.count();
  reached = from;
  if (n == 0 || !valid_curve(ct, k)) return -1;
  std::vector<Point3> pts;
  flatten(ct.item(k), 0.01f, pts);
  // The foot of `from` on curve k and its polyline segment.
  size_t seg = 0;
  // Stays the foot if flattening gives no segment; the walk then goes straight on to the
  // neighbouring curves.
  Point3 foot = first_point(ct.item(k));
  float best = 3.0e38f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    // nearest_on_segment replaces px, py by the foot, so each segment must start again from a
    // fresh copy of the point.
    float px = from.x, py = from.y;
    int side = 0;
    const float d = nearest_on_segment(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, px, py, side);
    if (d < best) {
      best = d;
      seg = i;
      foot = Point3(px, py, 0.0f);
    }
  }
  std::vector<Point3> stretch{foot};
  Point3 cur = foot;
  float left = length;
  int reached_curve = k;
  bool done = false;
  auto step = [&](const Point3& next, int curve) {
    const float d = dist(cur, next);
    reached_curve = curve;
    // The end lies on this stretch when it is at least as long as what is left: with 3 left and
    // the next vertex 5 away, cur moves 3/5 of the way. The d > 0 test avoids dividing by zero on
    // repeated vertices when nothing is left.
    if (d >= left && d > 0.0f) {
      cur = cur + (next - cur) * (left / d);
      stretch.push_back(cur);
      done = true;
      return;
    }
    left -= d;
    cur = next;
    stretch.push_back(next);
  };
  if (pts.size() >= 2) {
    if (direction > 0) {
      for (size_t i = seg + 1; i < pts.size() && !done; ++i) step(pts[i], k);
    } else {
      // The decrement sits in the condition, so the body sees seg, seg - 1, ... 0; the first
      // vertex visited is the start of the segment that holds the foot.
      for (size_t i = seg + 1; i-- > 0 && !done;) step(pts[i], k);
    }
  }
  // c = n comes back to curve k as a whole, so a length greater than the contour ends the walk
  // after that curve instead of looping for ever.
  for (int c = 1; c <= n && !done; ++c) {
    // The second modulo keeps the index positive when walking backwards: k 0, c 1, n 4 gives -1,
    // then 3.
    const int j = ((k + direction * c) % n + n) % n;
    flatten(ct.item(j), 0.01f, pts);
    if (direction > 0) {
      for (size_t i = 1; i < pts.size() && !done; ++i) step(pts[i], j);
    } else {
      for (size_t i = pts.size() - 1; i-- > 0 && !done;) step(pts[i], j);
    }
  }
  reached = cur;
  // Each completed walk also appends its stretch (foot, vertices passed, end point) to pt.res.
  write_point_file(stretch);
  const float t = stockpass::split_curve_at(ct, cur.x, cur.y, reached_curve);
  // Below 0.005 no split was made and the point is practically the start of the curve, so the
  // curve ending there is the previous one, or the last one for curve 0. After a split, the first
  // half keeps the index and ends at the point.
  if (t < 0.005f) return reached_curve == 0 ? ct.count() - 1 : reached_curve - 1;
  return reached_curve;
}

// Compares exactly, without tolerance: it is meant for ends that were set to this very point by a
// split. The first match wins, and -1 has to be handled by the caller.
int curve_ending_at(const Contour& ct, const Point3& p) {
  for (int i = 0; i < ct.count(); ++i) {
    const Point3 e = last_point(ct.item(i));
    if (e.x == p.x && e.y == p.y) return i;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building blocks.

int points_near_chord(const Curve& cv, float reach, const std::vector<Point3>& points, int count,
                      std::vector<int>& list) {
  // Measures against the chord, not the curve, and tests neither side nor status. The indices come
  // out in array order, so list.front() is the lowest index and not the nearest point.
  list.clear();
  if (cv.count() == 0) return 0;
  const Point3 s = first_point(cv), f = last_point(cv);
  for (int i = 0; i < used(points, count); ++i) {
    const Point3& p = points[static_cast<size_t>(i)];
    if (skipped(p)) continue;
    float px = p.x, py = p.y;
    int position = 0;
    const float d = project_on_line(s.x, s.y, f.x, f.y, px, py, position);
    if (position == 0 && d < reach) list.push_back(i);
  }
  return static_cast<int>(list.size());
}

int points_near_ends(const Curve& cv, float d, const std::vector<Point3>& points, int count,
                     std::vector<int>& list) {
  list.clear();
  if (cv.count() == 0) return 0;
  const Point3 s = first_point(cv), f = last_point(cv);
  for (int i = 0; i < used(points, count); ++i) {
    const Point3 p = flat(points[static_cast<size_t>(i)]);
    // flat() leaves x as it is, so the consumed marker is still recognised on the copy.
    if (skipped(p)) continue;
    if (dist(p, s) < d || dist(p, f) < d) list.push_back(i);
  }
  return static_cast<int>(list.size());
}

// Unlike nearest_curve, takes curves of any status and measures on the coarser flattening at 0.1.
// The first curve wins a tie. When none is closer than 9999.0 the result is -1 and fx, fy keep
// their values; a curve without segments, at 99999.0, can never win.
int nearest_curve_coarse(const Contour& ct, float x, float y, float& fx, float& fy) {
  int best_k = -1;
  float best = 9999.0f;
  for (int k = 0; k < ct.count(); ++k) {
    float px = x, py = y;
    const float d = stockpass::point_curve_distance(ct.item(k), px, py);
    if (d < best) {
      best = d;
      best_k = k;
      fx = px;
      fy = py;
    }
  }
  return best_k;
}

float curve_angle(float ux, float uy, float vx, float vy) {
  float uz = 0.0f, vz = 0.0f;
  normalize3(ux, uy, uz);
  normalize3(vx, vy, vz);
  // The absolute value folds the angle into 0 to 90 degrees, so opposite directions give 0 like
  // equal ones. The limit of 1 keeps rounding from pushing acos out of its domain. With 3.14 as
  // divisor a right angle comes out as about 90.05.
  const float c = std::fmin(std::fabs(ux * vx + uy * vy), 1.0f);
  return std::acos(c) * 180.0f / 3.14f;
}

// Adds a loop of two cubics at the end of curve k: it runs on past the corner along the incoming
// direction d, turns through m and comes back into the corner along the outgoing direction e. For
// a corner at (0,0) with d (1,0) and e (0,1), m is (5,-5); the first cubic passes (10,0) and
// (10,-5), the second (0,-5) and (0,-10).
void fillet_corner(Contour& ct, int k) {
  if (!valid_curve(ct, k)) return;
  const Curve& in = ct.item(k);
  const Curve& out = *ct.at(static_cast<long long>(k) + 1);
  const Point3 j = last_point(in);
  const Point3 d = last_leg(in);
  const Point3 e = first_leg(out);
  const Point3 m = j + 5.0f * (d - e);
  // Both cubics are built before either is inserted, because the insertion changes the contour
  // that `in` and `out` refer to. The legs m + 5d to m and m to m - 5d are in line, so the two
  // join smoothly.
  const Curve a = make_curve({j, j + 10.0f * d, m + 5.0f * d, m}, 3);
  const Curve b = make_curve({m, m - 5.0f * d, j - 10.0f * e, j}, 3);
  ct.insert_after(a, k);
  ct.insert_after(b, k + 1);
}

void point_loop(Contour& ct, int k, const Point3& p, float width) { insert_loop(ct, k, p, width); }

void line_loop(Contour& ct, int k, const Point3& far_end, float width) {
  insert_loop(ct, k, far_end, width);
}

// The way out leaves along the curve's own last leg and arrives at p along the direct line; the
// way back is a straight segment. `width` sets the length of the two control legs of the cubic,
// not a sideways offset.
void point_detour(Contour& ct, int k, const Point3& p, float width) {
  if (!valid_curve(ct, k)) return;
  const Point3 b = last_point(ct.item(k));
  const Point3 q = flat(p);
  const Point3 d = last_leg(ct.item(k));
  const Point3 u = unit(q - b);
  ct.insert_after(make_curve({b, b + width * d, q - width * u, q}, 3), k);
  ct.insert_after(make_curve({q, b}, 3), k + 1);
}

int walk_forward(Contour& ct, int k, const Point3& from, float length, Point3& reached) {
  return walk(ct, k, from, length, reached, 1);
}

int walk_backward(Contour& ct, int k, const Point3& from, float length, Point3& reached) {
  return walk(ct, k, from, length, reached, -1);
}

// Replaces the stretch from `length` behind the foot of p to `length` ahead of it by two straight
// segments through p. Both walks split the contour, so on an early return it may hold more curves
// than before.
void reshape_at_point(Contour& ct, int k, const Point3& p, float length) {
  if (!valid_curve(ct, k)) return;
  Point3 from = flat(p);
  {
    float fx = p.x, fy = p.y;
    point_curve_distance_fine(ct.item(k), fx, fy);
    from = Point3(fx, fy, 0.0f);
  }
  Point3 ahead, behind;
  if (walk_forward(ct, k, from, length, ahead) < 0) return;
  // The forward split may have put a curve before the one of the foot.
  int kb = -1;
  {
    // The curve of the foot is looked up again by distance: the forward walk may have split curve
    // k itself or, after wrapping round, one before it, which moves the later indices up by one.
    float best = 3.0e38f;
    for (int i = 0; i < ct.count(); ++i) {
      float fx = from.x, fy = from.y;
      const float d = point_curve_distance_fine(ct.item(i), fx, fy);
      if (d < best) {
        best = d;
        kb = i;
      }
    }
  }
  if (walk_backward(ct, kb, from, length, behind) < 0) return;
  // Both ends are looked up after the second split, since it can shift the index found by the
  // first walk; the walks' results therefore serve as failure tests alone.
  const int ib = curve_ending_at(ct, behind);
  const int ia = curve_ending_at(ct, ahead);
  if (ib < 0 || ia < 0 || ib == ia) return;
  Contour out;
  copy_fields(out, ct);
  const Curve in = make_curve({behind, flat(p)}, 3);
  const Curve back = make_curve({flat(p), ahead}, 3);
  // When the stretch does not cross the contour's start, the curves ib + 1 to ia are replaced in
  // place: with ib 1, ia 4 and 7 curves, curves 0, 1, 5 and 6 stay.
  if (ib < ia) {
    for (int i = 0; i <= ib; ++i) out.append(ct.item(i));
    out.append(in);
    out.append(back);
    for (int i = ia + 1; i < ct.count(); ++i) out.append(ct.item(i));
  } else {
    // The stretch wraps over the start: with ib 5, ia 1 and 7 curves, curves 6, 0 and 1 go. The
    // contour now starts at former curve 2 and closes with the two new segments, ending at
    // `ahead`, where that curve begins.
    for (int i = ia + 1; i <= ib; ++i) out.append(ct.item(i));
    out.append(in);
    out.append(back);
  }
  ct = std::move(out);
}

// Goes out and back on the same straight line, so the contour returns to the end of curve k and
// the next curve still joins.
void spike_to_point(Contour& ct, int k, const Point3& p) {
  if (!valid_curve(ct, k)) return;
  const Point3 b = last_point(ct.item(k));
  ct.insert_after(make_curve({b, flat(p)}, 3), k);
  ct.insert_after(make_curve({flat(p), b}, 3), k + 1);
}

int trim_at_point(Contour& ct, int k, const Point3& p, float d) {
  if (!valid_curve(ct, k)) return 0;
  // Counts the unbroken run of curves from k on that lie wholly within 2d of p. It stops at the
  // first curve reaching outside and does not wrap round the contour's end. The result is a flag,
  // not the number removed.
  int j = k;
  while (j < ct.count() && within(ct.item(j), flat(p), 2.0f * d)) ++j;
  drop_curves(ct, k, j - k);
  return j > k ? 1 : 0;
}

// Removes consecutive curves from k on while each meets its predecessor at more than 30 degrees
// and stays within twice `length` of the start of curve k. Nothing is dropped until the loop ends,
// so each angle is taken between neighbours as they stood on entry. Returns the number removed.
int trim_by_angle(Contour& ct, int k, float length) {
  if (!valid_curve(ct, k)) return 0;
  const Point3 origin = first_point(ct.item(k));
  const int n = ct.count();
  int j = k;
  while (j < n) {
    const Curve& before = ct.item(j == 0 ? n - 1 : j - 1);
    const Point3 u = last_leg(before);
    const Point3 v = first_leg(ct.item(j));
    if (!(curve_angle(u.x, u.y, v.x, v.y) > 30.0f) || !within(ct.item(j), origin, 2.0f * length))
      break;
    ++j;
  }
  drop_curves(ct, k, j - k);
  return j - k;
}

// pos is both input and output: the search includes entry pos, and on success pos becomes the
// entry after the one found. With matches at entries 3 and 7, pos 2 becomes 4 and then 8. On
// failure pos is unchanged. Entries of 99999 are passed over, as they are not used as positions.
int next_chain_start(Level& level, const MachiningOrder& order, int& pos) {
  if (level.count() == 0) return 0;
  for (int i = pos < 0 ? 0 : pos; i <= order.last; ++i) {
    if (order[i] == 99999) continue;
    if (level.at(order[i])->tolerance() == -9999.0f) {
      pos = i + 1;
      return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Alternative drivers.

void stock_point_passes_spiked(Level& level, MachiningOrder& order, float reach,
                               std::vector<Point3>& points, int point_count, float r) {
  // Each curve of status 0, except the contour's last, takes at most one point, and the distance
  // to its chord line picks the shape: a spike below r, a rebuilt stretch for a four-point curve,
  // else a detour. A contour that took a point sends the walk behind the next chain start at or
  // after it; without one the pass ends.
  if (level.count() == 0) return;
  std::vector<int> list;
  int pos = 1;
  while (pos <= order.last) {
    Contour& ct = *level.at(order[pos]);
    bool took = false;
    for (int k = 0; k + 1 < ct.count(); ++k) {
      // A copy, since the contour is changed below while the curve's ends and point count are
      // still needed.
      const Curve cv = ct.item(k);
      if (cv.status() != 0 || points_near_chord(cv, reach, points, point_count, list) == 0) continue;
      Point3& entry = points[static_cast<size_t>(list.front())];
      // Copied before the entry is consumed, because consuming overwrites its x.
      const Point3 p = flat(entry);
      entry.x = kConsumed;
      took = true;
      const Point3 s = first_point(cv), f = last_point(cv);
      const float d = dist_to_line(s.x, s.y, f.x, f.y, p.x, p.y);
      const int before = ct.count();
      if (d < r) {
        spike_to_point(ct, k, p);
      } else if (cv.count() == 4) {
        reshape_at_point(ct, k, p, reach);
        break;  // the contour is rebuilt
      } else {
        point_detour(ct, k, p, reach / 2.0f);
      }
      // Two curves inserted after curve 3 move k to 5, and the loop goes on with 6, which was
      // curve 4 before.
      k += ct.count() - before;  // over the curves just inserted
    }
    if (!took) {
      ++pos;
    } else if (next_chain_start(level, order, pos) == 0) {
      break;
    }
  }
}

void stock_point_passes_filleted(Level& level, MachiningOrder& order, float reach,
                                 std::vector<Point3>& points, int point_count) {
  if (level.count() == 0) return;
  std::vector<int> list;
  // Walks upwards and includes entry 0, unlike the passes that start at or stop with entry 1.
  for (int s = 0; s <= order.last; ++s) {
    Contour& ct = *level.at(order[s]);
    for (int k = 0; k < ct.count(); ++k) {
      const Curve& cv = ct.item(k);
      if (cv.count() != 4) continue;
      const Point3 u = point_of(cv.item(1)) - point_of(cv.item(0));
      const Point3 v = point_of(cv.item(3)) - point_of(cv.item(2));
      // The angle lies between the first and last legs of the same curve, so a four-point curve
      // qualifies by turning nearly square, while one that turns right back gives about 0.
      const float angle = curve_angle(u.x, u.y, v.x, v.y);
      if (!(angle > 80.0f)) continue;
      points_near_ends(cv, 2.0f * reach, points, point_count, list);
      const Point3 end = last_point(cv);
      // The list holds points near either end of the curve, but the fillet is made at its last
      // point, so the first entry close to that end is taken.
      int taken = -1;
      for (int i : list)
        if (dist(flat(points[static_cast<size_t>(i)]), end) < 2.0f * reach) {
          taken = i;
          break;
        }
      if (taken < 0) continue;
      points[static_cast<size_t>(taken)].x = kConsumed;
      std::printf(" angle : %10.3f\n ", static_cast<double>(angle));
      std::fflush(stdout);
      fillet_corner(ct, k);
      // Steps over the two new cubics. The second one turns through the same corner and could pass
      // the angle test itself, which would put a loop on the loop.
      k += 2;
    }
  }
}

namespace {

// The run of the marked-contour search taken by a contour: consumed, its
// near end (by its foot) split into the contour. Gives the far end and the
// curve ending at the near end's foot; false when the contour takes none.
bool take_run(Contour& ct, float reach, std::vector<Point3>& lines, int line_count, Point3& near,
              Point3& far, int& k) {
  std::vector<int> list;
  int found = 0;
  if (stockpass::lines_near_marked_contour(ct, reach, lines, line_count, list, found) == 0)
    return false;
  // The first run in array order is taken, not the nearest; its second end point is the entry that
  // follows.
  const size_t i = static_cast<size_t>(list.front());
  const Point3 a = flat(lines[i]), b = flat(lines[i + 1]);
  float fax = 0, fay = 0, fbx = 0, fby = 0;
  const int ka = stockpass::nearest_curve(ct, a.x, a.y, fax, fay);
  const int kb = stockpass::nearest_curve(ct, b.x, b.y, fbx, fby);
  // nearest_curve accepts status 0 alone while the marked search takes any status, so a contour
  // can attract a run and still offer no curve. Leaving before the marker is set keeps the run
  // available to other contours.
  if (ka < 0 || kb < 0) return false;
  // The second entry carries the marker; consume_points_near_lines recognises a taken run by it.
  lines[i + 1].x = kConsumed;
  const Point3 fa(fax, fay, 0.0f), fb(fbx, fby, 0.0f);
  Point3 f = fa;
  near = a;
  far = b;
  k = ka;
  // The end with the shorter way to its own foot becomes the near one; on a tie it stays a.
  if (dist(fb, b) < dist(fa, a)) {
    f = fb;
    near = b;
    far = a;
    k = kb;
  }
  stockpass::split_curve_at(ct, f.x, f.y, k);
  return true;
}

}  // namespace

void stock_line_passes_angled(Level& level, MachiningOrder& order, float reach,
                              std::vector<Point3>& lines, int line_count, float /*r*/) {
  if (level.count() == 0) return;
  // From the last entry down to 1, with at most one run per contour.
  for (int s = order.last; s >= 1; --s) {
    Contour& ct = *level.at(order[s]);
    Point3 near, far;
    int k = 0;
    if (!take_run(ct, reach, lines, line_count, near, far, k)) continue;
    // Trimming starts behind curve k, so k keeps its index for the loop that follows. The loop
    // leads directly to the far end; the near end has served to choose the place.
    if (k + 1 < ct.count()) trim_by_angle(ct, k + 1, reach);
    line_loop(ct, k, far, reach / 5.0f);
  }
}

void stock_line_passes_chained(Level& level, MachiningOrder& order, float reach,
                               std::vector<Point3>& lines, int line_count, float /*r*/) {
  if (level.count() == 0) return;
  int pos = 1;
  while (pos <= order.last) {
    Contour& ct = *level.at(order[pos]);
    const bool marked = std::fabs(ct.tolerance()) == 9000.0f;
    Point3 near, far;
    int k = 0;
    if (!take_run(ct, reach, lines, line_count, near, far, k)) {
      ++pos;
      continue;
    }
    if (marked) {
      // Index -1 makes the connector start from curve 0, as append_stock_line works from index +
      // 1; the cut is added at the contour's end.
      stockpass::append_stock_line(ct, -1, near, far, reach);
    } else {
      if (k + 1 < ct.count()) trim_by_angle(ct, k + 1, reach);
      line_loop(ct, k, far, reach / 5.0f);
    }
    // The search begins at the current entry, so a contour that is itself a chain start sends the
    // walk on to the very next entry.
    if (next_chain_start(level, order, pos) == 0) break;
  }
}

// ---------------------------------------------------------------------------
// Point-list utilities.

int point_near_list(const std::vector<Point3>& list, int count, const Point3& p) {
  for (int i = 0; i < used(list, count); ++i)
    if (dist(list[static_cast<size_t>(i)], p) < 2.0f) return 1;
  return 0;
}

int point_near_list(const std::vector<Point3>& list, int count, const Point3& p, const Point3& q) {
  return point_near_list(list, count, p) == 1 || point_near_list(list, count, q) == 1 ? 1 : 0;
}

void split_by_bisector(const std::vector<Point3>& list, int count, const Point3& a,
                       const Point3& b, Level& level) {
  // The sign of the dot product tells on which side of the perpendicular bisector of a-b a point
  // lies. With a (0,0) and b (10,0), (4,7) gives -10 and goes to a; (5,3) gives 0 and goes to b.
  const Point3 mid = (flat(a) + flat(b)) / 2.0f;
  const Point3 d = flat(b) - flat(a);
  std::vector<Point3> side_a, side_b;
  for (int i = 0; i < used(list, count); ++i) {
    const Point3 p = flat(list[static_cast<size_t>(i)]);
    (dot(p - mid, d) < 0.0f ? side_a : side_b).push_back(p);
  }
  // Two contours are appended, that of a first, even if a side is empty. Points are paired in list
  // order, so of five points on a side the fifth is left out.
  for (const std::vector<Point3>* side : {&side_a, &side_b}) {
    Contour ct;
    for (size_t i = 0; i + 1 < side->size(); i += 2)
      ct.append(make_curve({(*side)[i], (*side)[i + 1]}, 0));
    level.append(ct);
  }
}

// A selection sort that moves x and y together; equal x keep their order because the comparison is
// strict. n is limited to the shorter array, and entries from n on stay in place.
void sort_points_by_x(std::vector<float>& xs, std::vector<float>& ys, int n) {
  n = static_cast<int>(std::min<size_t>(static_cast<size_t>(n < 0 ? 0 : n), std::min(xs.size(), ys.size())));
  std::vector<float> sx, sy;
  std::vector<bool> taken(static_cast<size_t>(n), false);
  for (int out = 0; out < n; ++out) {
    int m = -1;
    for (int i = 0; i < n; ++i)
      if (!taken[static_cast<size_t>(i)] && (m < 0 || xs[static_cast<size_t>(i)] < xs[static_cast<size_t>(m)]))
        m = i;
    taken[static_cast<size_t>(m)] = true;
    sx.push_back(xs[static_cast<size_t>(m)]);
    sy.push_back(ys[static_cast<size_t>(m)]);
  }
  std::copy(sx.begin(), sx.end(), xs.begin());
  std::copy(sy.begin(), sy.end(), ys.begin());
}

int crossing_midpoints(const std::vector<Point3>& list, int count, const Point3& a,
                       const Point3& b, float d, std::vector<float>& xs, std::vector<float>& ys) {
  // Collects the midpoint between each point farther than d from segment a-b and its foot on it,
  // then at most one crossing of the list's polyline with the perpendicular bisector of a-b. The
  // final sort by x mixes the crossing in with the midpoints.
  xs.clear();
  ys.clear();
  const int n = used(list, count);
  for (int i = 0; i < n; ++i) {
    const Point3& p = list[static_cast<size_t>(i)];
    float fx = p.x, fy = p.y;
    int side = 0;
    if (nearest_on_segment(a.x, a.y, b.x, b.y, fx, fy, side) > d) {
      xs.push_back((p.x + fx) / 2.0f);
      ys.push_back((p.y + fy) / 2.0f);
    }
  }
  const Point3 mid = (flat(a) + flat(b)) / 2.0f;
  const Point3 dir = flat(b) - flat(a);
  for (int i = 0; i + 1 < n; ++i) {
    const Point3 p = flat(list[static_cast<size_t>(i)]);
    const Point3 q = flat(list[static_cast<size_t>(i) + 1]);
    const float sp = dot(p - mid, dir), sq = dot(q - mid, dir);
    if ((sp < 0.0f && sq > 0.0f) || (sp > 0.0f && sq < 0.0f)) {
      // The signs differ, so the divisor cannot be zero: sp -2 and sq 6 give 0.25, a quarter of
      // the way from p to q.
      const Point3 x = p + (q - p) * (sp / (sp - sq));
      xs.push_back(x.x);
      ys.push_back(x.y);
      break;
    }
  }
  sort_points_by_x(xs, ys, static_cast<int>(xs.size()));
  return static_cast<int>(xs.size());
}

void consume_points_near_lines(std::vector<Point3>& points, int point_count,
                               const std::vector<Point3>& lines, int line_count, float d) {
  const int nl = used(lines, line_count);
  for (int i = 0; i < used(points, point_count); ++i) {
    Point3& p = points[static_cast<size_t>(i)];
    if (skipped(p)) continue;
    for (int j = 0; j + 1 < nl; j += 2) {
      const Point3& a = lines[static_cast<size_t>(j)];
      const Point3& b = lines[static_cast<size_t>(j) + 1];
      // A run already taken no longer clears points around it.
      if (skipped(b)) continue;
      float px = p.x, py = p.y;
      int position = 0;
      const float dl = project_on_line(a.x, a.y, b.x, b.y, px, py, position);
      // With d 4 the limit is 10 on either side of the run. One run is enough, hence the break
      // after consuming.
      if (position == 0 && dl < 2.0f * (d + 1.0f)) {
        p.x = kConsumed;
        break;
      }
    }
  }
}

void cubic_pair(const Point3& a, const Point3& ta, const Point3& b, const Point3& tb) {
  Point3 out[4];
  bez_cubic(a - ta, a, b, b + tb, out, 1.0f, 1.0f);
  bez_cubic(b - tb, b, a, a + ta, out, 1.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// Diagnostic files.

int read_c80(std::vector<float>& xs, std::vector<float>& ys) {
  xs.clear();
  ys.clear();
  std::FILE* f = std::fopen("c80.res", "r");
  if (f == nullptr) return 0;
  float hv = 0.0f;
  int h1 = 0, h2 = 0, h3 = 0;
  // Without a complete header line no point is read and the result is 0, as for an absent file.
  // Reading stops at the first record that does not parse in full; z and code are read to keep the
  // fields in step and then dropped.
  if (std::fscanf(f, "%f %d %d %d", &hv, &h1, &h2, &h3) == 4) {
    float x = 0, y = 0, z = 0;
    int code = 0;
    while (std::fscanf(f, "%f%f%f%d", &x, &y, &z, &code) == 4) {
      if (x < 90000.0f) {
        xs.push_back(x);
        ys.push_back(y);
      }
    }
  }
  std::fclose(f);
  return static_cast<int>(xs.size());
}

void write_contour_file(const Contour& ct) {
  // Mode w+ starts the file afresh on each call. Each curve is written with its own separator, so
  // the point shared by two neighbouring curves appears twice.
  auto f = open_stream("cont.res", "w+");
  stream_printf(f.get(), "%10.3lf%10d%10d%6d\n", 10.0, 0, 0, 0);
  std::vector<Point3> pts;
  for (int k = 0; k < ct.count(); ++k) {
    flatten(ct.item(k), 0.01f, pts);
    for (const Point3& p : pts) record(f.get(), p.x, p.y, 0.0f, kCut);
    separator(f.get());
  }
  nbclose(f.get());
}

// The caller keeps the stream open and closes it; no header is written here.
void write_curve_records(NbStream* file, const Curve& cv) {
  std::vector<Point3> pts;
  flatten(cv, 0.1f, pts);
  for (const Point3& p : pts) record(file, p.x, p.y, 0.0f, kCut);
  separator(file);
}

void write_point_file(const std::vector<Point3>& points) {
  // Mode a+ makes successive calls pile up in the file, each list closed by its separator.
  auto f = open_stream("pt.res", "a+");
  for (const Point3& p : points)
    stream_printf(f.get(), "%10.3lf%10.3lf%10.3lf%6d\n", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z), kCut);
  stream_printf(f.get(), "%10.3lf%10.3lf%10.3lf%6d\n", 99999.0, 99999.0, 99999.0, 9999);
  nbclose(f.get());
}

void write_point_file(const Curve& cv, float tol) {
  std::vector<Point3> pts;
  flatten(cv, tol, pts);
  write_point_file(pts);
}

void write_parallels(Level& level, const MachiningOrder& order, float value, int flag) {
  std::unique_ptr<NbStream> f;
  // Flag 1 starts a new file with a header holding `value`; otherwise the records are added to
  // o2.res and `value` is not used.
  if (flag == 1) {
    std::printf("\n STOCKAGE DES PARALLELES DANS LE FICHIER o4.res : \n");
    std::fflush(stdout);
    f = open_stream("o4.res", "w+");
    stream_printf(f.get(), "%10.3f%10d%10d%6d\n", static_cast<double>(value), 0, 0, 0);
  } else {
    f = open_stream("o2.res", "a+");
  }
  std::vector<Point3> pts;
  if (level.count() > 0) {
    for (int e = 0; e <= order.last; ++e) {
      const Contour& ct = *level.at(order[e]);
      for (int k = 0; k < ct.count(); ++k) {
        const Curve& cv = ct.item(k);
        // The curve is shifted as a whole by 10 to the right of its chord: a chord from (0,0) to
        // (0,20) gives the shift (10,0). Since each curve follows its own chord, neighbours of
        // different direction no longer meet after the shift.
        const Point3 d = unit(last_point(cv) - first_point(cv));
        const Point3 right = 10.0f * Point3(d.y, -d.x, 0.0f);
        Curve moved;
        for (int i = 0; i < cv.count(); ++i) {
          const Point3 p = point_of(cv.item(i)) + right;
          moved.append(PointNode(p.x, p.y));
        }
        flatten(moved, 0.01f, pts);
        for (const Point3& p : pts) record(f.get(), p.x, p.y, level.z(), kCut);
      }
    }
  }
  nbclose(f.get());
}

}  // namespace stockvar

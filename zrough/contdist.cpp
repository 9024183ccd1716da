// Distances between points and contours, island table, level rebuilds.

#include "zrough/contdist.h"

#include <cmath>
#include <cstdio>

#include "zrough/nurbslib.h"
#include "zrough/planegeo.h"
#include "zrough/settings.h"

namespace {

// Measures how far points lie from contours, mostly by flattening curves into polylines and
// keeping the nearest foot. The table build scans a level in storage order, placing pairs and then
// chains of rings, and leaves its result both in the table and in the contours' tolerances. The
// chain rewrite reads those tolerance marks to find where chains end, so it has to run after a
// build and before a reorder renumbers the contours. Lead-in snapping uses the same distances to
// move a curve's start onto another level's contour.
constexpr float kFlat = 0.01f;
constexpr float kChainEnd = -9999.0f;

bool paired_status(int s) { return s == -1 || s == -2; }

// First point of a contour's first curve; false when there is none.
bool first_point(const Contour& ct, float& x, float& y) {
  if (ct.count() == 0 || ct.item(0).count() == 0) return false;
  ct.item(0).item(0).xy(x, y);
  return true;
}

bool last_point(const Contour& ct, float& x, float& y) {
  if (ct.count() == 0 || ct.item(ct.count() - 1).count() == 0) return false;
  const Curve& cv = ct.item(ct.count() - 1);
  cv.item(cv.count() - 1).xy(x, y);
  return true;
}

}  // namespace

int curve_polygon(const Curve& cv, Point3* poly) {
  const int n = cv.count() > BEZ_MAX_DEGREE + 1 ? BEZ_MAX_DEGREE + 1 : cv.count();
  for (int i = 0; i < n; ++i) poly[i] = Point3(cv.item(i).x(), cv.item(i).y(), 0.0f);
  return n - 1;
}

float curve_distance_tol(const Curve& cv, float& x, float& y, int& flag, float tol) {
  static std::vector<Point3> pts;
  float best = 99999.0f;
  if (cv.count() < 2) return best;
  Point3 poly[BEZ_MAX_DEGREE + 1];
  const int degree = curve_polygon(cv, poly);
  const int m = bez_polyline(degree, poly, pts, tol);
  float bx = x, by = y;
  bool found = false;
  for (int i = 0; i + 1 < m; ++i) {
    // The search restarts from the query point for every segment, because the call replaces px and
    // py with the foot it finds.
    float px = x, py = y;
    int pos = 0;
    const float d = nearest_on_segment(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, px, py, pos);
    if (d < best) {
      best = d;
      bx = px;
      by = py;
      found = true;
    }
  }
  if (found) {
    x = bx;
    y = by;
    flag = 0;
  }
  return best;
}

float curve_distance(const Curve& cv, float& x, float& y, int& flag) {
  return curve_distance_tol(cv, x, y, flag, kFlat);
}

float contour_distance_fine(const Contour& ct, float x, float y) {
  float best = 9999.0f;
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    float px = x, py = y;
    int pos = 0;
    float d = nearest_on_segment(x1, y1, x2, y2, px, py, pos);
    // Outside the chord the nearest chord point is an end of the curve, so d can stay. Inside it
    // the chord may run nearer than the curve: with a bulging curve, a point on the chord has d =
    // 0 until the flattened curve's distance replaces it.
    if (pos == 0 && cv.count() > 2) {
      float qx = x, qy = y;
      int flag = 1;
      d = curve_distance(cv, qx, qy, flag);
    }
    best = fmin2(best, d);
  }
  return best;
}

float contour_distance(const Contour& ct, float x, float y) {
  float best = 9999.0f;
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    // A curve that closes on itself is left out, so a contour made of one such curve reports
    // 9999.0 however near the point is.
    if (x1 == x2 && y1 == y2) continue;
    float px = x, py = y;
    int flag = 1;
    best = fmin2(best, curve_distance(cv, px, py, flag));
  }
  return best;
}

namespace {

int nearest_of(const Contour& ct, float x, float y, float& nx, float& ny, bool segments_only) {
  // Lies below the 99999.0 that curve_distance gives for a curve of fewer than two points, so such
  // a curve is never chosen.
  float best = 9999.0f;
  int found = -1;
  const float d7 = get_item7();
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (segments_only && cv.count() > 2) continue;
    float px = x, py = y;
    int flag = 1;
    float d = curve_distance(cv, px, py, flag);
    if (segments_only && cv.count() > 0) {
      float x1, y1, x2, y2;
      cv.ends(x1, y1, x2, y2);
      // The penalty pushes short curves back without excluding them: a short one at distance 1
      // counts as 101, losing to a long one at 50 but beating one at 150.
      if (dist2d(x1, y1, x2, y2) < d7) d += 100.0f;
    }
    if (d < best) {
      best = d;
      found = i;
      nx = px;
      ny = py;
    }
  }
  return found;
}

}  // namespace

int nearest_curve(const Contour& ct, float x, float y, float& nx, float& ny) {
  return nearest_of(ct, x, y, nx, ny, false);
}

int nearest_segment(const Contour& ct, float x, float y, float& nx, float& ny) {
  return nearest_of(ct, x, y, nx, ny, true);
}

void contour_box(const Contour& ct, ContourBox& box) {
  // The reset box is inverted, so the first point sets both limits on each axis, and a box left
  // untouched contains no point for inside_box.
  box = ContourBox{};
  for (int i = 0; i < ct.count(); ++i) {
    const Curve& cv = ct.item(i);
    if (cv.count() == 0) continue;
    float x, y;
    cv.item(cv.count() - 1).xy(x, y);
    if (x < box.xmin) box.xmin = x;
    if (x > box.xmax) box.xmax = x;
    if (y < box.ymin) box.ymin = y;
    if (y > box.ymax) box.ymax = y;
  }
}

int inside_box(float x, float y, const ContourBox& box) {
  return (x > box.xmin && x < box.xmax && y > box.ymin && y < box.ymax) ? 1 : 0;
}

namespace {

// The table build: the level, its marks and the table being filled.
struct TableBuild {
  Level& lv;
  std::vector<int>& table;
  std::vector<char> placed;
  int n;
  float d;

  TableBuild(Level& l, std::vector<int>& t, float d_)
      : lv(l), table(t), placed(static_cast<size_t>(l.count()), 0), n(l.count()), d(d_) {}

  Contour& at(int i) { return lv.item(i); }
  bool is_placed(int i) const { return placed[static_cast<size_t>(i)] != 0; }
  // Marks contour i placed (its tolerance negated) and appends it.
  void place(int i) {
    // A second call would flip the tolerance back and list the contour twice.
    if (is_placed(i)) return;
    placed[static_cast<size_t>(i)] = 1;
    at(i).set_tolerance(-at(i).tolerance());
    table.push_back(i);
  }

  // Partner of the paired contour j among the unplaced contours i .. 2i - 1
  // (below the count): the first, from the top, whose start lies closer
  // than 2d to j's end, else the one whose start lies nearest; -1 when no
  // candidate is left.
  int pair_partner(int j, int i) {
    float ex, ey;
    if (!last_point(at(j), ex, ey)) return -1;
    int best_m = -1;
    float best = 99999.0f;
    // With i = 3 paired contours the partner slots are 3 to 5; a level of 5 contours cuts the
    // range to 3 and 4.
    int top = 2 * i - 1;
    if (top > n - 1) top = n - 1;
    for (int m = top; m >= i; --m) {
      if (is_placed(m)) continue;
      float fx, fy;
      if (!first_point(at(m), fx, fy)) continue;
      const float dist = dist2d(ex, ey, fx, fy);
      if (dist < 2.0f * d) return m;
      if (dist < best) {
        best = dist;
        best_m = m;
      }
    }
    return best_m;
  }

  int skip_placed(int p) {
    while (p < n && is_placed(p)) ++p;
    return p;
  }

  // The next ring of the chain ending at cur, -1 when none (pairs met on
  // the way are placed as they come).
  int chain_next(int cur) {
    int p = cur + 1;
    while (p < n && paired_status(at(p).status()) && !is_placed(p)) {
      place(p);
      // An unpaired contour right behind a paired one is taken as its partner without a distance
      // test.
      if (p + 1 < n && !paired_status(at(p + 1).status()) && !is_placed(p + 1)) {
        place(p + 1);
        p += 2;
      } else {
        p += 1;
      }
    }
    p = skip_placed(p);
    ContourBox box;
    contour_box(at(cur), box);
    // Candidates are tried in storage order up to the next unplaced paired contour, and the first
    // that fits wins. A ring fits when it starts inside cur's box at a distance within 1.0 of d:
    // with d = 5, from 4 to 6.
    while (p < n && !paired_status(at(p).status())) {
      float qx, qy;
      if (first_point(at(p), qx, qy) && inside_box(qx, qy, box) &&
          std::fabs(d - contour_distance_fine(at(cur), qx, qy)) <= 1.0f) {
        place(p);
        return p;
      }
      p = skip_placed(p + 1);
    }
    return -1;
  }

  void run() {
    table.clear();
    if (n == 0) return;
    int i = 0;
    // For geometry type 3 the leading run is not counted, so i stays 0 and a pair at the front is
    // handled by the branch for contours 0 and 1 below.
    if (lv.geometry_type() != 3) {
      while (i < n && paired_status(at(i).status())) ++i;
    }
    int cur;
    if (i > 0) {
      for (int j = 0; j < i; ++j) {
        if (is_placed(j)) continue;
        place(j);
        const int m = pair_partner(j, i);
        if (m >= 0) place(m);
      }
      cur = 2 * i - 1;
      if (cur > n - 1) cur = n - 1;
    } else if (lv.geometry_type() == 3 && paired_status(at(0).status()) && n > 1) {
      place(0);
      place(1);
      cur = 1;
    } else {
      place(0);
      cur = 0;
    }
    while (cur != -1) {
      const int c = chain_next(cur);
      if (c != -1) {
        cur = c;
        continue;
      }
      // This replaces the contour's own tolerance, which negating again can no longer bring back.
      at(cur).set_tolerance(kChainEnd);
      // The search goes back to contour 0 because chain_next passes over contours that do not fit;
      // the lowest one left opens the next chain.
      cur = skip_placed(0);
      if (cur >= n) {
        cur = -1;
      } else {
        place(cur);
      }
    }
  }
};

}  // namespace

void build_island_table(Level& lv, int& count, std::vector<int>& table, float d) {
  TableBuild b(lv, table, d);
  b.run();
  count = static_cast<int>(table.size());
}

void build_island_table(Level& lv, int& count, std::vector<int>& table) {
  build_island_table(lv, count, table, get_item7());
}

void reorder_level(Level& lv, int count, const std::vector<int>& table) {
  // The contours are appended from this copy, since lv is emptied first. A position listed twice
  // is appended twice, and one not listed is lost.
  Level copy(lv);
  lv.clear();
  copy_fields(lv, copy);
  const int listed = count < static_cast<int>(table.size()) ? count : static_cast<int>(table.size());
  for (int i = 0; i < listed; ++i) {
    const int k = table[static_cast<size_t>(i)];
    if (k >= 0 && k < copy.count()) lv.append(copy.item(k));
  }
}

void move_contours(Level& source, Level& target) {
  target.clear();
  copy_fields(target, source);
  for (int i = 0; i < source.count(); ++i) target.append(source.item(i));
  source.clear();
}

int snap_lead_in(Curve& w, const Contour& k, float d) {
  if (w.count() == 0) return 0;
  float fx, fy, lx, ly;
  w.ends(fx, fy, lx, ly);
  const float dist = contour_distance(k, fx, fy);
  if (dist >= 2.0f * d) return 0;
  float nx = fx, ny = fy;
  if (dist > 0.01f) {
    float px, py;
    if (nearest_curve(k, fx, fy, px, py) >= 0) {
      nx = px;
      ny = py;
    }
  }
  w.set_ends(nx, ny, lx, ly);
  const PointNode p2 = *w.at(2);
  const PointNode p3 = *w.at(3);
  const float len = dist2d(p2.x(), p2.y(), p3.x(), p3.y());
  float ux = p2.x() - nx, uy = p2.y() - ny, uz = 0.0f;
  normalize3(ux, uy, uz);
  // With the start at (0, 0), P2 at (10, 0) and P3 at (13, 4), the length is 5 and point 1 lands
  // at (5, 0), so the curve leaves its new start heading for P2.
  w.at(1)->set_xy(nx + len * ux, ny + len * uy);
  return 1;
}

void snap_lead_ins(Level& a, const Level& b, float d) {
  if (b.count() == 0) return;
  for (int i = 0; i < a.count(); ++i) {
    Contour& ct = a.item(i);
    if (ct.count() == 0) continue;
    Curve& first = ct.item(0);
    if (first.status() != 1 && first.status() != 2) continue;
    if (first.count() == 0) continue;
    Curve w(first);
    for (int j = 0; j < b.count(); ++j) {
      if (snap_lead_in(w, b.item(j), d) == 1) break;
    }
    float x1, y1, x2, y2;
    w.ends(x1, y1, x2, y2);
    // When no contour accepted the copy it still equals the original, so writing it back changes
    // nothing.
    first.set_ends(x1, y1, x2, y2);
    float px, py;
    w.at(1)->xy(px, py);
    first.at(1)->set_xy(px, py);
  }
}

int nearest_entry(const Level& lv, int count, const std::vector<int>& table,
                  const std::vector<char>& used, float x, float y) {
  float best = 99999.0f;
  int found = -1;
  for (int i = 0; i < count && i < static_cast<int>(table.size()); ++i) {
    const int k = table[static_cast<size_t>(i)];
    if (k < 0 || k >= lv.count()) continue;
    // used runs parallel to the table, so it is indexed by entry and not by contour position; the
    // result is an entry index too.
    if (i < static_cast<int>(used.size()) && used[static_cast<size_t>(i)]) continue;
    const float g = contour_distance(lv.item(k), x, y);
    // A contour that can only report 9999.0 is still below the start value, so it is chosen once
    // nothing nearer is left.
    if (g < best) {
      best = g;
      found = i;
    }
  }
  return found;
}

void rewrite_table_chains(const Level& lv, int count, std::vector<int>& table) {
  std::printf("\n RANGEMENT DANS LE TABLEAU Tilot : \n");
  if (count > static_cast<int>(table.size())) count = static_cast<int>(table.size());
  if (count <= 0) return;
  // Chains as [start, end] ranges of the table.
  std::vector<int> start, end;
  int s = 0;
  for (int i = 0; i < count; ++i) {
    const int k = table[static_cast<size_t>(i)];
    // The last entry closes its chain with or without a mark, so every entry belongs to one. With
    // table 4, 2, 7, 1 and marks on contours 2 and 1, the ranges are 0-1 and 2-3.
    const bool ends = i == count - 1 ||
                      (k >= 0 && k < lv.count() && lv.item(k).tolerance() == kChainEnd);
    if (ends) {
      start.push_back(s);
      end.push_back(i);
      s = i + 1;
    }
  }
  // The table is overwritten in place below, so the chains are read from this copy.
  const std::vector<int> old(table.begin(), table.begin() + count);
  // Head entries of the chains, one per chain; used marks chains taken.
  std::vector<int> heads;
  for (int st : start) heads.push_back(old[static_cast<size_t>(st)]);
  std::vector<char> used(heads.size(), 0);
  int w = 0;
  int c = 0;
  for (;;) {
    used[static_cast<size_t>(c)] = 1;
    for (int i = start[static_cast<size_t>(c)]; i <= end[static_cast<size_t>(c)]; ++i)
      table[static_cast<size_t>(w++)] = old[static_cast<size_t>(i)];
    const int lastk = table[static_cast<size_t>(w - 1)];
    float x = 0.0f, y = 0.0f;
    if (lastk >= 0 && lastk < lv.count()) first_point(lv.item(lastk), x, y);
    // heads serves as the table here, so c is a chain number that indexes start and end.
    c = nearest_entry(lv, static_cast<int>(heads.size()), heads, used, x, y);
    if (c < 0) {
      // Chains whose head is no contour of the level keep their order.
      for (size_t h = 0; h < used.size(); ++h) {
        if (used[h]) continue;
        for (int i = start[h]; i <= end[h]; ++i) table[static_cast<size_t>(w++)] = old[static_cast<size_t>(i)];
      }
      break;
    }
  }
}

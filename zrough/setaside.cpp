// Set-aside contour preparation.

#include "zrough/setaside.h"

#include <cmath>
#include <vector>

#include "partdata/outbase.h"
#include "zrough/nurbslib.h"
#include "zrough/passes.h"
#include "zrough/settings.h"

namespace {

constexpr float kBlocked = 0.2f;  // lead-in start this high above z: blocked
constexpr float kLeadTolerance = 0.01f;
constexpr float kJoin = 0.001f;
constexpr float kTouch = 0.2f;
constexpr float kNarrowTouch = 0.05f;
constexpr float kNoHeight = -9999.0f;

// A part profile at step 1, in a buffer kept between calls.
struct Profile {
  // Samples of an earlier, longer call can remain behind the current ones, so only indices below
  // count are valid.
  std::vector<float> pts;
  int count = 0;
  float x(int i) const { return pts[static_cast<size_t>(i) * 3]; }
  float y(int i) const { return pts[static_cast<size_t>(i) * 3 + 1]; }
  float z(int i) const { return pts[static_cast<size_t>(i) * 3 + 2]; }
};

// The count is reset first, so a chord whose length is not finite or exceeds 1e8 gives a profile
// without samples, and callers must handle that case.
void profile(Profile& p, float x1, float y1, float x2, float y2, float extra) {
  const double l = std::hypot(static_cast<double>(x2 - x1), static_cast<double>(y2 - y1));
  p.count = 0;
  if (!std::isfinite(l) || l > 1.0e8) return;
  const double np = std::floor(l / 100.0) + 1.0;
  // Room for about one sample per unit, with spare. A length of 250 gives np = 3 and 3 * (83 + 2)
  // + 16 = 271 points; a length of 0, as in the single-point queries of sublevel_pieces, still
  // gives 18.
  const size_t cap = static_cast<size_t>(np * (std::floor(l / np) + 2.0) + 16.0);
  if (p.pts.size() < cap * 3) p.pts.resize(cap * 3);
  float step = 1.0f;
  outbprof(&x1, &y1, &x2, &y2, &extra, &step, p.pts.data(), &p.count,
           static_cast<int>(p.pts.size() / 3));
}

// The profile along the curve's chord (first to last point); its sample count.
int chord_profile(Profile& p, const Curve& cv) {
  float x1, y1, x2, y2;
  cv.ends(x1, y1, x2, y2);
  profile(p, x1, y1, x2, y2, 0.0f);
  return p.count;
}

// One buffer serves the whole file: a new profile overwrites the samples of the one before, so
// points still needed must be copied out first.
Profile& shared_profile() {
  static Profile p;
  return p;
}

void set_query_tool(float rc, float r, int numtool) { outbini(&rc, &r, &numtool); }

Curve straight(float x1, float y1, float x2, float y2) {
  Curve c;
  c.append(PointNode(x1, y1));
  c.append(PointNode(x2, y2));
  return c;
}

// Level fields kept while it is rebuilt.
struct LevelFields {
  float z;
  int type;
  float dx, dy;
  explicit LevelFields(const Level& lv) : z(lv.z()), type(lv.geometry_type()) {
    lv.drill_point(dx, dy);
  }
  void restore(Level& lv) const {
    lv.set_z(z);
    lv.set_geometry_type(type);
    lv.set_drill_point(dx, dy);
  }
};

// The split of one contour into pieces appended to `out`.
struct Splitter {
  float touch_z;
  float rc;
  float threshold;
  bool contact = false;
  float highest;

  // The test is a band, not a lower limit. With touch_z 10 and rc 2, heights between 7.8 and 8.2
  // touch, while 8.5 does not although it is higher.
  bool touches(float h) const { return std::fabs(touch_z - (h + rc)) < threshold; }
  void see(float h) {
    if (h > highest) highest = h;
  }

  // The contact flag lasts for the whole call, across contours. It is raised before the piece that
  // a touch ends is stored, so that piece keeps its type; type 2 goes to contours completed before
  // any touch.
  void store(Contour& piece, Level& out) {
    if (piece.count() == 0) return;
    if (!contact) piece.set_type(2);
    out.append(piece);
    piece.clear();
  }

  // The piece runs on from curve to curve, so a touch can end a piece begun several curves
  // earlier.
  void split(const Contour& ct, Level& out) {
    Profile& p = shared_profile();
    Contour piece;
    for (int k = 0; k < ct.count(); ++k) {
      const Curve& cv = ct.item(k);
      if (cv.count() == 0) continue;
      const int n = chord_profile(p, cv);
      if (n < 2) {
        piece.append(cv);
        continue;
      }
      // With n at least 2 the index cannot be negative: n = 2 or 3 gives sample 0, n = 7 gives
      // sample 2.
      const int mid = n / 2 - 1;
      see(p.z(1));
      see(p.z(n - 1));
      see(p.z(mid));
      if (touches(p.z(1)) || touches(p.z(n - 1))) {
        contact = true;
        float px = p.x(0), py = p.y(0);
        for (int i = 1; i < n; ++i) {
          see(p.z(i));
          if (touches(p.z(i))) {
            store(piece, out);
          } else {
            piece.append(straight(px, py, p.x(i), p.y(i)));
          }
          // The start moves on even at a touching sample, so the next piece begins there. With
          // samples 0 to 5, of which 2 and 5 touch, the pieces are 0-1 and 2-3-4.
          px = p.x(i);
          py = p.y(i);
        }
      } else if (touches(p.z(mid))) {
        contact = true;
        store(piece, out);
      } else {
        piece.append(cv);
      }
    }
    // What is left is stored here, so that no piece reaches into the next contour.
    store(piece, out);
  }
};

int split_level(Level& lv, float zc, float r, float rc, float w, int numtool, float item10,
                float& highest, bool first_only) {
  // The level is rebuilt in place: contours and fields must be saved before the clear, and the
  // fields put back before pieces are appended.
  Level copy = lv;
  const LevelFields f(lv);
  Splitter sp;
  sp.touch_z = zc - item10;
  sp.rc = rc;
  sp.threshold = kTouch;
  sp.highest = sp.touch_z;
  lv.clear();
  f.restore(lv);
  for (int i = 0; i < copy.count(); ++i) {
    if (first_only && i > 0) {
      lv.append(copy.item(i));
      continue;
    }
    set_query_tool(0.0f, r + rc + w, numtool);
    sp.split(copy.item(i), lv);
  }
  // Later part queries, those of sublevel_pieces among them, use whatever tool was set last, so
  // the probing tool must not stay in force.
  set_query_tool(rc, r + engine_settings().depth, numtool);
  highest = sp.highest;
  return sp.contact ? 1 : 0;
}

// The lead-in of scale rp (r') on the left (left = true) or right of the
// contour's first direction.
int lead_in(Contour& ct, float rp, float z, bool left) {
  if (ct.count() == 0 || ct.item(0).count() < 2) return 1;
  const Curve& first = ct.item(0);
  const float x0 = first.item(0).x(), y0 = first.item(0).y();
  float ux = first.item(1).x() - x0, uy = first.item(1).y() - y0;
  const float len = std::sqrt(ux * ux + uy * uy);
  // Written as a negated test so that a length that is not a number is refused as well.
  if (!(len > 0.0f)) return 1;
  ux /= len;
  uy /= len;
  const float rx = uy, ry = -ux;                         // right-hand normal
  const float lx = -uy, ly = ux;                         // left-hand normal
  const float nx = left ? lx : rx, ny = left ? ly : ry;  // side of the start
  const float tx = left ? rx : lx, ty = left ? ry : ly;  // back towards the line
  // With P0 at (0, 0), u = (1, 0), rp = 6.5 and the start on the right, Q is (-13, -13) and the
  // inner control points are (-13, -6.5) and (-6.5, 0). The curve leaves Q square to the contour
  // and reaches P0 along its direction, without a corner.
  float qx = x0 - 2.0f * rp * ux + 2.0f * rp * nx;
  float qy = y0 - 2.0f * rp * uy + 2.0f * rp * ny;

  float h = 0.0f;
  float extra = 0.0f;
  int status = 0;
  outbzpt(&qx, &qy, &extra, &h, &status);
  if (status == 1) h = 0.0f;
  // The test comes before anything is prepended, which is what leaves a blocked contour unchanged.
  if (h >= z + kBlocked) return 1;

  const Point3 cp[4] = {Point3(qx, qy, 0.0f), Point3(qx + rp * tx, qy + rp * ty, 0.0f),
                        Point3(x0 - rp * ux, y0 - rp * uy, 0.0f), Point3(x0, y0, 0.0f)};
  std::vector<Point3> pts;
  bez_polyline(3, cp, pts, kLeadTolerance);
  // The flattened cubic's end is P0 itself.
  if (!pts.empty()) {
    pts.front().x = qx;
    pts.front().y = qy;
    pts.back().x = x0;
    pts.back().y = y0;
  }
  // The segments are prepended from the last to the first, so they end up running from Q to P0.
  // Four points give 2-3, then 1-2, then 0-1 in front.
  for (size_t i = pts.size(); i-- > 1;) {
    Curve seg;
    seg.append(PointNode(pts[i - 1].x, pts[i - 1].y));
    seg.append(PointNode(pts[i].x, pts[i].y));
    ct.prepend(seg);
  }
  return 0;
}

}  // namespace

int add_lead_in_arc(Contour& ct, float r, float z) {
  const float rp = static_cast<float>(static_cast<double>(r) * 1.3 / 2.0);
  return lead_in(ct, rp, z, engine_settings().item34 == 2.0f);
}

int add_side_lead_in_arc(Contour& ct, float r, float z, int side) {
  const float rp = static_cast<float>(static_cast<double>(r) * 1.3 / 4.0);
  return lead_in(ct, rp, z, side == 0);
}

float chord_length(const Contour& ct) {
  // For two-point curves, such as those sublevel_pieces builds, this sum is the true length; for a
  // bent curve it is less than the path.
  float sum = 0.0f;
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    sum += std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  }
  return sum;
}

void rejoin_level_ends(Level& lv, int& last, int* order) {
  const int n = lv.count();
  // The order array is not written in this case.
  if (n < 2) {
    last = 0;
    return;
  }
  Level copy = lv;
  lv.clear();
  copy_fields(lv, copy);

  Contour& a = copy.item(0);
  Contour& b = copy.item(n - 1);
  bool join = false;
  if (a.count() > 0 && b.count() > 0 && a.item(0).count() > 0 && b.tail()->count() > 0) {
    float ax, ay, ax2, ay2, bx, by, bx2, by2;
    a.item(0).ends(ax, ay, ax2, ay2);
    b.tail()->ends(bx, by, bx2, by2);
    join = std::fabs(ax - bx2) < kJoin && std::fabs(ay - by2) < kJoin;
  }
  if (join) {
    // B's end meets A's start, so appending A's curves to B keeps the path continuous through the
    // seam. Contours A, C, D, B become B+A, C, D, with last = 2.
    for (int k = 0; k < a.count(); ++k) b.append(a.item(k));
    lv.append(b);
    for (int i = 1; i < n - 1; ++i) lv.append(copy.item(i));
  } else {
    lv.append(a);
    for (int i = 1; i < n - 1; ++i) lv.append(copy.item(i));
    lv.append(b);
  }
  for (int i = 0; i < lv.count(); ++i) order[i] = i;
  last = lv.count() - 1;
}

int split_setaside_level(Level& lv, float zc, float r, float rc, float w, int numtool, float item10,
                         float& highest) {
  return split_level(lv, zc, r, rc, w, numtool, item10, highest, false);
}

int split_first_contour_touching(Level& lv, float zc, float r, float rc, float w, int numtool,
                                 float item10, float& highest) {
  return split_level(lv, zc, r, rc, w, numtool, item10, highest, true);
}

int split_contour_touching(Contour& ct, float zc, float rc, float value, int numtool, int wide) {
  Profile& p = shared_profile();
  const float threshold = wide == 1 ? kTouch : kNarrowTouch;
  // Unlike in split_level, zc is compared as given: a thickness has to be taken off by the caller.
  auto touches = [&](float h) { return std::fabs(zc - (h + rc)) < threshold; };
  set_query_tool(0.0f, value + 2.0f, numtool);
  Contour kept;
  copy_fields(kept, ct);
  bool contact = false;
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    if (cv.count() == 0) continue;
    const int n = chord_profile(p, cv);
    if (n < 2) {
      kept.append(cv);
      continue;
    }
    if (touches(p.z(1)) || touches(p.z(n - 1))) {
      contact = true;
      for (int i = 1; i < n; ++i) {
        // Leaving a touching sample out opens a gap inside the one kept contour. With samples 2
        // and 5 of 0 to 5 touching, 0-1, 2-3 and 3-4 remain.
        if (!touches(p.z(i))) kept.append(straight(p.x(i - 1), p.y(i - 1), p.x(i), p.y(i)));
      }
    } else if (touches(p.z(n / 2 - 1))) {
      contact = true;
    } else {
      kept.append(cv);
    }
  }
  const EngineSettings& e = engine_settings();
  set_query_tool(rc, e.radius + e.depth, numtool);
  // When everything touched, the contour stays as it was but the result is still 1, so 1 does not
  // prove that the contour changed.
  if (kept.count() > 0) ct = kept;
  return contact ? 1 : 0;
}

void sublevel_pieces(const Contour& ct, Level& pieces, float z, float /*r*/) {
  Profile& p = shared_profile();
  const float extra = engine_settings().depth;
  const float tol = pass_tolerance(std::fabs(ct.tolerance()));
  std::vector<Point3> pts;
  Contour piece;
  bool have_pending = false;
  float pend_x = 0.0f, pend_y = 0.0f;
  bool prev_inside = false;
  float prev_x = 0.0f, prev_y = 0.0f;

  // Two calls make one straight curve: the first only remembers its point, the second closes the
  // pair.
  auto add_pending = [&](float x, float y) {
    if (!have_pending) {
      pend_x = x;
      pend_y = y;
      have_pending = true;
    } else {
      piece.append(straight(pend_x, pend_y, x, y));
      have_pending = false;
    }
  };
  // A profile from the point to itself. The scan starts at sample 1, so fewer than two samples
  // leave kNoHeight.
  auto zmax_at = [&](float x, float y) {
    profile(p, x, y, x, y, extra);
    float zmax = kNoHeight;
    for (int i = 1; i < p.count; ++i) zmax = std::fmax(zmax, p.z(i));
    return zmax;
  };

  for (int k = 0; k < ct.count(); ++k) {
    flatten_curve(ct.item(k), 0.0f, tol, pts);
    for (const Point3& q : pts) {
      float px = q.x, py = q.y;
      if (zmax_at(px, py) >= z) {
        add_pending(px, py);
        prev_inside = true;
      } else {
        if (prev_inside) {
          // For straight curves A-B and B-C with A and B inside and C free, the first curve gives
          // A-B. On the second, B waits as pending and the exit point E found here closes B-E,
          // after which the piece is stored.
          profile(p, prev_x, prev_y, px, py, extra);
          if (p.count > 0) {
            int exit = p.count - 1;
            float lowest = 0.0f;
            for (int i = 1; i < p.count; ++i) {
              // With z = 5 and heights 8, 7, 4 from sample 1 on, the walk stops at i = 3 and the
              // exit is sample 2, the last one above z. A stop at i = 1 gives sample 0, where the
              // profile starts.
              lowest = i == 1 ? p.z(i) : std::fmin(lowest, p.z(i));
              if (lowest <= z) {
                exit = i - 1;
                break;
              }
            }
            px = p.x(exit);
            py = p.y(exit);
          }
          add_pending(px, py);
        }
        if (piece.count() > 0) {
          pieces.append(piece);
          piece.clear();
        }
        prev_inside = false;
      }
      prev_x = px;
      prev_y = py;
    }
    // Pairs do not cross curves, but the piece and prev_inside carry over, so a stretch can
    // continue on the next curve.
    have_pending = false;
  }
  // A stretch still inside at the contour's end has met no free point to store it.
  if (piece.count() > 0) pieces.append(piece);
}

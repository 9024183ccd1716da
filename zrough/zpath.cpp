// The Z-map path: writers that read heights from the Z-map and sweep their
// moves through it.

#include "zrough/zpath.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "partdata/outbase.h"
#include "zmap/zbuf3.h"
#include "zrough/links.h"
#include "zrough/nurbslib.h"
#include "zrough/passes.h"
#include "zrough/planegeo.h"
#include "zrough/ramps.h"
#include "zrough/settings.h"
#include "zrough/sublevel.h"

namespace {

// Writes tool path records whose link heights come from the Z-map, and sweeps the written moves
// through the same map so that later queries take them into account. cut_sublevel_zmap picks a
// writer for each contour: stepped passes, a plain pass, a helix or a ramp. The writers reach a
// contour through write_link_zmap, then cut it at depth through a ChainSweep. PassState carries
// the pen position, the last direction and the first-move flag from one writer to the next, and
// first_pass marks a sub-level whose first link is still to be written. Nothing here creates the
// grid or binds a tool, so both must exist beforehand.
constexpr float kNothingBelow = -90000.0f;  // a Z-map or part height below this is none
constexpr float kUndefined = 9999.0f;
constexpr float kCoincide = 0.01f;
constexpr float kClosed = 0.1f;
// Least height a helix or ramp must lose per lap; a smaller gain would mean a huge number of laps,
// so the writers fall back to a plain pass.
constexpr float kMinLapGain = 0.001f;
constexpr float kBoxBand = 0.5f;

// ---- records and sweeps ------------------------------------------------------

// Writes a record, sweeps the move to it from the last position and makes
// it the last position.
void put(NbStream* f, PassState& ps, float x, float y, float z, int code, bool sweep = true) {
  write_record_line(f, x, y, z, code);
  // The sweep must come before the update below, because it starts at the old position. It is
  // switched off for the very first record, when there is no real old position.
  if (sweep) zb_move(ps.last_x, ps.last_y, ps.last_z, x, y, z);
  ps.last_x = x;
  ps.last_y = y;
  ps.last_z = z;
}

// Points of a chain being written, swept whenever ZPATH_BATCH are held.
class ChainSweep {
 public:
  // With from_pen the move from the tool's present position to the first added point is swept too;
  // without it the chain begins at that first point.
  explicit ChainSweep(const PassState& ps, bool from_pen) {
    if (from_pen) add(ps.last_x, ps.last_y, ps.last_z);
  }
  // Flushing twice does no harm: the second call finds no points.
  ~ChainSweep() { flush(); }
  void add(float x, float y, float z) {
    // A repeated point would add a move of no length, as when a chain starts from the pen and the
    // first cut lies at the same place.
    if (!x_.empty() && x_.back() == x && y_.back() == y && z_.back() == z) return;
    x_.push_back(x);
    y_.push_back(y);
    z_.push_back(z);
    if (static_cast<int>(x_.size()) >= ZPATH_BATCH) {
      sweep();
      // The next chain starts where this one ended.
      const float lx = x_.back(), ly = y_.back(), lz = z_.back();
      clear();
      x_.push_back(lx);
      y_.push_back(ly);
      z_.push_back(lz);
    }
  }
  void flush() {
    // A lone point is no move; it remains when a batch was swept just before and only its carried
    // end point is held.
    if (x_.size() >= 2) sweep();
    clear();
  }

 private:
  void sweep() { zb_polyline(static_cast<int>(x_.size()), x_.data(), y_.data(), z_.data()); }
  void clear() {
    x_.clear();
    y_.clear();
    z_.clear();
  }
  std::vector<float> x_, y_, z_;
};

// Writes a cutting record and stores it in the chain.
void cut(NbStream* f, PassState& ps, ChainSweep& chain, float x, float y, float z) {
  // The pen state advances at once, but the sweep waits for a full batch or a flush. A Z-map
  // height read in between would not yet reflect this move, so the writers flush before they
  // return.
  write_record_line(f, x, y, z, MOVE_CUT);
  chain.add(x, y, z);
  ps.last_x = x;
  ps.last_y = y;
  ps.last_z = z;
}

// Scales the vector to length 1, so (3, 4) becomes (0.6, 0.8). A zero, infinite or NaN length
// gives (0, 0) and false, which callers use as "no direction".
bool unit(float& ux, float& uy) {
  const float len = std::sqrt(ux * ux + uy * uy);
  if (!(len > 0.0f) || !std::isfinite(len)) {
    ux = uy = 0.0f;
    return false;
  }
  ux /= len;
  uy /= len;
  return true;
}

// Two coinciding points leave (0, 0) in the pass state, and the next link then climbs straight up
// instead of turning out of the pass.
void set_direction(PassState& ps, float bx, float by, float ex, float ey) {
  float dx = ex - bx, dy = ey - by;
  unit(dx, dy);
  ps.dir_x = dx;
  ps.dir_y = dy;
}

// The contour flattened at z into one polyline, a point shared by two
// curves once.
void contour_points(const Contour& ct, float z, float tol, std::vector<Point3>& out) {
  // A scratch buffer kept between calls to spare allocations, so the function must not run in two
  // threads at once.
  static std::vector<Point3> pts;
  out.clear();
  for (int k = 0; k < ct.count(); ++k) {
    flatten_curve(ct.item(k), z, tol, pts);
    if (pts.empty()) continue;
    if (!out.empty() && pts.size() == 1) continue;
    // After the first curve the loop starts at index 1, because point 0 repeats the end of the
    // curve before: A B C followed by C D gives A B C D.
    for (size_t i = out.empty() ? 0 : 1; i < pts.size(); ++i) out.push_back(pts[i]);
  }
}

// The points of curves k0 .. k1 in one polyline (shared points once).
void curve_points(const Contour& ct, int k0, int k1, float z, float tol, std::vector<Point3>& out) {
  static std::vector<Point3> pts;
  out.clear();
  // The range is clipped to the contour's curves, and k1 below k0 gives an empty result, which
  // helix refuses as too short.
  for (int k = std::max(k0, 0); k <= k1 && k < ct.count(); ++k) {
    flatten_curve(ct.item(k), z, tol, pts);
    if (pts.empty() || (!out.empty() && pts.size() == 1)) continue;
    for (size_t i = out.empty() ? 0 : 1; i < pts.size(); ++i) out.push_back(pts[i]);
  }
}

// The unit direction leaving pts[i] forwards (the first point further on
// that differs), (0, 0) when there is none.
void leaving(const std::vector<Point3>& pts, size_t i, float& ux, float& uy) {
  ux = uy = 0.0f;
  // Repeated points are stepped over. When none differs, the failed unit call has already set the
  // direction back to (0, 0).
  for (size_t j = i + 1; j < pts.size(); ++j) {
    ux = pts[j].x - pts[i].x;
    uy = pts[j].y - pts[i].y;
    if (unit(ux, uy)) return;
  }
}

float query_radius(const ZmapPathParams& zp) {
  // Takes two grid steps off the tool radius: radius 5 on a step of 0.5 queries with 4, and radius
  // 1 on a step of 1 queries with 0.
  const float r = zp.radius - 2.0f * zb_step();
  return r > 0.0f ? r : 0.0f;  // below 0 the query would find nothing
}

float zmap_height(float x, float y, float r) {
  const float h = zb_zmax(x, y, r);
  // Folds all heights under the limit into one value, so the maxima in descend and write_link_zmap
  // do not depend on which of them the grid returned.
  return h < kNothingBelow ? OB_NOTHING : h;
}

// The descent onto the pass: from (bx, by, h) down to the target (x0, y0,
// z), B lying `rt` back from the target along u.
void descend(NbStream* f, PassState& ps, float bx, float by, float h, float x0, float y0, float z,
             float ux, float uy, float rt, const ZmapPathParams& zp, float r, float tol) {
  // The turn onto the pass begins here, rt above the pass. With z 0, rt 2, clearance 1, material
  // at 5 and h 20, the tool goes rapid to 6, approaches to 2, then turns into the target at 0.
  const float bottom = z + rt;
  float land = std::max(zmap_height(bx, by, r), bottom) + zp.height;
  if (land < h) put(f, ps, bx, by, land, MOVE_RAPID);
  else land = h;
  if (rt > 0.0f) {
    if (bottom < land) put(f, ps, bx, by, bottom, MOVE_APPROACH);
    turn_transition(f, ps, bx, by, z, rt, ux, uy, 1, tol);
  }
  // turn_transition leaves out its end points, so the target itself has to be written here;
  // without a turn this is the whole approach.
  put(f, ps, x0, y0, z, MOVE_APPROACH);
}

// Distance from (x, y) to the chords of the contour's curves whose ends
// differ; 9999 when there is none.
float contour_distance(const Contour& ct, float x, float y) {
  float best = 9999.0f;
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    if (cv.count() < 2) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    // A curve that returns to its own start has no chord to measure against.
    if (x1 == x2 && y1 == y2) continue;
    float px = x, py = y;
    int side = 0;
    best = std::min(best, nearest_on_segment(x1, y1, x2, y2, px, py, side));
  }
  return best;
}

// Empty curves are skipped. On false the outputs are left unset, so callers must test the result
// before using them; last_point works the same way from the other end.
bool first_point(const Contour& ct, float& x, float& y) {
  for (int k = 0; k < ct.count(); ++k) {
    if (ct.item(k).count() > 0) {
      x = ct.item(k).item(0).x();
      y = ct.item(k).item(0).y();
      return true;
    }
  }
  return false;
}

bool last_point(const Contour& ct, float& x, float& y) {
  for (int k = ct.count() - 1; k >= 0; --k) {
    const Curve& cv = ct.item(k);
    if (cv.count() > 0) {
      x = cv.item(cv.count() - 1).x();
      y = cv.item(cv.count() - 1).y();
      return true;
    }
  }
  return false;
}

bool is_open(const Contour& ct) {
  float x0, y0, x1, y1;
  if (!first_point(ct, x0, y0) || !last_point(ct, x1, y1)) return false;
  // Ends up to 0.1 apart count as closed. A contour without points is reported as not open.
  return dist2d(x0, y0, x1, y1) > kClosed;
}

// The slope is height lost per unit of path in XY. Zero, negative, infinite and NaN slopes are
// refused, since the descent loops could not end properly with them.
bool usable_slope(float slope) { return slope > 0.0f && std::isfinite(slope); }

// The cut of a polyline at z: every point a cutting record; the chain
// starts where the tool stands (unless the run has not placed it yet).
void cut_polyline(NbStream* f, const std::vector<Point3>& pts, float z, PassState& ps,
                  int& first_pass) {
  if (pts.empty()) return;
  // Before the first move the last position is no real tool position, so the chain must not sweep
  // from it.
  ChainSweep chain(ps, ps.first_move == 0);
  for (const Point3& p : pts) cut(f, ps, chain, p.x, p.y, z);
  chain.flush();
  size_t j = pts.size() - 1;
  const Point3& e = pts[j];
  ps.dir_x = ps.dir_y = 0.0f;
  if (j > 0) set_direction(ps, pts[j - 1].x, pts[j - 1].y, e.x, e.y);
  first_pass = 0;
}

void pass_zmap(NbStream* f, const Contour& ct, float z, const ZmapPathParams& zp, PassState& ps,
               int& first_pass, float tol, bool link, bool reverse) {
  static std::vector<Point3> pts;
  contour_points(ct, z, tol, pts);
  if (pts.empty()) return;
  // Reversing has to come first: the link below aims at pts[0] and uses the direction leaving it.
  if (reverse) std::reverse(pts.begin(), pts.end());
  if (link) {
    float ux, uy;
    leaving(pts, 0, ux, uy);
    write_link_zmap(f, ps, pts[0].x, pts[0].y, z, ux, uy, zp, first_pass, tol);
  }
  cut_polyline(f, pts, z, ps, first_pass);
}

// Walks a ring lap after lap from z + s down to z, then a lap at z and on
// to the ring's end; then the tail points. False (nothing written) when the
// helix cannot be made.
bool helix(NbStream* f, const std::vector<Point3>& ring, const std::vector<Point3>& tail, float z,
           float s, const ZmapPathParams& zp, PassState& ps, int& first_pass, float tol) {
  const size_t m = ring.size();
  // All refusals stand before the first record is written, so the caller can write a plain pass
  // instead without leaving half a helix behind.
  if (m < 2 || !(s > 0.0f) || !std::isfinite(s) || !usable_slope(zp.slope)) return false;
  double lap = 0.0;
  for (size_t i = 0; i < m; ++i) {
    const Point3& a = ring[i];
    // The modulo adds the closing segment from the last ring point to the first, which each
    // descending lap also walks.
    const Point3& b = ring[(i + 1) % m];
    lap += std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
  }
  double descent = lap * zp.slope;
  // The descent per lap is capped: a lap of 100 at slope 0.05 would lose 5, but a lap_limit of 2
  // makes it 2.
  if (zp.lap_limit > 0.0f && zp.lap_limit < descent) descent = zp.lap_limit;
  if (!(descent >= kMinLapGain)) return false;

  float h = z + s;
  float ux, uy;
  leaving(ring, 0, ux, uy);
  write_link_zmap(f, ps, ring[0].x, ring[0].y, h, ux, uy, zp, first_pass, tol);
  ChainSweep chain(ps, true);
  cut(f, ps, chain, ring[0].x, ring[0].y, h);
  size_t pos = 0;
  Point3 before = ring[0];
  Point3 at = ring[0];
  auto step_to = [&](const Point3& p, float height) {
    before = at;
    at = p;
    cut(f, ps, chain, p.x, p.y, height);
  };
  while (h > z) {
    const float lap_top = h;
    // The lowest height this lap may reach. From 5 above z with a limit of 2, the laps end no
    // lower than 3, 1 and then 0 above z.
    const float floor = (zp.lap_limit > 0.0f && h - zp.lap_limit > z) ? h - zp.lap_limit : z;
    // Stops within a lap once z is reached, so pos may be left at any ring point; the level lap
    // starts from there.
    for (size_t j = 0; j < m && h > z; ++j) {
      const size_t next = (pos + 1) % m;
      const float dist = dist2d(ring[pos].x, ring[pos].y, ring[next].x, ring[next].y);
      h = std::max(h - dist * zp.slope, floor);
      pos = next;
      step_to(ring[pos], h);
    }
    // Without this jump the outer loop would run forever when each step is lost in rounding.
    if (!(h < lap_top)) h = floor;  // steps too small for a single-precision height
  }
  // One full lap at z comes back to pos and clears what the sloping laps left. With 4 points and
  // pos 1 it visits 2, 3, 0, 1, and the loop below goes on to 2 and 3, where the tail joins.
  for (size_t j = 0; j < m; ++j) {
    pos = (pos + 1) % m;
    step_to(ring[pos], z);
  }
  while (pos != m - 1) {
    ++pos;
    step_to(ring[pos], z);
  }
  // tail[0] is skipped because it is the ring's last point, where the tool already stands.
  for (size_t i = 1; i < tail.size(); ++i) step_to(tail[i], z);
  chain.flush();
  set_direction(ps, before.x, before.y, at.x, at.y);
  first_pass = 0;
  return true;
}

void steps(NbStream* f, const Contour& ct, float a, float b, float c, const ZmapPathParams& zp,
           PassState& ps, int& first_pass, float tol, bool alternate) {
  // Cuts from a + b down to a in steps of c, or in a single step of b when c is 0.
  const float big = c != 0.0f ? c : b;
  // Without a usable step the depth loop could not advance, so one pass at a is written instead.
  if (!(big > 0.0f) || !std::isfinite(big) || !std::isfinite(a) || !std::isfinite(b)) {
    write_pass_zmap(f, ct, a, zp, ps, first_pass, tol);
    return;
  }
  // Never below the bottom: a step larger than the depth starts at a.
  float h = std::max(a + b - big, a);
  // Only this first depth gets a link. With a 0, b 5 and c 2 the passes lie at 3 and 1, and the
  // closing test adds one at 0.
  write_pass_zmap(f, ct, h, zp, ps, first_pass, tol);
  float done = h;
  // The first pass ran forwards, so the next must run backwards to begin where the tool stands.
  int reverse = 1;
  for (;;) {
    const float next = h - big;
    // The first test ends the loop when the step is too small to change a single-precision height;
    // the second keeps the passes from going below a.
    if (!(next < h) || !(next >= a)) break;
    h = next;
    if (alternate) {
      write_pass_zmap_dir(f, ct, h, zp, ps, first_pass, tol, reverse);
      reverse = 1 - reverse;
    } else {
      // With no link, the first record cuts straight from the end of the previous pass to the
      // contour's start.
      write_pass_zmap_nolink(f, ct, h, zp, ps, first_pass, tol);
    }
    done = h;
  }
  // Skips the closing pass when the last depth was already within 0.01 of the bottom, so the
  // contour is not cut twice at the same height.
  if (std::fabs(done - a) > 0.01f) {
    if (alternate) {
      write_pass_zmap_dir(f, ct, a, zp, ps, first_pass, tol, reverse);
    } else {
      write_pass_zmap_nolink(f, ct, a, zp, ps, first_pass, tol);
    }
  }
}

// One side of the part box, with the unit direction pointing out of the box.
struct Side {
  float x1, y1, x2, y2, dx, dy;
};

void box_sides(Side* s) {
  const EngineSettings& e = engine_settings();
  // The order decides ties: at the xmin, ymin corner both the left and bottom sides match, and the
  // left one is taken because it is met first.
  s[0] = {e.part_xmin, e.part_ymin, e.part_xmin, e.part_ymax, -1.0f, 0.0f};  // left
  s[1] = {e.part_xmin, e.part_ymax, e.part_xmax, e.part_ymax, 0.0f, 1.0f};   // top
  s[2] = {e.part_xmax, e.part_ymin, e.part_xmax, e.part_ymax, 1.0f, 0.0f};   // right
  s[3] = {e.part_xmin, e.part_ymin, e.part_xmax, e.part_ymin, 0.0f, -1.0f};  // bottom
}

float side_distance(const Side& s, float x, float y) {
  float px = x, py = y;
  int pos = 0;
  return nearest_on_segment(s.x1, s.y1, s.x2, s.y2, px, py, pos);
}

Curve straight(float x1, float y1, float x2, float y2) {
  Curve c;
  c.append(PointNode(x1, y1)).append(PointNode(x2, y2));
  return c;
}

// Room, in points, for the profile outbprof writes. A length of 250 gives 3 parts of 83 + 2 points
// plus 16, or 271. A length that is not finite counts as 0, and a need above 5.0e8 returns 0,
// which makes part_probe give up.
int profile_capacity(float length) {
  const double l = std::isfinite(length) ? static_cast<double>(length) : 0.0;
  const double np = std::floor(l / 100.0) + 1.0;
  const double need = np * (std::floor(l / np) + 2.0) + 16.0;
  return need > 5.0e8 ? 0 : static_cast<int>(need);
}

// The probes of find_free_entry: (highest height found along, end height
// undefined) for the probe from (mx, my) to (ex, ey); false when the probe
// gives nothing to judge.
using Probe = bool (*)(float mx, float my, float ex, float ey, float radius, float& highest,
                       bool& end_free);

bool part_probe(float mx, float my, float ex, float ey, float, float& highest, bool& end_free) {
  static std::vector<float> buf;
  const int cap = profile_capacity(dist2d(mx, my, ex, ey));
  if (cap <= 0) return false;
  // Each point takes three floats, the third being the height read below. The buffer only grows,
  // and its full capacity is passed to outbprof.
  if (static_cast<int>(buf.size() / 3) < cap) buf.resize(static_cast<size_t>(cap) * 3);
  float step = 1.0f, extra = 0.0f;
  int count = 0;
  outbprof(&mx, &my, &ex, &ey, &extra, &step, buf.data(), &count, static_cast<int>(buf.size() / 3));
  if (count <= 0) return false;
  for (int i = 0; i < count; ++i) highest = std::max(highest, buf[static_cast<size_t>(i) * 3 + 2]);
  // The profile's last point is the probe's far end; a height beyond 9999 in size there means
  // there is no part under it.
  end_free = std::fabs(buf[static_cast<size_t>(count - 1) * 3 + 2]) > kUndefined;
  return true;
}

// Here the grid stands in for the part surface, and both queries use the caller's radius. It has
// no failure case, unlike part_probe.
bool zmap_probe(float mx, float my, float ex, float ey, float radius, float& highest,
                bool& end_free) {
  highest = std::max(highest, zb_zmax_segment(mx, my, ex, ey, radius));
  end_free = std::fabs(zb_zmax(ex, ey, radius)) > kUndefined;
  return true;
}

int free_entry(Probe probe, const Contour& ct, float& x, float& y, float height, float length,
               int sw, float radius) {
  const float band = sw == 1 ? 0.2f : 0.05f;
  const EngineSettings& e = engine_settings();
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    if (cv.count() < 2) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    // Curves whose chord is not longer than the requested length are passed over.
    if (!(dist2d(x1, y1, x2, y2) > length)) continue;
    const float mx = (x1 + x2) / 2.0f, my = (y1 + y2) / 2.0f;
    float ux = x2 - x1, uy = y2 - y1;
    if (!unit(ux, uy)) continue;
    // For a chord from (0, 0) to (10, 0) and length 5 the probe runs from (5, 0) to (5, -5).
    const float ex = mx + length * uy, ey = my - length * ux;  // to the right
    // Starting at the given height makes the later difference the rise above it, so lower ground
    // along the probe does not count.
    float highest = height;
    bool end_free = false;
    if (!probe(mx, my, ex, ey, radius, highest, end_free)) continue;
    // Written as a negated comparison so that a NaN height rejects the curve as well.
    if (!(highest - height <= band)) continue;
    // The far end must have no height under it or lie outside the part box. x and y are written
    // only on success, and the first curve that passes wins.
    if (end_free || in_rectangle(ex, ey, e.part_xmin, e.part_ymin, e.part_xmax, e.part_ymax) == 0) {
      x = mx;
      y = my;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int trim_segment(float x1, float y1, float x2, float y2, float& ox1, float& oy1, float& ox2,
                 float& oy2, float e, float f) {
  const float len = dist2d(x1, y1, x2, y2);
  // Cuts e off both ends and demands more than 2f in between: length 10 with e 3 and f 1 keeps the
  // stretch from 3 to 7. On 0 the outputs are untouched. For e and f not negative, a segment of no
  // length is refused here before the division.
  if (!(len - 2.0f * e > 2.0f * f)) return 0;
  const float ux = (x2 - x1) / len, uy = (y2 - y1) / len;
  ox1 = x1 + e * ux;
  oy1 = y1 + e * uy;
  ox2 = x2 - e * ux;
  oy2 = y2 - e * uy;
  return 1;
}

void turn_transition(NbStream* file, PassState& ps, float cx, float cy, float cz, float d,
                     float ux, float uy, int kind, float tol) {
  // The centre is the corner where a vertical and a level move would meet, and the turn cuts it at
  // distance d. Kind 1 goes from down to level, 2 from level to up, 3 from up to level and 4 from
  // level to down.
  if (!(d > 0.0f) || kind < 1 || kind > 4) return;
  const Point3 c(cx, cy, cz);
  const Point3 up(0.0f, 0.0f, 1.0f), u(ux, uy, 0.0f);
  Point3 p1, p2, t1, t2;  // ends and the directions leaving p1 and arriving at p2
  switch (kind) {
    case 1: p1 = c + d * up; p2 = c + d * u; t1 = -1.0f * up; t2 = u; break;
    case 2: p1 = c - d * u; p2 = c + d * up; t1 = u; t2 = up; break;
    case 3: p1 = c - d * up; p2 = c + d * u; t1 = up; t2 = u; break;
    default: p1 = c - d * u; p2 = c - d * up; t1 = u; t2 = -1.0f * up; break;
  }
  Point3 poly[4];
  // The outer two points lie on the straight moves before and after the corner, so that the curve
  // takes up their directions.
  bez_cubic(p1 - d * t1, p1, p2, p2 + d * t2, poly, 0.5f, 0.5f);
  static std::vector<Point3> pts;
  bez_polyline(3, poly, pts, pass_tolerance(tol));
  const int code = kind == 1 ? MOVE_APPROACH : MOVE_RAPID;
  // Both end points are left out, so the caller must stand at the first and write the last one
  // itself.
  for (size_t i = 1; i + 1 < pts.size(); ++i) put(file, ps, pts[i].x, pts[i].y, pts[i].z, code);
}

// Brings the tool to the start of a pass in one of four ways: a first approach from above, nothing
// when it already stands there, a low link written as cuts, or a retract over the highest material
// on the way. The three that write records clear first_pass.
void write_link_zmap(NbStream* file, PassState& ps, float x0, float y0, float z, float ux,
                     float uy, const ZmapPathParams& zp, int& first_pass, float tol) {
  const float lx = ps.last_x, ly = ps.last_y;
  float lz = ps.last_z;
  // Before any move, or directly over the target, the pen height is no guide, so the link is
  // judged as if the tool were already at z.
  if (ps.first_move == 1 || (x0 == lx && y0 == ly)) lz = z;
  const float step = zb_step();
  const float r = query_radius(zp);
  const float extra = zp.step_down + zp.height;
  float rt = zp.transition > 0.0f && std::isfinite(zp.transition) ? zp.transition : 0.0f;
  // With no direction into the pass there is nothing to turn towards, so the descent falls
  // straight onto the target.
  if (!unit(ux, uy)) rt = 0.0f;
  const float bx = x0 - rt * ux, by = y0 - rt * uy;

  if (ps.first_move == 1) {
    // The approach must clear the material at both the descent point and the target: heights 12
    // and 10 with z 8, step_down 2 and clearance 1 start it at 15.
    const float m = std::max({zmap_height(bx, by, r), zmap_height(x0, y0, r), z});
    const float h = m + extra;
    write_marker(file);
    put(file, ps, bx, by, h, MOVE_RAPID, false);
    descend(file, ps, bx, by, h, x0, y0, z, ux, uy, rt, zp, r, tol);
    ps.first_move = 0;
    first_pass = 0;
    return;
  }

  const bool sublevel_start = first_pass == 1;
  // Compares X and Y only; a difference in height is left to the cut that follows. At a
  // sub-level's start the marker is still needed, so the test is not applied.
  if (!sublevel_start && std::fabs(lx - x0) <= kCoincide && std::fabs(ly - y0) <= kCoincide) {
    return;
  }
  // At a sub-level's start the distance runs from the position cut_sublevel_zmap stored when the
  // previous sub-level ended.
  const float d = sublevel_start ? dist2d(ps.start_x, ps.start_y, x0, y0) : dist2d(lx, ly, x0, y0);
  float tx1, ty1, tx2, ty2;
  // With 3 steps off each end and more than 2 left over, only links longer than 8 grid steps are
  // trimmed and examined; shorter ones stay down.
  const bool trimmed = trim_segment(lx, ly, x0, y0, tx1, ty1, tx2, ty2, 3.0f * step, step) == 1;
  float m = OB_NOTHING;
  if (trimmed) m = zb_zmax_segment(tx1, ty1, tx2, ty2, r);
  // Retracts for a link longer than zp.link.d, for a target above the pen, or for material higher
  // than the pen along the way.
  const bool retract = trimmed && (d > zp.link.d || z > lz || m > lz);

  if (!retract) {
    if (sublevel_start) {
      write_marker(file);
      // When stepping down, the tool first crosses at the old height and then goes down at the
      // target, rather than slanting through the material.
      if (z < lz) put(file, ps, x0, y0, lz, MOVE_CUT);
    } else {
      put(file, ps, lx, ly, lz, MOVE_CUT);
    }
    put(file, ps, x0, y0, z, MOVE_CUT);
    first_pass = 0;
    return;
  }

  const float h = std::max({m, z, lz}) + extra;
  // Climb, turned out of the last pass when its direction is known.
  float cx = lx, cy = ly;
  float dx = ps.dir_x, dy = ps.dir_y;
  // The turn out of the pass needs a known direction and room for its radius under the retract
  // height; otherwise the tool climbs straight up from where it stands.
  if (rt > 0.0f && unit(dx, dy) && lz + rt < h) {
    ps.last_z = lz;
    cx = lx + rt * dx;
    cy = ly + rt * dy;
    turn_transition(file, ps, cx, cy, lz, rt, dx, dy, 2, tol);
    put(file, ps, cx, cy, lz + rt, MOVE_RAPID);
  }
  // Level stretch from (cx, cy) to the descent point (bx, by).
  float wx = bx - cx, wy = by - cy;
  const float span = dist2d(cx, cy, bx, by);
  // Both rounded corners must fit: the level stretch has to exceed two radii, and each vertical
  // leg needs height left beside its turn. With rt 2 and a span of 10, a straight run of 6 remains
  // between the corners.
  const bool turns = rt > 0.0f && unit(wx, wy) && span > 2.0f * rt && h - rt > ps.last_z &&
                     h - rt > z + rt;
  if (turns) {
    put(file, ps, cx, cy, h - rt, MOVE_RAPID);
    // The marker follows the climb, so the climb stays with the records of the sub-level just
    // finished.
    if (sublevel_start) write_marker(file);
    turn_transition(file, ps, cx, cy, h, rt, wx, wy, 3, tol);
    put(file, ps, cx + rt * wx, cy + rt * wy, h, MOVE_RAPID);
    put(file, ps, bx - rt * wx, by - rt * wy, h, MOVE_RAPID);
    turn_transition(file, ps, bx, by, h, rt, wx, wy, 4, tol);
    put(file, ps, bx, by, h - rt, MOVE_RAPID);
    // The turn has already brought the tool down by rt, so the descent starts from h - rt rather
    // than from h.
    descend(file, ps, bx, by, h - rt, x0, y0, z, ux, uy, rt, zp, r, tol);
  } else {
    // Without room for the turns the link goes square: up, across, and then down.
    put(file, ps, cx, cy, h, MOVE_RAPID);
    if (sublevel_start) write_marker(file);
    put(file, ps, bx, by, h, MOVE_RAPID);
    descend(file, ps, bx, by, h, x0, y0, z, ux, uy, rt, zp, r, tol);
  }
  first_pass = 0;
}

void write_pass_zmap(NbStream* file, const Contour& ct, float z, const ZmapPathParams& zp,
                     PassState& ps, int& first_pass, float tol) {
  pass_zmap(file, ct, z, zp, ps, first_pass, tol, true, false);
}

// For a further depth of the same contour: no link is made, so the first record is a cut from
// wherever the tool stands.
void write_pass_zmap_nolink(NbStream* file, const Contour& ct, float z, const ZmapPathParams& zp,
                            PassState& ps, int& first_pass, float tol) {
  pass_zmap(file, ct, z, zp, ps, first_pass, tol, false, false);
}

// Like the pass without a link, but a nonzero reverse walks the points from the contour's end to
// its start.
void write_pass_zmap_dir(NbStream* file, const Contour& ct, float z, const ZmapPathParams& zp,
                         PassState& ps, int& first_pass, float tol, int reverse) {
  pass_zmap(file, ct, z, zp, ps, first_pass, tol, false, reverse != 0);
}

void write_ramp_zmap(NbStream* file, const Contour& ct, float z, float s, const ZmapPathParams& zp,
                     PassState& ps, int& first_pass, float tol) {
  static std::vector<Point3> store;
  float top = z;
  // When no ramp can be planned, the contour is still cut, by a plain pass with its own link.
  if (!plan_ramp_pass2(ct, z, s, zp.slope, pass_tolerance(tol), store, top) || store.empty()) {
    write_pass_zmap(file, ct, z, zp, ps, first_pass, tol);
    return;
  }
  // The ramp is written from its top (the store's end) down.
  std::vector<Point3> down(store.rbegin(), store.rend());
  float ux, uy;
  leaving(down, 0, ux, uy);
  write_link_zmap(file, ps, down[0].x, down[0].y, top, ux, uy, zp, first_pass, tol);
  // put sweeps each ramp move at once, so the whole ramp is in the Z-map before the contour is cut
  // at z.
  for (const Point3& p : down) put(file, ps, p.x, p.y, p.z, MOVE_APPROACH);
  static std::vector<Point3> pts;
  contour_points(ct, z, tol, pts);
  cut_polyline(file, pts, z, ps, first_pass);
}

void write_ramp_zmap_forward(NbStream* file, const Contour& ct, float z, float from,
                             const ZmapPathParams& zp, PassState& ps, int& first_pass,
                             float tol) {
  static std::vector<Point3> pts;
  contour_points(ct, z, tol, pts);
  double lap = 0.0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    lap += std::hypot(static_cast<double>(pts[i + 1].x - pts[i].x),
                      static_cast<double>(pts[i + 1].y - pts[i].y));
  }
  // A ramp along the contour needs a closed contour, a start above z and a real loss of height per
  // lap. Nothing has been written yet, so a plain pass can take over.
  if (pts.size() < 2 || is_open(ct) || !(from > z) || !std::isfinite(from) ||
      !usable_slope(zp.slope) || !(lap * zp.slope >= kMinLapGain)) {
    write_pass_zmap(file, ct, z, zp, ps, first_pass, tol);
    return;
  }
  // The ring: the points without the closing repeat of the first.
  const size_t k = pts.size() - 1;
  float ux, uy;
  leaving(pts, 0, ux, uy);
  write_link_zmap(file, ps, pts[0].x, pts[0].y, from, ux, uy, zp, first_pass, tol);
  float h = from;
  size_t j = 0;  // the descent stands on the segment j -> j + 1 of the ring
  Point3 reach = pts[0];
  float lap_top = h;
  bool started = false;
  for (;;) {
    const size_t next = (j + 1) % k;
    if (j == 0 && started) {
      // Back at the start: a lap that no longer lowers a single-precision
      // height ends the descent here.
      if (!(h < lap_top)) {
        reach = Point3(pts[0].x, pts[0].y, z);
        put(file, ps, reach.x, reach.y, z, MOVE_APPROACH);
        break;
      }
      lap_top = h;
    }
    started = true;
    const Point3& a = pts[j];
    // The closing segment ends at pts[k] itself and not at pts[0], as the two may lie up to 0.1
    // apart.
    const Point3& b = pts[next == 0 ? k : next];
    const float rise = dist2d(a.x, a.y, b.x, b.y) * zp.slope;
    if (h - rise <= z) {
      // Finds where on the segment z is met: 1 above z with a drop of 4 over the segment stops a
      // quarter of the way along.
      const float f = rise > 0.0f ? (h - z) / rise : 1.0f;
      reach = Point3(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), z);
      put(file, ps, reach.x, reach.y, z, MOVE_APPROACH);
      break;
    }
    h -= rise;
    put(file, ps, b.x, b.y, h, MOVE_APPROACH);
    j = next;
  }
  // The cut at z: on to the contour's end, then again from its start to
  // where the descent reached z.
  ChainSweep chain(ps, true);
  Point3 before = reach;
  Point3 at = reach;
  auto step_to = [&](const Point3& p) {
    before = at;
    at = p;
    cut(file, ps, chain, p.x, p.y, z);
  };
  // j still names the segment that holds reach. With k 4 and j 1 the cut visits 2, 3, 4, 1 and
  // then reach, which levels the floor under the whole sloping descent.
  for (size_t i = j + 1; i <= k; ++i) step_to(pts[i]);
  for (size_t i = 1; i <= j; ++i) step_to(pts[i]);
  step_to(reach);
  chain.flush();
  set_direction(ps, before.x, before.y, at.x, at.y);
  ps.last_z = z;
  first_pass = 0;
}

void write_helix_zmap(NbStream* file, const Contour& ct, float z, float s,
                      const ZmapPathParams& zp, PassState& ps, int& first_pass, float tol) {
  static std::vector<Point3> ring, tail;
  const int n = ct.count();
  ring.clear();
  tail.clear();
  // The middle curves form the ring and the last curve the way out; the first curve is not walked
  // by the helix. With fewer than three curves the ring stays empty, helix refuses, and the whole
  // contour gets a plain pass.
  if (n >= 3) {
    curve_points(ct, 1, n - 2, z, tol, ring);
    curve_points(ct, n - 1, n - 1, z, tol, tail);
  }
  if (!helix(file, ring, tail, z, s, zp, ps, first_pass, tol)) {
    write_pass_zmap(file, ct, z, zp, ps, first_pass, tol);
  }
}

void write_helix_zmap2(NbStream* file, const Contour& ct, float z, float s,
                       const ZmapPathParams& zp, PassState& ps, int& first_pass, float tol) {
  static std::vector<Point3> ring;
  const std::vector<Point3> none;
  // The whole contour is the ring. A closing point that repeats the first merely adds a segment of
  // no length.
  curve_points(ct, 0, ct.count() - 1, z, tol, ring);
  if (!helix(file, ring, none, z, s, zp, ps, first_pass, tol)) {
    write_pass_zmap(file, ct, z, zp, ps, first_pass, tol);
  }
}

void cut_steps_zmap(NbStream* file, const Contour& ct, float a, float b, float c,
                    const ZmapPathParams& zp, PassState& ps, int& first_pass, float tol) {
  steps(file, ct, a, b, c, zp, ps, first_pass, tol, false);
}

// Turns round after each depth, so each further pass begins at the end where the last one stopped.
void cut_steps_zmap_alternate(NbStream* file, const Contour& ct, float a, float b, float c,
                              const ZmapPathParams& zp, PassState& ps, int& first_pass,
                              float tol) {
  steps(file, ct, a, b, c, zp, ps, first_pass, tol, true);
}

int zmap_above(const Contour& ct, float radius, float height, float distance) {
  // Contours cut in steps are reported as having material without a look at the grid.
  if (ct.status() == -1 || ct.status() == -2) return 1;
  // Material counts once it stands more than a fifth of the distance above the height: at height
  // 10 and distance 5 it must exceed 11. Only the first point of each curve is tested.
  const float over = height + distance / 5.0f;
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    if (cv.count() == 0) continue;
    const float h = zb_zmax(cv.item(0).x(), cv.item(0).y(), radius);
    if (h > over) return 1;
  }
  return 0;
}

void cut_sublevel_zmap(NbStream* file, Level& lv, int last, const int* order,
                       const ZmapPathParams& zp, PassState& ps, float s, float inner_step,
                       float lead_length, int lead_switch) {
  const float z = lv.z();
  int first_pass = 1;
  for (int i = 0; order != nullptr && i <= last; ++i) {
    const int index = order[i];
    const Contour* found = lv.at(index);
    if (found == nullptr) continue;
    // lv.at has just selected the contour; its index is read now to leave the contour out of the
    // distance search below.
    const int self = lv.current_index();
    const Contour& c = *found;
    float fx, fy;
    if (!first_point(c, fx, fy)) continue;
    // A skipped contour leaves first_pass set, so the next one that is cut still opens the
    // sub-level.
    if (zmap_above(c, zp.radius, z, s) == 0) continue;

    ZmapPathParams local = zp;
    float nearest = 9999.0f;
    for (int k = 0; k < lv.count(); ++k) {
      if (k != self) nearest = std::min(nearest, contour_distance(lv.item(k), fx, fy));
    }
    // Keeps the turns within half the distance to the nearest other contour: 3 away limits a
    // transition of 2 to 1.5. The copy confines the limit to this contour.
    if (nearest / 2.0f < local.transition) local.transition = nearest / 2.0f;
    const float tol = pass_tolerance(c.toler_());

    // The order of the tests matters: the stepped statuses come before the open test, so those
    // contours get no box leads, and the helix and ramp cases are left with closed contours.
    if (c.status() == -2) {
      cut_steps_zmap_alternate(file, c, z, s, inner_step, local, ps, first_pass, tol);
    } else if (c.status() == -1) {
      cut_steps_zmap(file, c, z, s, inner_step, local, ps, first_pass, tol);
    } else if (is_open(c)) {
      // The leads are added to a copy, so the level's own contour keeps its ends.
      Contour led = c;
      add_box_leads(led, lead_length, lead_switch);
      write_pass_zmap(file, led, z, local, ps, first_pass, tol);
    } else if (lv.geometry_type() == 3) {
      write_helix_zmap2(file, c, z, s, local, ps, first_pass, tol);
    } else if (c.type() == 2) {
      write_helix_zmap(file, c, z, s, local, ps, first_pass, tol);
    } else {
      write_ramp_zmap_forward(file, c, z, z + s, local, ps, first_pass, tol);
    }
  }
  // The next sub-level measures its first link from here.
  ps.start_x = ps.last_x;
  ps.start_y = ps.last_y;
}

int box_side_direction(float x, float y, float& dx, float& dy) {
  Side sides[4];
  box_sides(sides);
  for (const Side& s : sides) {
    // The first side within 0.5 wins. When none is that near, dx and dy keep the caller's values.
    if (side_distance(s, x, y) <= kBoxBand) {
      dx = s.dx;
      dy = s.dy;
      return 1;
    }
  }
  return 0;
}

void nearest_box_side(float x, float y, float& dx, float& dy) {
  Side sides[4];
  box_sides(sides);
  float best = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float d = side_distance(sides[i], x, y);
    // The strict comparison keeps the earlier side when two are equally near.
    if (i == 0 || d < best) {
      best = d;
      dx = sides[i].dx;
      dy = sides[i].dy;
    }
  }
}

int add_box_lead(Contour& ct, float length) {
  float x0, y0;
  if (!first_point(ct, x0, y0)) return 0;
  float dx = 0.0f, dy = 0.0f;
  nearest_box_side(x0, y0, dx, dy);
  float qx = x0 + length * dx, qy = y0 + length * dy;
  float h = OB_NOTHING, extra = 0.0f;
  int status = 0;
  outbzpt(&qx, &qy, &extra, &h, &status);
  // The lead is added only when the part has no height at its outer end; otherwise the contour
  // stays as it was.
  if (status == 1 || !(h < kNothingBelow)) return 0;
  ct.prepend(straight(qx, qy, x0, y0));
  return 1;
}

int add_box_leads(Contour& ct, float length, int sw) {
  float x0, y0, x1, y1;
  // Both ends are read before anything is added, so the lead at the start cannot affect the one at
  // the end.
  if (!first_point(ct, x0, y0) || !last_point(ct, x1, y1)) return 0;
  int added = 0;
  float dx = 0.0f, dy = 0.0f;
  if (box_side_direction(x0, y0, dx, dy) == 1) {
    // With the left side at x 0, a start at (0.3, 20) and length 10, the lead comes in from (-9.7,
    // 20).
    ct.prepend(straight(x0 + length * dx, y0 + length * dy, x0, y0));
    ++added;
  }
  // With sw equal to 1 only the start can get a lead.
  if (sw != 1 && box_side_direction(x1, y1, dx, dy) == 1) {
    ct.append(straight(x1, y1, x1 + length * dx, y1 + length * dy));
    ++added;
  }
  return added;
}

int find_free_entry(const Contour& ct, float& x, float& y, float height, float length, int sw) {
  // The radius of 0 is a filler, as part_probe takes no notice of it.
  return free_entry(part_probe, ct, x, y, height, length, sw, 0.0f);
}

int find_free_entry_zmap(const Contour& ct, float& x, float& y, float height, float length,
                         int sw, float radius) {
  return free_entry(zmap_probe, ct, x, y, height, length, sw, radius);
}

void install_zmap_sublevel_hooks() {
  ZmapSublevelHooks h;
  // Only this hook is filled; level_depth stays an empty function. The step-down is read from the
  // settings at each call, not fixed when the hook is installed.
  h.sublevel_needed = [](const Contour& first, float z, const CutParams& cp) {
    return zmap_above(first, cp.radius, z, engine_settings().step_down) == 1;
  };
  set_zmap_sublevel_hooks(std::move(h));
}

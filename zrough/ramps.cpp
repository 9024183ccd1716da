// Ramp-entry passes.

#include "zrough/ramps.h"

#include <cmath>
#include <vector>

#include "partdata/outbase.h"
#include "zrough/links.h"
#include "zrough/passes.h"

namespace {

// Leads the tool down into a contour along the contour itself, as a ramp or as a helix, before the
// cut at the pass height. The three ramp writers share walk_ramp, which climbs backwards from the
// foot and leaves its points in a static store; ramp_pass then writes the link, the store in
// reverse order and the cut. The helix builds its own point ring and writes it downwards directly.
// Both use the same static point buffer for flattened curves, so calls must not overlap, and the
// store holds just the latest walk.
constexpr float kReached = 0.001f;   // a ramp this close to T has reached it
constexpr float kStartNear = 0.05f;  // a curve starting this close to the start
constexpr float kMinLapGain = 0.001f;
constexpr float kPass3Climb = 20000.0f;

// Chooses the walk: forward skips connections and stops at T, backward starts at the last curve
// and also visits each curve's first point, checked skips nothing and climbs on past T until the
// part query finds the point clear.
enum class Kind { forward, backward, checked };

std::vector<Point3>& ramp_store() {
  static std::vector<Point3> store;
  return store;
}

std::vector<Point3>& walk_points() {
  static std::vector<Point3> pts;
  return pts;
}

bool usable(float s, float slope) {
  return s != 0.0f && std::isfinite(s) && slope > 0.0f && std::isfinite(slope);
}

// The start curve of the forward walks (write_ramp_pass, write_ramp_pass3).
int start_curve(const Contour& ct, bool search) {
  // With n = 6 and curve 3 starting at the contour's first point, the result is 2. The search runs
  // from the back, so the latest match counts; at the last step curve 0 matches itself, which
  // gives -1 and falls back to n - 2.
  const int n = ct.count();
  int s = n - 2;
  if (s < 0 || !search || ct.tolerance() == CHAIN_END_MARK) return s;
  const Curve& c0 = ct.item(0);
  if (c0.count() == 0) return s;
  const float px = c0.item(0).x(), py = c0.item(0).y();
  int found = -1;
  for (int k = n - 2; k >= 0; --k) {
    const Curve& cv = ct.item(k);
    if (cv.count() == 0) continue;
    if (std::fabs(cv.item(0).x() - px) < kStartNear &&
        std::fabs(cv.item(0).y() - py) < kStartNear) {
      found = k;
      break;
    }
  }
  if (found != n - 2 && found >= 0) s = found - 1;
  if (s <= 0) s = n - 2;
  return s;
}

// Walks the ramp back from its foot, filling the store from the foot up.
// True when it reached its top (given back in `top`).
bool walk_ramp(Kind kind, const Contour& ct, float z, float s, float slope, float tol, float a,
               float& top) {
  std::vector<Point3>& store = ramp_store();
  std::vector<Point3>& pts = walk_points();
  // Emptied before the early returns, so a refused walk leaves no points of an earlier one behind.
  store.clear();
  const int n = ct.count();
  if (n == 0 || !usable(s, slope)) return false;
  if (kind != Kind::backward && n < 2) return false;  // no start curve

  const float t = z + s;
  float d = z;
  int sc = kind == Kind::backward ? n - 1 : start_curve(ct, true);
  const int s0 = sc;
  bool first = true;
  bool clear = false;  // checked walk: a clear point at or above T was found
  float px = 0.0f, py = 0.0f;
  float lap_start = d;
  bool wrapped = false;

  // The negated comparison counts a NaN height as reached, so bad input ends the loop instead of
  // keeping it running.
  auto reached = [&]() { return kind == Kind::checked ? clear : !(std::fabs(d - t) > kReached); };

  while (sc >= 0 && !reached()) {
    int idx = sc;
    // With connections at 7 and 4, arriving at 7 continues at curve 2. If there is no earlier
    // connection, j ends at -1 and idx at -3: no curve is visited and the lap ends below.
    if (kind == Kind::forward && ct.item(idx).status() == 3) {
      int j = idx - 1;
      while (j >= 0 && ct.item(j).status() != 3) --j;
      idx = j - 2;
      sc = idx;
    }
    if (idx >= 0) {
      flatten_curve(ct.item(idx), z, tol, pts);
      // The forward and checked walks leave out point 0, where the curve before is expected to
      // end. The backward walk takes it too; a repeated point adds no distance and therefore no
      // height.
      const int lowest = kind == Kind::backward ? 0 : 1;
      for (int i = static_cast<int>(pts.size()) - 1; i >= lowest; --i) {
        if (kind == Kind::checked ? clear : !(t > d)) break;
        float qx = pts[static_cast<size_t>(i)].x, qy = pts[static_cast<size_t>(i)].y;
        // The foot itself is stored at z, since there is no previous point to measure a climb
        // from.
        if (first) {
          first = false;
        } else {
          const float dist = std::sqrt((qx - px) * (qx - px) + (qy - py) * (qy - py));
          const float rise = dist * slope;
          // Here t > d still holds, so d + rise >= t implies a rise above 0 and the division is
          // defined. With d = 4, t = 5 and rise = 2, f is 0.5 and the ramp top lies halfway along
          // the step.
          if (kind != Kind::checked && d + rise >= t) {
            const float f = (t - d) / rise;
            qx = px + f * (qx - px);
            qy = py + f * (qy - py);
            d = t;
          } else {
            d = d + rise;
          }
        }
        // The previous point is kept before the part query below, which receives the addresses of
        // qx and qy, so the next distance starts from the stored point.
        px = qx;
        py = qy;
        store.emplace_back(qx, qy, d);
        if (kind == Kind::checked && d >= t) {
          // Status 1 puts h above d again, so a query without a height counts as not clear and the
          // climb goes on.
          float h = d + 1.0f;
          int status = 0;
          float extra = a;
          outbzpt(&qx, &qy, &extra, &h, &status);
          if (status == 1) h = d + 1.0f;
          if (d >= h) clear = true;
        }
      }
    }
    sc = sc - 1;
    if (sc < 0 && !reached() && (kind == Kind::checked || t > d)) {
      // Around the contour once more; a lap that gains nothing never ends.
      if (wrapped && d - lap_start < kMinLapGain) return false;
      // Tested at the end of a lap, so the climb can exceed the limit within one.
      if (kind == Kind::checked && d - t > kPass3Climb) return false;
      wrapped = true;
      lap_start = d;
      // The start curve is at most n - 2, so s0 + 1 is still a valid index.
      sc = kind == Kind::backward ? n - 1 : s0 + 1;
    }
  }
  // A step-down of less than 0.001 counts as reached before the first point, and the empty store
  // then means no ramp.
  if (store.empty() || !reached()) return false;
  top = d;
  return true;
}

void ramp_pass(Kind kind, NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
               PassState& ps, int& first_pass, float slope, float tol) {
  const float lx0 = ps.last_x, ly0 = ps.last_y, lz0 = ps.last_z;
  float top = z;
  if (!walk_ramp(kind, ct, z, s, slope, tol, p.a, top)) {
    // The last argument is true because no link has been written yet; after a ramp it is false, as
    // the tool already stands at the foot.
    write_contour_cut(file, ct, z, p, ps, first_pass, tol, true);
    return;
  }
  const std::vector<Point3>& store = ramp_store();
  write_link(file, lx0, ly0, lz0, store.back().x, store.back().y, top, p, ps.start_x, ps.start_y,
             first_pass, ps.first_move);
  // The store runs from the foot up, so reading it backwards gives the descent. Its last record is
  // the foot at z, which becomes the last position from which the cut continues.
  for (size_t i = store.size(); i-- > 0;) {
    write_record_line(file, store[i].x, store[i].y, store[i].z, MOVE_APPROACH);
    ps.last_x = store[i].x;
    ps.last_y = store[i].y;
    ps.last_z = store[i].z;
  }
  write_contour_cut(file, ct, z, p, ps, first_pass, tol, false);
}

}  // namespace

void write_ramp_pass(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                     PassState& ps, int& first_pass, float slope, float tol) {
  ramp_pass(Kind::forward, file, ct, z, s, p, ps, first_pass, slope, tol);
}

void write_ramp_pass2(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                      PassState& ps, int& first_pass, float slope, float tol) {
  ramp_pass(Kind::backward, file, ct, z, s, p, ps, first_pass, slope, tol);
}

bool plan_ramp_pass2(const Contour& ct, float z, float s, float slope, float tol,
                     std::vector<Point3>& store, float& top) {
  top = z;
  // The backward walk makes no part query, so the radius argument is unused and 0 will do. The
  // points are copied out afterwards, so a later walk cannot change them.
  const bool ok = walk_ramp(Kind::backward, ct, z, s, slope, tol, 0.0f, top);
  store = ramp_store();
  return ok;
}

void write_ramp_pass3(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                      PassState& ps, int& first_pass, float slope, float tol) {
  ramp_pass(Kind::checked, file, ct, z, s, p, ps, first_pass, slope, tol);
}

void write_helix_pass(NbStream* file, const Contour& ct, float z, float s, const LinkParams& p,
                      PassState& ps, int& first_pass, float slope, float tol, float lap_limit) {
  static std::vector<Point3> ring;
  std::vector<Point3>& pts = walk_points();
  ring.clear();
  for (int k = 1; k < ct.count(); ++k) {
    flatten_curve(ct.item(k), z, tol, pts);
    // From the second contributing curve on, the first point is dropped, because it repeats the
    // end of the curve before.
    for (size_t i = ring.empty() ? 0 : 1; i < pts.size(); ++i) ring.push_back(pts[i]);
  }
  const size_t m = ring.size();
  double lap = 0.0;
  for (size_t i = 0; i < m; ++i) {
    const Point3& a = ring[i];
    const Point3& b = ring[(i + 1) % m];
    lap += std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
  }
  double descent = lap * slope;
  // One lap of 100 at slope 0.05 descends 5; with a lap_limit of 2 it descends 2.
  if (lap_limit > 0.0f && lap_limit < descent) descent = lap_limit;
  // The sign of s is tested separately because usable() accepts negative values.
  if (!(s > 0.0f) || !std::isfinite(s) || !usable(s, slope) || m < 2 || !(descent >= kMinLapGain)) {
    write_contour_cut(file, ct, z, p, ps, first_pass, tol, true);
    return;
  }

  float h = z + s;
  write_link(file, ps.last_x, ps.last_y, ps.last_z, ring[0].x, ring[0].y, h, p, ps.start_x,
             ps.start_y, first_pass, ps.first_move);
  write_record_line(file, ring[0].x, ring[0].y, h, MOVE_CUT);
  size_t pos = 0;  // ring position of the tool
  Point3 before = ring[0];
  auto step_to = [&](size_t next, float height) {
    before = ring[pos];
    pos = next;
    write_record_line(file, ring[pos].x, ring[pos].y, height, MOVE_CUT);
  };
  while (h > z) {
    const float lap_top = h;
    // From h = 10 to z = 0 with a lap_limit of 4, the floors of successive laps are 6, 2 and 0. A
    // lap that meets its floor early runs level to its end.
    const float floor = (lap_limit > 0.0f && h - lap_limit > z) ? h - lap_limit : z;
    for (size_t j = 0; j < m && h > z; ++j) {
      const size_t next = (pos + 1) % m;
      const float dist = std::sqrt((ring[next].x - ring[pos].x) * (ring[next].x - ring[pos].x) +
                                   (ring[next].y - ring[pos].y) * (ring[next].y - ring[pos].y));
      h = h - dist * slope;
      if (h < floor) h = floor;
      step_to(next, h);
    }
    // Steps too small to change a single-precision height: on to the floor.
    if (!(h < lap_top)) h = floor;
  }
  // The ring once more at z, then on to its end.
  for (size_t j = 0; j < m; ++j) step_to((pos + 1) % m, z);
  while (pos != m - 1) step_to(pos + 1, z);

  end_pass_at(ps, ring[pos].x - before.x, ring[pos].y - before.y, ring[pos].x, ring[pos].y, z);
  first_pass = 0;
}

int small_contour(const Contour& ct, float size) {
  float xmin = 9999.0f, ymin = 9999.0f, xmax = -9999.0f, ymax = -9999.0f;
  for (int k = 0; k < ct.count(); ++k) {
    const Curve& cv = ct.item(k);
    if (cv.count() == 0) continue;
    float x1, y1, x2, y2;
    cv.ends(x1, y1, x2, y2);
    // Only end points are measured, so a closed or bulging curve may count as short. The box below
    // catches chains: three aligned chords of 4 pass a size of 5 singly, but their box grows to
    // 12.
    if (std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) > size) return 0;
    xmin = std::fmin(xmin, std::fmin(x1, x2));
    xmax = std::fmax(xmax, std::fmax(x1, x2));
    ymin = std::fmin(ymin, std::fmin(y1, y2));
    ymax = std::fmax(ymax, std::fmax(y1, y2));
    if (xmax - xmin > size || ymax - ymin > size) return 0;
  }
  return 1;
}

float entry_slope(float angle_degrees) {
  // 45 degrees gives about 0.9992. 90 degrees stays just below the pole and gives a large positive
  // slope; 91 gives a negative one, which usable() refuses.
  return static_cast<float>(std::tan(static_cast<double>(angle_degrees) * 3.14 / 180.0));
}

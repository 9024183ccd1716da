// Contour passes.

#include "zrough/passes.h"

#include <cmath>

#include "zrough/links.h"
#include "zrough/nurbslib.h"

namespace {

constexpr float kMinTolerance = 0.01f;

// Control points of one curve at the pass height; reused from call to call.
std::vector<Point3>& control_buffer() {
  static std::vector<Point3> buf;
  return buf;
}

// Kept apart from control_buffer because flatten_curve reads its control points there while the
// polyline is written here.
std::vector<Point3>& flat_buffer() {
  static std::vector<Point3> buf;
  return buf;
}

}  // namespace

// Written as tol >= so that a NaN, which fails the comparison, also gives 0.01.
float pass_tolerance(float tol) { return tol >= kMinTolerance ? tol : kMinTolerance; }

void flatten_curve(const Curve& cv, float z, float tol, std::vector<Point3>& out) {
  const int n = cv.count();
  out.clear();
  if (n == 0) return;
  if (n == 1) {
    out.emplace_back(cv.item(0).x(), cv.item(0).y(), z);
    return;
  }
  std::vector<Point3>& cp = control_buffer();
  cp.clear();
  for (int i = 0; i < n; ++i) cp.emplace_back(cv.item(i).x(), cv.item(i).y(), z);
  // The first argument is the degree, one less than the number of control points: four points make
  // a cubic, 3.
  bez_polyline(n - 1, cp.data(), out, pass_tolerance(tol));
  for (Point3& q : out) q.z = z;
}

void write_contour_cut(NbStream* file, const Contour& ct, float z, const LinkParams& p,
                       PassState& ps, int& first_pass, float tol, bool link) {
  const int n = ct.count();
  std::vector<Point3>& pts = flat_buffer();
  bool any = false;
  Point3 last;
  Point3 before;
  bool have_before = false;
  for (int k = 0; k < n; ++k) {
    const Curve& cv = ct.item(k);
    if (cv.count() == 0) continue;
    if (link && !any) {
      write_link(file, ps.last_x, ps.last_y, ps.last_z, cv.item(0).x(), cv.item(0).y(), z, p,
                 ps.start_x, ps.start_y, first_pass, ps.first_move);
    }
    flatten_curve(cv, z, tol, pts);
    if (any && pts.size() == 1) continue;  // a lone point adds no segment
    // Every point but the curve's last: that one is the next curve's first.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      write_record_line(file, pts[i].x, pts[i].y, z, MOVE_CUT);
      before = pts[i];
      have_before = true;
    }
    last = pts.back();
    any = true;
  }
  // With empty curves only, no link was written either, and the pass state and first_pass stay as
  // they were.
  if (!any) return;
  write_record_line(file, last.x, last.y, z, MOVE_CUT);
  // before is the point written just ahead of last, so the difference is the final segment; a
  // contour of one point gives (0, 0).
  const float dx = have_before ? last.x - before.x : 0.0f;
  const float dy = have_before ? last.y - before.y : 0.0f;
  end_pass_at(ps, dx, dy, last.x, last.y, z);
  first_pass = 0;
}

void write_pass(NbStream* file, const Contour& ct, float z, const LinkParams& p, PassState& ps,
                int& first_pass, float tol) {
  write_contour_cut(file, ct, z, p, ps, first_pass, tol, true);
}

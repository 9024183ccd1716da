// Set-aside contour preparation.

#include "zrough/setaside.h"

#include <cmath>
#include <vector>

#include "partdata/outbase.h"
#include "zrough/nurbslib.h"
#include "zrough/settings.h"

namespace {

constexpr float kBlocked = 0.2f;  // lead-in start this high above z: blocked
constexpr float kLeadTolerance = 0.01f;
constexpr float kJoin = 0.001f;

// The lead-in of scale rp (r') on the left (left = true) or right of the
// contour's first direction.
int lead_in(Contour& ct, float rp, float z, bool left) {
  if (ct.count() == 0 || ct.item(0).count() < 2) return 1;
  const Curve& first = ct.item(0);
  const float x0 = first.item(0).x(), y0 = first.item(0).y();
  float ux = first.item(1).x() - x0, uy = first.item(1).y() - y0;
  const float len = std::sqrt(ux * ux + uy * uy);
  if (!(len > 0.0f)) return 1;
  ux /= len;
  uy /= len;
  const float rx = uy, ry = -ux;                         // right-hand normal
  const float lx = -uy, ly = ux;                         // left-hand normal
  const float nx = left ? lx : rx, ny = left ? ly : ry;  // side of the start
  const float tx = left ? rx : lx, ty = left ? ry : ly;  // back towards the line
  float qx = x0 - 2.0f * rp * ux + 2.0f * rp * nx;
  float qy = y0 - 2.0f * rp * uy + 2.0f * rp * ny;

  float h = 0.0f;
  float extra = 0.0f;
  int status = 0;
  outbzpt(&qx, &qy, &extra, &h, &status);
  if (status == 1) h = 0.0f;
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
  if (n < 2) {
    last = 0;
    return;
  }
  Level copy = lv;
  const float z = copy.z();
  const int type = copy.geometry_type();
  float dx, dy;
  copy.drill_point(dx, dy);
  lv.clear();
  lv.set_z(z);
  lv.set_geometry_type(type);
  lv.set_drill_point(dx, dy);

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

#include "numeric/droite.h"

#include <cmath>

#include "numeric/trterror.h"

namespace {

const char sccs_id[] = "@(#)droite\t1.1 12/26/26 TALVOR";

constexpr float kEps = 1e-6f;

struct V2 {
  float x, y;
};

// The parameters of the meeting point of A + t1 d1 and C - t2 d2: t1 on AB,
// t2 on CD (d1 = B - A, d2 = C - D); false when the determinant is below
// kEps in magnitude.
bool meet(V2 a, V2 c, V2 d1, V2 d2, float* t1, float* t2) {
  const V2 e{c.x - a.x, c.y - a.y};
  const float det = d2.y * d1.x - d2.x * d1.y;
  if (std::fabs(det) < kEps) return false;
  *t1 = (e.x * d2.y - e.y * d2.x) / det;
  *t2 = (e.y * d1.x - e.x * d1.y) / det;
  return true;
}

// End p moved 0.01 along the unit normal of direction v.
V2 shifted(V2 p, V2 v) {
  float nx, ny;
  droite_normal(v.x, v.y, &nx, &ny);
  return V2{p.x + 0.01f * nx, p.y + 0.01f * ny};
}

}  // namespace

void droite_normal(float dx, float dy, float* nx, float* ny) {
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len == 0.0f) {
    *nx = 0.0f;
    *ny = 0.0f;
    return;
  }
  *nx = dy / len;
  *ny = -dx / len;
}

void droite_ptpar(const float* p1, const float* p2, float* r, float t) {
  const float x = p1[0] + t * (p2[0] - p1[0]);
  const float y = p1[1] + t * (p2[1] - p1[1]);
  const float z = p1[2] + t * (p2[2] - p1[2]);
  r[0] = x;
  r[1] = y;
  r[2] = z;
}

void normal(const float* dx, const float* dy, float* nx, float* ny) {
  set_tvrsccs(sccs_id);
  droite_normal(*dx, *dy, nx, ny);
}

void ptpar(const float* p1, const float* p2, float* r, const float* t) { droite_ptpar(p1, p2, r, *t); }

void intseg(const float* x1, const float* y1, const float* x2, const float* y2, const float* x3,
            const float* y3, const float* x4, const float* y4, int* flag, float* t1) {
  const V2 a{*x1, *y1}, b{*x2, *y2}, c{*x3, *y3}, d{*x4, *y4};
  const V2 d1{b.x - a.x, b.y - a.y};
  const V2 d2{c.x - d.x, c.y - d.y};  // from D to C
  float s1, s2;
  if (!meet(a, c, d1, d2, &s1, &s2)) {
    *flag = 0;
    return;
  }
  *t1 = s1;
  if (s1 < -kEps || s1 > 1.0f + kEps || s2 < -kEps || s2 > 1.0f + kEps) {
    *flag = 0;
    return;
  }
  *flag = 1;
  // A touch at an end: the end moves, the directions stay, and the meeting
  // is found again from the moved end (t2 from C, 1 - t2 from D, and so on).
  float r1 = 0.0f, r2 = 0.0f;
  if (std::fabs(s2) < kEps) {
    meet(a, shifted(c, d1), d1, d2, &r1, &r2);
    if (r2 < 0.0f) *flag = 0;
  } else if (std::fabs(1.0f - s2) < kEps) {
    // The parameter from D: C moves with D, so that CD keeps its direction.
    const V2 dn = shifted(d, d1);
    const V2 cn{dn.x + d2.x, dn.y + d2.y};
    meet(a, cn, d1, d2, &r1, &r2);
    if (r2 > 1.0f) *flag = 0;
  } else if (std::fabs(s1) < kEps) {
    meet(shifted(a, d2), c, d1, d2, &r1, &r2);
    if (r1 < 0.0f) *flag = 0;
  } else if (std::fabs(1.0f - s1) < kEps) {
    // B moves: A moves with it, so that AB keeps its direction.
    const V2 bn = shifted(b, d2);
    const V2 an{bn.x - d1.x, bn.y - d1.y};
    meet(an, c, d1, d2, &r1, &r2);
    if (r1 > 1.0f) *flag = 0;
  }
}

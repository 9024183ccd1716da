/*
 * Computes squared point-to-segment distances in the plane and in space, and builds the polyline
 * searches on them. foot3 and foot2 project the point onto the line through the segment; seg3,
 * seg2, pied2 and segc then decide what counts when the foot falls outside it. The public routines
 * wrap these helpers or loop over them, comparing squared distances so that no root is needed. The
 * turning angle stands apart and sums signed angles between successive directions.
 */
#include "numeric/distance.h"

#include <cmath>

#include "numeric/droite.h"
#include "numeric/point.h"
#include "numeric/trterror.h"
#include "recio/transfer.h"
#include "recio/unit.h"

namespace {

const char sccs_id[] = "@(#)distance\t1.1 12/26/26 TALVOR";

// Compared with squared lengths, so a segment shorter than about 0.001 is treated as a point.
constexpr float kDegenerate = 1e-6f;
// Also a squared distance: in the searches that start from it, a candidate about 316.2 units away
// or farther never wins.
constexpr float kFar = 99999.0f;

float sq(float v) { return v * v; }

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float dot2(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1]; }

float d2_3(const float* a, const float* b) { return sq(a[0] - b[0]) + sq(a[1] - b[1]) + sq(a[2] - b[2]); }
float d2_2(const float* a, const float* b) { return sq(a[0] - b[0]) + sq(a[1] - b[1]); }

// The foot of Q on the line P1 P2 in 3-D: D, its squared length and the
// parameter t = -((D . P1) + c) / L2 with c = -(D . Q). t is left 0 when
// the segment is degenerate (the caller tests L2 first).
struct Foot {
  // Plane callers fill two components; the third stays 0 from the value initialisation.
  float d[3];
  float l2;
  float t;
};

// With P1 = (0,0,0), P2 = (4,0,0) and Q = (1,3,0), l2 is 16 and c is -4, so t = 0.25 and the foot
// is (1,0,0).
Foot foot3(const float* p1, const float* p2, const float* q) {
  Foot f{};
  f.d[0] = p2[0] - p1[0];
  f.d[1] = p2[1] - p1[1];
  f.d[2] = p2[2] - p1[2];
  f.l2 = dot3(f.d, f.d);
  if (f.l2 >= kDegenerate) {
    const float c = -dot3(f.d, q);
    f.t = -(dot3(f.d, p1) + c) / f.l2;
  }
  return f;
}

Foot foot2(const float* p1, const float* p2, const float* q, float limit, bool inclusive) {
  Foot f{};
  f.d[0] = p2[0] - p1[0];
  f.d[1] = p2[1] - p1[1];
  f.l2 = dot2(f.d, f.d);
  // The flag settles the case where l2 equals the limit. It must agree with the caller's own test
  // (< with false, <= with true), or the caller would take the untouched t = 0 for a computed
  // foot.
  const bool ok = inclusive ? f.l2 > limit : f.l2 >= limit;
  if (ok) {
    const float c = -dot2(f.d, q);
    f.t = -(dot2(f.d, p1) + c) / f.l2;
  }
  return f;
}

// Squared distance from Q to P1 + t D.
float to_point3(const float* p1, const Foot& f, float t, const float* q) {
  const float x[3] = {p1[0] + t * f.d[0], p1[1] + t * f.d[1], p1[2] + t * f.d[2]};
  return d2_3(q, x);
}
float to_point2(const float* p1, const Foot& f, float t, const float* q) {
  const float x[2] = {p1[0] + t * f.d[0], p1[1] + t * f.d[1]};
  return d2_2(q, x);
}

float seg3(const float* p1, const float* p2, const float* q) {
  const Foot f = foot3(p1, p2, q);
  // Tested before t, because a degenerate foot has t = 0 and would otherwise be measured from P1
  // instead of P2.
  if (f.l2 < kDegenerate) return d2_3(q, p2);
  if (f.t < 0.0f) return d2_3(q, p1);
  if (f.t > 1.0f) return d2_3(q, p2);
  return to_point3(p1, f, f.t, q);
}

void seg2(const float* p1, const float* p2, const float* q, float* d, float* t) {
  const Foot f = foot2(p1, p2, q, kDegenerate, false);
  if (f.l2 < kDegenerate) {
    *d = d2_2(q, p2);
    *t = 0.0f;
    return;
  }
  // The distance uses the nearer end, but t is handed back raw, so a caller can tell from t < 0 or
  // t > 1 that the foot lies outside.
  if (f.t < 0.0f) {
    *d = d2_2(q, p1);
  } else if (f.t > 1.0f) {
    *d = d2_2(q, p2);
  } else {
    *d = to_point2(p1, f, f.t, q);
  }
  *t = f.t;
}

// dpied2 without touching t when there is no foot; false then.
bool pied2(const float* p1, const float* p2, const float* q, float* d, float* t) {
  const Foot f = foot2(p1, p2, q, kDegenerate, true);
  if (f.l2 <= kDegenerate) {
    *d = kFar;
    return false;
  }
  *t = f.t;
  *d = (f.t >= 0.0f && f.t <= 1.0f) ? to_point2(p1, f, f.t, q) : kFar;
  // True also covers a foot outside the segment. The distance is then kFar, which the strict
  // comparison in prpied rejects because its minimum starts at that same value.
  return true;
}

// Past P2 the parameter is set to exactly 1.0f, which lets prsgc test it by equality.
void segc(const float* p1, const float* p2, const float* q, float* d, float* t) {
  const Foot f = foot2(p1, p2, q, kDegenerate, false);
  if (f.l2 < kDegenerate) {
    *d = d2_2(q, p2);
    *t = 0.0f;
  } else if (f.t < 0.0f) {
    *d = d2_2(q, p1);
    *t = 0.0f;
  } else if (f.t > 1.0f) {
    *d = d2_2(q, p2);
    *t = 1.0f;
  } else {
    *d = to_point2(p1, f, f.t, q);
    *t = f.t;
  }
}

// Checks both ends of a walk over points first..last (when there is one).
void check_range(std::span<const float> a, int first, int last, const char* routine) {
  // An empty range is not checked; the search loops then do not run and report index 0.
  if (first > last) return;
  pt_check(a, first, routine);
  pt_check(a, last, routine);
}

// Point i starts at float 3 * (i - 1), so point 3 is at offset 6. There is no bounds check here,
// so callers run the range check first.
const float* at(std::span<const float> a, int i) { return a.data() + 3 * (static_cast<size_t>(i) - 1); }

// Signed angle from u to v, positive counterclockwise: u = (1,0) and v = (0,1) give dot 0, cross 1
// and a quarter turn.
float turn(const float* u, const float* v) {
  const float dot = u[0] * v[0] + u[1] * v[1];
  const float cross = u[0] * v[1] - v[0] * u[1];
  // A cross product near zero counts as no turn. That includes an exact reversal, for which atan2
  // would give half a turn.
  return std::fabs(cross) >= 1e-6f ? std::atan2(cross, dot) : 0.0f;
}

}  // namespace

void prodsc(const float* a, const float* b, float* r) {
  set_tvrsccs(sccs_id);
  *r = dot3(a, b);
}

void prodvc(const float* a, const float* b, float* r) {
  // All three components are computed before r is written, so r may be the same array as a or b.
  const float x = a[1] * b[2] - b[1] * a[2];
  const float y = b[0] * a[2] - a[0] * b[2];
  const float z = a[0] * b[1] - b[0] * a[1];
  r[0] = x;
  r[1] = y;
  r[2] = z;
}

void dist3(const float* a, const float* b, float* d) { *d = std::sqrt(d2_3(a, b)); }
void distp2(const float* a, const float* b, float* d) { *d = std::sqrt(d2_2(a, b)); }
void dist2(const float* a, const float* b, float* d) { *d = d2_3(a, b); }
void dist2p(const float* a, const float* b, float* d) { *d = d2_2(a, b); }

void dist2c(const float* p, const float* x, const float* y, const float* /*z*/, float* d) {
  *d = sq(p[0] - *x) + sq(p[1] - *y);
}

void norm2(const float* v, float* d) { *d = dot3(v, v); }

void vecdif(float* r, const float* a, const float* b) {
  const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
  r[0] = x;
  r[1] = y;
  r[2] = z;
}

void dpseg3(const float* p1, const float* p2, const float* q, float* d) { *d = seg3(p1, p2, q); }

void dplin3(const float* p1, const float* p2, const float* q, float* d, float* t) {
  const Foot f = foot3(p1, p2, q);
  if (f.l2 < kDegenerate) {
    *d = d2_3(q, p2);
    *t = 0.0f;
    return;
  }
  *d = to_point3(p1, f, f.t, q);
  *t = f.t;
}

void dplin2(const float* p1, const float* p2, const float* q, float* d, float* t) {
  const Foot f = foot2(p1, p2, q, kDegenerate, false);
  if (f.l2 < kDegenerate) {
    *d = d2_2(q, p2);
    *t = 0.0f;
    return;
  }
  *d = to_point2(p1, f, f.t, q);
  *t = f.t;
}

void dpseg2(const float* p1, const float* p2, const float* q, float* d, float* t) { seg2(p1, p2, q, d, t); }

void dpied2(const float* p1, const float* p2, const float* q, float* d, float* t) { pied2(p1, p2, q, d, t); }

void dpsegc(const float* p1, const float* p2, const float* q, float* d, float* t) { segc(p1, p2, q, d, t); }

void prsg3(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i) {
  check_range(a, *first, *last, "prsg3");
  float best = kFar;
  int bi = 0;
  // Stops before the last point because each step reads k and k + 1: points 1..4 give segments 1,
  // 2 and 3, and a single point gives none.
  for (int k = *first; k < *last; ++k) {
    const float d = seg3(at(a, k), at(a, k + 1), q);
    if (d < best) {
      best = d;
      bi = k;
    }
  }
  *dmin = best;
  *i = bi;
}

void prsg2(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i) {
  check_range(a, *first, *last, "prsg2");
  float best = kFar;
  int bi = 0;
  for (int k = *first; k < *last; ++k) {
    float d, t;
    seg2(at(a, k), at(a, k + 1), q, &d, &t);
    if (d < best) {
      best = d;
      bi = k;
    }
  }
  *dmin = best;
  *i = bi;
}

void prpied(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
            int* i, float* foot) {
  check_range(a, *first, *last, "prpied");
  float best = kFar, bt = 0.0f;
  int bi = 0;
  for (int k = *first; k < *last; ++k) {
    float d, t = 0.0f;
    // A degenerate segment is skipped outright and leaves the best values as they were.
    if (!pied2(at(a, k), at(a, k + 1), q, &d, &t)) continue;
    if (d < best) {
      best = d;
      bi = k;
      bt = t;
    }
  }
  *dmin = best;
  *i = bi;
  // The foot is built once, from the winner's saved t. Index 0 can mean "none" because points are
  // numbered from 1.
  if (bi != 0) droite_ptpar(at(a, bi), at(a, bi + 1), foot, bt);
}

void prsgc(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i, float* foot) {
  check_range(a, *first, *last, "prsgc");
  // Starts far above kFar, so segments that the other searches would reject as too distant can
  // still win here.
  float best = 1e37f, bt = 0.0f;
  int bi = 0;
  for (int k = *first; k < *last; ++k) {
    float d, t;
    segc(at(a, k), at(a, k + 1), q, &d, &t);
    if (d < best) {
      best = d;
      bi = k;
      bt = t;
    }
  }
  *dmin = best;
  if (bi == 0) {
    *i = 0;
    return;
  }
  // The foot needs the segment index, while the returned index moves on when the end point is
  // nearest. At a corner shared by segments 2 and 3 the distances tie, segment 2 is kept with t =
  // 1, and the result is 3.
  droite_ptpar(at(a, bi), at(a, bi + 1), foot, bt);
  *i = bt == 1.0f ? bi + 1 : bi;
}

void prpt2(std::span<const float> a, const int* first, const int* last, const float* q, float* dmin,
           int* i) {
  check_range(a, *first, *last, "prpt2");
  float best = kFar;
  int bi = 0;
  // Runs through the last point, since vertices rather than segments are the candidates.
  for (int k = *first; k <= *last; ++k) {
    const float d = d2_2(at(a, k), q);
    if (d < best) {
      best = d;
      bi = k;
    }
  }
  *dmin = best;
  *i = bi;
}

void prpair(std::span<const float> a, const int* first, const int* last, std::span<const float> b,
            const int* firstb, const int* lastb, int* i, int* j) {
  if (*first >= *last) return;  // A has no segment
  check_range(a, *first, *last, "prpair");
  check_range(b, *firstb, *lastb, "prpair");
  float best = kFar;
  // B's points form the outer loop, so equal distances go to the lowest j, then to the lowest i.
  for (int jb = *firstb; jb <= *lastb; ++jb) {
    for (int ia = *first; ia < *last; ++ia) {
      float d, t;
      seg2(at(a, ia), at(a, ia + 1), at(b, jb), &d, &t);
      if (d < best) {
        best = d;
        *i = ia;
        *j = jb;
      }
    }
  }
}

void angtot(std::span<const float> a, const int* first, const int* last, float* angle) {
  const int f = *first, l = *last;
  // Points 1..13 have a span of 12, so the step is 4 and the loop turns at points 5 and 9.
  const int s = (l - f) >= 10 ? 4 : 1;
  check_range(a, f, l, "angtot");
  // The closing turn reads these two points even when the loop does not run, so they are checked
  // separately.
  pt_check(a, l - s, "angtot");
  pt_check(a, f + s, "angtot");
  float sum = 0.0f;
  for (int k = f + s; k <= l - s; k += s) {
    const float* p0 = at(a, k - s);
    const float* p1 = at(a, k);
    const float* p2 = at(a, k + s);
    const float u[2] = {p1[0] - p0[0], p1[1] - p0[1]};
    const float v[2] = {p2[0] - p1[0], p2[1] - p1[1]};
    sum += turn(u, v);
  }
  // Adds the turn at the first point. The last point repeats it, so the incoming direction starts
  // one step before the last. A counterclockwise square stored as points 1..5 gets three turns
  // from the loop and its fourth here, about 360 degrees in all.
  const float* pl = at(a, l - s);
  const float* pf = at(a, f);
  const float* pn = at(a, f + s);
  const float u[2] = {pf[0] - pl[0], pf[1] - pl[1]};
  const float v[2] = {pn[0] - pf[0], pn[1] - pf[1]};
  sum += turn(u, v);
  *angle = sum * 180.0f / 3.1416f;
  recio::write(recio::CONSOLE) << "angle: " << *angle;
}

// Plane geometry of the roughing engine.

#include "zrough/planegeo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "partdata/reperes.h"

namespace {

constexpr float kEps = 0.00001f;

float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// One point shared by the whole module: each transform overwrites what scratch_set left here, so
// the four transforms must not run concurrently.
float g_scratch[3] = {0.0f, 0.0f, 0.0f};

// The shared part of the three projections: t, the position code and the
// distance from the given P.
struct Projection {
  float t;
  int position;
  float distance;
};

// For A = (0, 0), B = (4, 0) and P = (1, 3), t = 4 / 16 = 0.25, the position is 0 and the distance
// is sqrt(10 - 16 * 0.0625) = 3.
Projection project(float x1, float y1, float x2, float y2, float px, float py) {
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float ab = fsqrt(dx * dx + dy * dy);
  const float pa = dist2d(px, py, x1, y1);
  // Must come before the division by ab * ab, which would be zero here.
  if (ab == 0.0f) return {0.0f, -1, pa};
  const float t = ((px - x1) * dx + (py - y1) * dy) / (ab * ab);
  if (t <= 0.0f) return {t, -1, pa};
  if (t >= 1.0f) return {t, 1, dist2d(px, py, x2, y2)};
  // Pythagoras with |PA| as hypotenuse and t |AB| as the leg along the segment. For P almost on
  // the line, rounding can make the difference slightly negative; fabs keeps the root from giving
  // NaN.
  return {t, 0, fsqrt(std::fabs(pa * pa - ab * ab * t * t))};
}

// The frame routines work in place on the scratch point. Since x, y and z are taken by value, a
// caller may pass the same variables as input and output.
void transform(bool to_calc, int frame, float x, float y, float z, float& ox, float& oy,
               float& oz) {
  scratch_set(x, y, z);
  if (to_calc) {
    rep_to_calc(frame, g_scratch);
  } else {
    rep_from_calc(frame, g_scratch);
  }
  scratch_get(ox, oy, oz);
}

// c - d |n| for the line a x + b y + c = 0, through a point of the line
// moved by d along the normal.
float shifted_constant(float a, float b, float c, float d) {
  // Takes the line's point at y = 1, which needs a division by a, hence the threshold. For x = 5
  // (a = 1, b = 0, c = -5) and d = 2, the point (5, 1) moves to (7, 1) and the result is -7.
  if (std::fabs(a) > 0.001f) {
    const float n = fsqrt(a * a + b * b);
    const float y0 = 1.0f;
    const float x0 = (-c - b * y0) / a;
    const float qx = x0 + d * a / n;
    const float qy = y0 + d * b / n;
    return -(a * qx + b * qy);
  }
  if (b == 0.0f) return c;
  // With a this small the line is treated as horizontal, at y = -c / b, and the normal reduces to
  // the sign of b.
  const float y0 = -c / b;
  const float qy = y0 + d * (b > 0.0f ? 1.0f : -1.0f);
  return -(b * qy);
}

}  // namespace

int fle_tol(float a, float b, float tol) { return a - b <= tol ? 1 : 0; }
int fge_tol(float a, float b, float tol) { return a - b >= tol ? 1 : 0; }
int feq(float a, float b) { return std::fabs(a - b) <= kEps ? 1 : 0; }
// Equal values differ by 0, which is below the tolerance, so flt and fle give 1 for them while fgt
// and fge give 0.
int flt(float a, float b) { return a - b < kEps ? 1 : 0; }
int fgt(float a, float b) { return a - b > kEps ? 1 : 0; }
int fle(float a, float b) { return a - b <= kEps ? 1 : 0; }
int fge(float a, float b) { return a - b >= kEps ? 1 : 0; }

float fmax2(float a, float b) { return b >= a ? b : a; }
float fmin2(float a, float b) { return b <= a ? b : a; }

float normalize3(float& x, float& y, float& z) {
  const float len = fsqrt(x * x + y * y + z * z);
  if (len != 0.0f) {
    x /= len;
    y /= len;
    z /= len;
  }
  return len;
}

float dot3(float ax, float ay, float az, float bx, float by, float bz) {
  return ax * bx + ay * by + az * bz;
}

float cross2(float a, float b, float c, float d) { return a * d - b * c; }

int in_rectangle(float x, float y, float xmin, float ymin, float xmax, float ymax) {
  return (xmin < x && x < xmax && ymin < y && y < ymax) ? 1 : 0;
}

float dist2d(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  return fsqrt(dx * dx + dy * dy);
}

float sqlen3(float x, float y, float z) { return x * x + y * y + z * z; }

float dist3d(float x1, float y1, float z1, float x2, float y2, float z2) {
  return fsqrt(sqlen3(x1 - x2, y1 - y2, z1 - z2));
}

float project_on_line(float x1, float y1, float x2, float y2, float& px, float& py,
                      int& position) {
  const Projection p = project(x1, y1, x2, y2, px, py);
  position = p.position;
  // The foot is not clamped, unlike the distance. For A = (0, 0), B = (4, 0) and P = (6, 3), t is
  // 1.5 and the foot (6, 0), yet the distance returned is |PB|, about 3.61.
  px = x1 + p.t * (x2 - x1);
  py = y1 + p.t * (y2 - y1);
  return p.distance;
}

float nearest_on_segment_t(float x1, float y1, float x2, float y2, float& px, float& py,
                           int& position, float& t) {
  const Projection p = project(x1, y1, x2, y2, px, py);
  position = p.position;
  t = p.t;
  // Beyond an end, the end point itself is copied, so it comes back without rounding; P = (6, 3)
  // against (0, 0)-(4, 0) gives (4, 0) while t stays 1.5.
  if (p.position < 0) {
    px = x1;
    py = y1;
  } else if (p.position > 0) {
    px = x2;
    py = y2;
  } else {
    px = x1 + p.t * (x2 - x1);
    py = y1 + p.t * (y2 - y1);
  }
  return p.distance;
}

float nearest_on_segment(float x1, float y1, float x2, float y2, float& px, float& py,
                         int& position) {
  float t = 0.0f;
  return nearest_on_segment_t(x1, y1, x2, y2, px, py, position, t);
}

void line_equation(float x1, float y1, float x2, float y2, float& a, float& b, float& c) {
  const float len = dist2d(x1, y1, x2, y2);
  if (feq(len, 0.0f)) fatal_error("Pb!!! : Equation de droite de points confondus?");
  // The normal points to the right of the direction from the first point to the second: (0, 0) to
  // (4, 0) gives a = 0, b = -1, c = 0.
  a = (y2 - y1) / len;
  b = (x1 - x2) / len;
  c = -(a * x1 + b * y1);
}

float dist_to_line(float x1, float y1, float x2, float y2, float px, float py) {
  float a = 0.0f, b = 0.0f, c = 0.0f;
  line_equation(x1, y1, x2, y2, a, b, c);
  return std::fabs(a * px + b * py + c);
}

void segment_box(float x1, float y1, float x2, float y2, float& xmin, float& ymin, float& xmax,
                 float& ymax) {
  xmin = fmin2(x1, x2);
  ymin = fmin2(y1, y2);
  xmax = fmax2(x1, x2);
  ymax = fmax2(y1, y2);
}

int line_intersection(float a1, float b1, float c1, float a2, float b2, float c2, float& x,
                      float& y) {
  const float det = a1 * b2 - a2 * b1;
  // For unit normals det is the sine of the angle between the lines, so the tolerance also rejects
  // nearly parallel ones.
  if (feq(det, 0.0f)) return 0;
  x = (b1 * c2 - b2 * c1) / det;
  y = (a2 * c1 - a1 * c2) / det;
  return 1;
}

void parallel_line(float a, float b, float c, float d, float e, float f, float g, float h,
                   float& na, float& nb, float& nc) {
  na = a;
  nb = b;
  nc = shifted_constant(a, b, c, d);
  const float s1 = a * e + b * f + nc;
  const float s2 = a * g + b * h + nc;
  // A point on the shifted line gives 0 and keeps the first choice. For x = 0 (a = 1), d = 2 and
  // points at x = -3 and -1, nc = -2 gives -5 and -3, both negative, so nc becomes 2, the line x =
  // -2. This second choice is not tested again.
  if ((s1 > 0.0f && s2 > 0.0f) || (s1 < 0.0f && s2 < 0.0f)) nc = shifted_constant(a, b, c, -d);
}

void fatal_error(const char* text) {
  std::printf(" Erreur : %s", text);
  std::fflush(stdout);
  std::exit(1);
}

void scratch_set(float x, float y, float z) {
  g_scratch[0] = x;
  g_scratch[1] = y;
  g_scratch[2] = z;
}

void scratch_get(float& x, float& y, float& z) {
  x = g_scratch[0];
  y = g_scratch[1];
  z = g_scratch[2];
}

void frame1_to_calc(float x, float y, float z, float& ox, float& oy, float& oz) {
  transform(true, REP_CAD, x, y, z, ox, oy, oz);
}

void calc_to_frame1(float x, float y, float z, float& ox, float& oy, float& oz) {
  transform(false, REP_CAD, x, y, z, ox, oy, oz);
}

void frame3_to_calc(float x, float y, float z, float& ox, float& oy, float& oz) {
  transform(true, REP_CALCUL, x, y, z, ox, oy, oz);
}

void calc_to_frame3(float x, float y, float z, float& ox, float& oy, float& oz) {
  transform(false, REP_CALCUL, x, y, z, ox, oy, oz);
}

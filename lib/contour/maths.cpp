// Contour geometry library: primitives, sorts, point lists and contour
// tests. Single-precision arithmetic throughout; see maths.h for the
// calling form.
#include "contour/maths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "recio/rtl.h"
#include "recio/transfer.h"
#include "recio/unit.h"

// Works on contours held as parallel coordinate lists, from single distances and crossings up to
// offsetting and uniting whole sets of contours. Results return through reference parameters, and
// a coordinate at or above MATHS_SEP parts one contour from the next inside a list. Small routines
// carry the larger ones: pdist gives lengths, projsg the perpendicular foot, segint the crossing,
// offseg the shifted segment. The longest path runs through cur11s, which splits its input at
// separators, asks orient for the turning sense, builds each offset with offset_contour and joins
// the results in merge_contours. Nothing is kept between calls; when pieces do not close, the two
// offset loops start again at a larger distance.
static const char sccs_id[] = "@(#)maths\t1.79 2/5/99 TALVOR";

const char* maths_version() { return sccs_id; }

namespace {

// Stops the run when a caller's output list cannot take what the routine
// writes.
template <class T>
void need_room(const char* routine, std::span<T> s, long count) {
  // A count of zero or less asks for nothing and passes even for an empty list. The size is cast
  // to a signed type so that a negative count is not turned into a huge unsigned one.
  if (count > 0 && static_cast<long>(s.size()) < count) {
    recio::stop(std::string(routine) + ": list too short");
  }
}

bool is_sep(float x) { return x >= MATHS_SEP; }

// Whole part of a non-negative float, saturated to an int.
int whole(float v) {
  // Written as a negated test so that a NaN also gives 0 instead of reaching the cast.
  if (!(v > 0.0f)) return 0;
  // 2147483520 is the largest float below 2^31. From there on the result is pinned to the largest
  // int, because casting a float outside the range of int is undefined.
  if (v >= 2147483520.0f) return 2147483647;
  return static_cast<int>(v);
}

}  // namespace

// ---- distances, projections, turns ----------------------------------------

void pdist(float x1, float y1, float z1, float x2, float y2, float z2, float& d) {
  const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  d = std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance from P to the endless line through A and B: the length of the cross product of AB and
// AP divided by the length of AB. With A (0,0,0), B (10,0,0) and P (3,4,0) the product is 40, so d
// is 4. When A and B coincide d stays MATHS_NONE.
void dstlin(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
            float bz, float& d) {
  float len;
  pdist(ax, ay, az, bx, by, bz, len);
  d = MATHS_NONE;
  if (len > 0.0f) {
    const float ux = bx - ax, uy = by - ay, uz = bz - az;
    const float wx = px - ax, wy = py - ay, wz = pz - az;
    const float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    d = std::sqrt(cx * cx + cy * cy + cz * cz) / len;
  }
}

void projsg(int& flag, float px, float py, float pz, float ax, float ay, float az, float bx,
            float by, float bz, float& fx, float& fy, float& fz) {
  const float ux = bx - ax, uy = by - ay, uz = bz - az;
  // Until a foot is found the outputs hold the vector from A to B, not a point. Callers must test
  // flag before they use fx, fy and fz as a position.
  fx = ux;
  fy = uy;
  fz = uz;
  flag = 0;
  const float q = ux * ux + uy * uy + uz * uz;
  // q is a squared length, so segments shorter than about 0.0003 are refused before the division.
  if (!(q > 1e-7f)) return;
  // t is the place of the foot along AB, 0 at A and 1 at B, both ends included. For A (0,0), B
  // (10,0) and P (3,5) it is 30 / 100 = 0.3, which puts the foot at (3,0).
  const float t = ((px - ax) * ux + (py - ay) * uy + (pz - az) * uz) / q;
  if (t < 0.0f || t > 1.0f) return;
  flag = 1;
  fx = ax + t * ux;
  fy = ay + t * uy;
  fz = az + t * uz;
}

// Divides the segment from point 1 to point 2 in the ratio k to 1. k = 1 gives the middle and k =
// 3 the point three quarters of the way to point 2. Near k = -1 the divisor vanishes and both
// results become MATHS_NONE.
void ratpt(float x1, float y1, float x2, float y2, float k, float& x, float& y) {
  if (std::fabs(k + 1.0f) > 0.00001f) {
    x = (k * x2 + x1) / (k + 1.0f);
    y = (k * y2 + y1) / (k + 1.0f);
  } else {
    x = MATHS_NONE;
    y = MATHS_NONE;
  }
}

// Angle between the directions AB and CD in radians. The absolute value of the dot product folds
// opposite directions together, so the result runs from 0 to pi/2 and a full reversal counts as 0.
// A vector of zero length gives MATHS_NONE.
void angle2(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
            float cz, float dx, float dy, float dz, float& a) {
  float l1, l2;
  pdist(ax, ay, az, bx, by, bz, l1);
  pdist(cx, cy, cz, dx, dy, dz, l2);
  const float ll = l1 * l2;
  if (ll == 0.0f) {
    a = MATHS_NONE;
    return;
  }
  float c = std::fabs((bx - ax) * (dx - cx) + (by - ay) * (dy - cy) + (bz - az) * (dz - cz)) / ll;
  // Rounding can lift the quotient of two parallel vectors just above 1, where acos would return
  // NaN.
  c = std::min(c, 1.0f);
  a = std::acos(c);
}

// Cross product of the vectors AB and CD. Swapping the two turns the sign of the result, and
// parallel or zero vectors give a zero vector, which dstll tests for.
void cross3(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
            float cz, float dx, float dy, float dz, float& vx, float& vy, float& vz) {
  const float ux = bx - ax, uy = by - ay, uz = bz - az;
  const float wx = dx - cx, wy = dy - cy, wz = dz - cz;
  vx = uy * wz - uz * wy;
  vy = uz * wx - ux * wz;
  vz = ux * wy - uy * wx;
}

// Signed area of the triangle, positive when 1, 2, 3 run counterclockwise. (0,0), (4,0), (0,3)
// gives (3 * 4 - 0) / 2 = 6. offseg and raw_offset depend on the sign and not on the size.
void area3(float x1, float y1, float x2, float y2, float x3, float y3, float& a) {
  a = ((y3 - y1) * (x2 - x1) - (y2 - y1) * (x3 - x1)) / 2.0f;
}

// Gives 1 when point 3 lies left of the direction from 1 to 2, -1 when it lies right, and 0 on an
// exact zero, with no tolerance. For (0,0), (4,0), (0,3) v is -12, so s is 1.
void side3(float x1, float y1, float x2, float y2, float x3, float y3, int& s) {
  const float v = (y1 - y3) * (x2 - x3) - (x1 - x3) * (y2 - y3);
  if (v == 0.0f)
    s = 0;
  else
    s = v > 0.0f ? -1 : 1;
}

// Turn from direction AB to direction CD: 1 to the left, -1 to the right. The 0.0001 limit applies
// to the product of both lengths and the sine, so short vectors count as parallel at larger angles
// than long ones.
void sidet(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
           int& s) {
  const float v = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
  if (std::fabs(v) < 0.0001f)
    s = 0;
  else
    s = v > 0.0f ? 1 : -1;
}

// Compares the point with the segment's height at the same x: 1 when the point is below, -1 when
// above, 0 when it is on the segment or outside its x range. For the segment (0,0)-(10,10) and the
// point (4,1) the height is 4, so s is 1.
void crossv(float x1, float y1, float x2, float y2, float x, float y, int& s) {
  s = 0;
  // A vertical segment has no single height at x and would divide by zero, so it gives 0.
  if (x1 == x2) return;
  const float yl = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
  if (std::min(x1, x2) <= x && x <= std::max(x1, x2)) {
    if (y < yl)
      s = 1;
    else if (y > yl)
      s = -1;
  }
}

// ---- intersections ----------------------------------------------------------

namespace {

// Whole part, toward zero, of the one of lo and hi with the larger
// magnitude (lo on a tie): the shift that keeps the products of segint small.
float shift_of(float lo, float hi) {
  const float v = std::fabs(hi) > std::fabs(lo) ? hi : lo;
  return std::trunc(v);
}

// The ends a and b may come in either order, and tol widens the range at both of them.
bool within(float v, float a, float b, float tol) {
  return v >= std::min(a, b) - tol && v <= std::max(a, b) + tol;
}

}  // namespace

// x and y count only when flag is 1, since a crossing that fails the last checks may already have
// been written to them. Parallel segments report a crossing only where they share an end point.
void segint(int& flag, float ax, float ay, float bx, float by, float cx, float cy, float dx,
            float dy, float& x, float& y) {
  constexpr float e1 = 1e-7f, e2 = 0.002f;
  flag = 0;
  x = 0.0f;
  y = 0.0f;
  float x1, y1, x2, y2, x3, y3, x4, y4;
  // The segment reaching farther left goes first, so the arithmetic runs the same way whichever
  // segment the caller names first. On a tie CD goes first.
  if (std::min(ax, bx) < std::min(cx, dx)) {
    x1 = ax, y1 = ay, x2 = bx, y2 = by, x3 = cx, y3 = cy, x4 = dx, y4 = dy;
  } else {
    x1 = cx, y1 = cy, x2 = dx, y2 = dy, x3 = ax, y3 = ay, x4 = bx, y4 = by;
  }
  // Segments whose x or y ranges do not touch cannot cross, and most of the arithmetic below is
  // spared for them.
  if (std::min(x1, x2) > std::max(x3, x4) + e1 || std::max(x1, x2) < std::min(x3, x4) - e1) return;
  if (std::min(y1, y2) > std::max(y3, y4) + e1 || std::max(y1, y2) < std::min(y3, y4) - e1) return;
  flag = 1;
  auto same = [](float xa, float ya, float xb, float yb) {
    return std::fabs(xa - xb) < e1 && std::fabs(ya - yb) < e1;
  };
  // A shared end point is returned exactly as given, without rounding. It must come before the
  // parallel test, which would refuse two segments in one line that meet end to end.
  if (same(x1, y1, x3, y3) || same(x1, y1, x4, y4)) {
    x = x1;
    y = y1;
    return;
  }
  if (same(x2, y2, x3, y3) || same(x2, y2, x4, y4)) {
    x = x2;
    y = y2;
    return;
  }
  // Near x = 1003.7 the shift is 1003, so the products below work on small numbers and keep more
  // of the digits a float can hold. The shift is added back to the result.
  const float sx = shift_of(std::min({x1, x2, x3, x4}), std::max({x1, x2, x3, x4}));
  const float sy = shift_of(std::min({y1, y2, y3, y4}), std::max({y1, y2, y3, y4}));
  const float a1 = x1 - sx, a2 = x2 - sx, a3 = x3 - sx, a4 = x4 - sx;
  const float b1 = y1 - sy, b2 = y2 - sy, b3 = y3 - sy, b4 = y4 - sy;
  // Cross product of the two directions, near zero when they are parallel.
  const float den = (b2 - b1) * (a3 - a4) - (b4 - b3) * (a1 - a2);
  if (std::fabs(den) <= e1) {
    flag = 0;
    return;
  }
  // Trace for AB (0,0)-(4,4) and CD (0,4)-(4,0): the tie puts CD first and both shifts are 4. That
  // gives den = 32, c12 = 16 and c34 = 0, so x = 16 * -4 / 32 + 4 = 2, and y comes to 2 in the
  // same way.
  const float c12 = b2 * a1 - b1 * a2;
  const float c34 = b4 * a3 - b3 * a4;
  x = (c12 * (a3 - a4) - c34 * (a1 - a2)) / den + sx;
  // The lines have been crossed without regard to their ends, so the point must lie on both
  // segments. The 0.002 margin keeps a crossing at an end from being lost to rounding.
  if (!within(x, x1, x2, e2) || !within(x, x3, x4, e2)) {
    flag = 0;
    return;
  }
  y = (c34 * (b2 - b1) - c12 * (b4 - b3)) / den + sy;
  if (!within(y, y1, y2, e2) || !within(y, y3, y4, e2)) flag = 0;
}

void circax(int mode, float r, float cx, float cy, float c, float& p, float& q) {
  // Mode 1 cuts the circle with the vertical line x = c and returns the upper and lower y; any
  // other mode cuts it with y = c and returns the right and left x. The line must reach the circle
  // or the root is NaN. With r = 5, centre (0,0) and c = 3 the results are 4 and -4.
  if (mode == 1) {
    const float h = std::sqrt(r * r - (cx - c) * (cx - c));
    p = cy + h;
    q = cy - h;
  } else {
    const float h = std::sqrt(r * r - (cy - c) * (cy - c));
    p = cx + h;
    q = cx - h;
  }
}

void circ2(float x1, float y1, float r1, float x2, float y2, float r2, float& ax, float& ay,
           float& bx, float& by) {
  float d;
  pdist(x1, y1, 0.0f, x2, y2, 0.0f, d);
  const float ar1 = std::fabs(r1), ar2 = std::fabs(r2);
  // The first test finds circles too far apart to touch, the second finds one circle lying within
  // the other. Both give MATHS_NONE for the two points.
  if (d - (ar1 + ar2) >= 0.00001f || std::fabs(ar1 - ar2) - d > 0.00001f) {
    ax = ay = bx = by = MATHS_NONE;
    return;
  }
  const float ux = (x2 - x1) / d, uy = (y2 - y1) / d;
  const float vx = -uy, vy = ux;  // u turned a quarter left
  // c is the cosine of the angle at centre 1 between the line of centres and a crossing. For
  // centres (0,0) and (6,0) with both radii 5 it is 36 / 60 = 0.6 and s becomes -0.8, so the
  // points are (3,-4) and (3,4).
  const float c = (r1 * r1 + d * d - r2 * r2) / (2.0f * d * ar1);
  // For touching circles rounding can make c * c slightly greater than 1; the absolute value keeps
  // the root real.
  float s = std::sqrt(std::fabs(1.0f - c * c));
  // The sign of r1 does not change the circle, it decides which crossing is returned first.
  if (r1 > 0.0f) s = -s;
  ax = x1 + ar1 * (c * ux + s * vx);
  ay = y1 + ar1 * (c * uy + s * vy);
  bx = x1 + ar1 * (c * ux - s * vx);
  by = y1 + ar1 * (c * uy - s * vy);
}

void ctr2p(float x1, float y1, float x2, float y2, float r, float& cx, float& cy) {
  float d;
  pdist(x1, y1, 0.0f, x2, y2, 0.0f, d);
  // h is the distance of the centre from the chord, measured in half chords. For (0,0), (6,0) and
  // r = 5 it is 1.333, and the centre falls at (3,4), left of the chord for positive r and right
  // of it for negative r. When the points are farther apart than 2r the clamp leaves the centre in
  // the middle of the chord.
  float h = std::sqrt(std::max(0.0f, 4.0f * r * r / (d * d) - 1.0f));
  if (r > 0.0f) h = -h;
  cx = (x1 + x2) / 2.0f + h * (y2 - y1) / 2.0f;
  cy = (y1 + y2) / 2.0f + h * (x1 - x2) / 2.0f;
}

// Distance between two endless lines in space, taken along their common normal. The difference of
// a point on each line is projected on that normal. Parallel lines have a zero normal and give
// MATHS_NONE.
void dstll(float ax1, float ay1, float az1, float bx1, float by1, float bz1, float ax2, float ay2,
           float az2, float bx2, float by2, float bz2, float& d) {
  float nx, ny, nz;
  cross3(ax1, ay1, az1, bx1, by1, bz1, ax2, ay2, az2, bx2, by2, bz2, nx, ny, nz);
  const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (len == 0.0f) {
    d = MATHS_NONE;
    return;
  }
  d = std::fabs((ax1 - ax2) * nx + (ay1 - ay2) * ny + (az1 - az2) * nz) / len;
}

void segnear(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy,
             float t, int& flag) {
  flag = 0;
  // A coarse rejection: both boxes are grown by t, so gaps of up to 2t still pass here and are
  // settled below.
  if (std::min(ax, bx) - t > std::max(cx, dx) + t || std::max(ax, bx) + t < std::min(cx, dx) - t)
    return;
  if (std::min(ay, by) - t > std::max(cy, dy) + t || std::max(ay, by) + t < std::min(cy, dy) - t)
    return;
  struct End {
    float px, py, sx1, sy1, sx2, sy2;
  };
  const End ends[4] = {{ax, ay, cx, cy, dx, dy},
                       {bx, by, cx, cy, dx, dy},
                       {cx, cy, ax, ay, bx, by},
                       {dx, dy, ax, ay, bx, by}};
  bool foot = false;
  for (const End& e : ends) {
    int f;
    float fx, fy, fz;
    projsg(f, e.px, e.py, 0.0f, e.sx1, e.sy1, 0.0f, e.sx2, e.sy2, 0.0f, fx, fy, fz);
    if (f == 1) {
      foot = true;
      // The distance to the foot is taken as the sum of the x and y parts, which is up to 1.41
      // times the straight distance. A slanted gap is therefore judged more strictly than one
      // along an axis.
      if (std::fabs(e.px - fx) + std::fabs(e.py - fy) < t) {
        flag = 1;
        return;
      }
    }
  }
  // When two segments cross, the end nearest the crossing has its foot on the other segment.
  // Without any foot the crossing test can be left out.
  if (foot) {
    int f;
    float x, y;
    segint(f, ax, ay, bx, by, cx, cy, dx, dy, x, y);
    if (f == 1) {
      flag = 1;
      return;
    }
  }
  // What remains is the case where the nearest approach is between two end points, measured here
  // as a straight distance.
  const float pairs[4][4] = {{ax, ay, cx, cy}, {ax, ay, dx, dy}, {bx, by, cx, cy}, {bx, by, dx, dy}};
  for (const auto& p : pairs) {
    float d;
    pdist(p[0], p[1], 0.0f, p[2], p[3], 0.0f, d);
    if (d < t) {
      flag = 1;
      return;
    }
  }
}

// ---- offsets, arcs, bands -----------------------------------------------------

void offseg(int side, float x1, float y1, float x2, float y2, float d, float& ox1, float& oy1,
            float& ox2, float& oy2) {
  float len;
  pdist(x1, y1, 0.0f, x2, y2, 0.0f, len);
  // No direction can be taken from so short a segment. raw_offset relies on the MATHS_NONE values
  // to leave such a segment out.
  if (len < 0.00001f) {
    ox1 = oy1 = ox2 = oy2 = MATHS_NONE;
    return;
  }
  // For positive d this is the segment's direction turned a quarter to the right and stretched to
  // d. (0,0)-(10,0) with d = 2 gives (0,-2).
  const float ux = (y2 - y1) * d / len, uy = (x1 - x2) * d / len;
  float a;
  // The area tells on which side the trial point fell, so side alone decides the result, even for
  // negative d. In the example a is -10, and side = 1 then takes the opposite shift (0,2), on the
  // left.
  area3(x1 + ux, y1 + uy, x1, y1, x2, y2, a);
  if (static_cast<float>(side) * a < 0.0f) {
    ox1 = x1 - ux;
    oy1 = y1 - uy;
    ox2 = x2 - ux;
    oy2 = y2 - uy;
  } else {
    ox1 = x1 + ux;
    oy1 = y1 + uy;
    ox2 = x2 + ux;
    oy2 = y2 + uy;
  }
}

void extpt(float x1, float y1, float x2, float y2, float d, int mode, float& x, float& y) {
  const float bx = mode == 1 ? x1 : x2, by = mode == 1 ? y1 : y2;  // the end gone beyond
  const float fx = mode == 1 ? x2 : x1, fy = mode == 1 ? y2 : y1;  // the other end
  // Tested before the length, so coinciding points still give an answer when nothing has to be
  // added. Otherwise (0,0)-(4,0) with d = 2 and mode 2 gives 4 + 2 * 4 / 4 = 6.
  if (d < 0.00001f) {
    x = bx;
    y = by;
    return;
  }
  float len;
  pdist(x1, y1, 0.0f, x2, y2, 0.0f, len);
  if (len < 0.00001f) {
    x = MATHS_NONE;
    y = MATHS_NONE;
    return;
  }
  x = bx + d * (bx - fx) / len;
  y = by + d * (by - fy) / len;
}

void arcpts(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
            float z3, int& n, std::span<float> x, std::span<float> y, std::span<float> z,
            float& rho, int& error) {
  constexpr float e = 1e-7f;
  need_room("arcpts", x, 11);
  need_room("arcpts", y, 11);
  need_room("arcpts", z, 11);
  error = 0;
  // On an error the caller finds one point at the origin beside error = 1.
  n = 1;
  x[0] = y[0] = z[0] = 0.0f;
  float d;
  pdist(x1, y1, z1, x2, y2, z2, d);
  if (d <= e) {
    error = 1;
    return;
  }
  const float ux = (x2 - x1) / d, uy = (y2 - y1) / d, uz = (z2 - z1) / d;
  float wx, wy, wz;
  cross3(x1, y1, z1, x2, y2, z2, x2, y2, z2, x3, y3, z3, wx, wy, wz);
  const float wl = std::sqrt(wx * wx + wy * wy + wz * wz);
  if (wl <= e) {
    error = 1;
    return;
  }
  wx /= wl;
  wy /= wl;
  wz /= wl;
  // v lies in the plane of the three points, square to u and pointing to the side of point 3. L
  // and R are then the coordinates of point 3 along u and v, seen from point 1.
  const float vx = wy * uz - wz * uy, vy = wz * ux - wx * uz, vz = wx * uy - wy * ux;
  const float qx = x3 - x1, qy = y3 - y1, qz = z3 - z1;
  const float L = ux * qx + uy * qy + uz * qz;
  const float R = vx * qx + vy * qy + vz * qz;
  if (std::fabs(R) <= e) {
    error = 1;
    return;
  }
  // Radius of the circle that leaves point 1 in the direction of point 2 and passes through point
  // 3. With L = 4 and R = 2 it is 20 / 4 = 5.
  rho = (R * R + L * L) / (2.0f * std::fabs(R));
  // Keeps the radius above L so that the root below stays real. Where this raises rho the arc no
  // longer passes through point 3.
  rho = std::max(rho, L + 0.5f);
  n = 0;
  if (L == 0.0f) return;
  // The points run backwards, from a = L at point 3 to a = 0 at point 1, in ten steps. With L = 4
  // and rho = 5 the first has b = 5 - 3 = 2 and the last b = 0.
  const float step = -L / 10.0f;
  const int count = std::min(11, whole((0.0f - L + step) / step));
  float a = L;
  for (int i = 0; i < count; ++i) {
    const float h = std::sqrt(rho * rho - a * a);
    const float b = R > 0.0f ? rho - h : rho + h;
    x[n] = x1 + a * ux + b * vx;
    y[n] = y1 + a * uy + b * vy;
    z[n] = z1 + a * uz + b * vz;
    ++n;
    a += step;
  }
}

void segdiv(float x1, float y1, float z1, float x2, float y2, float z2, float step, int& n,
            std::span<float> x, std::span<float> y, std::span<float> z) {
  // Room for the largest result is demanded at once, 1000 pieces and 1001 points, even when the
  // segment needs fewer.
  need_room("segdiv", x, 1001);
  need_room("segdiv", y, 1001);
  need_room("segdiv", z, 1001);
  float len;
  pdist(x1, y1, z1, x2, y2, z2, len);
  int k = 0;
  if (!(step < 1e-6f) && !(len < 0.0001f)) {
    const float q = len / step;
    k = q >= 1000.0f ? 1000 : whole(q);  // only the cap matters beyond 1000
  }
  // Up to two whole steps give just the two ends. A length of 10 with step 5 returns 2 points,
  // while step 3 gives k = 3 and so 4 points about 3.33 apart: the pieces are stretched to fill
  // the segment evenly.
  if (k <= 2) {
    x[0] = x1, y[0] = y1, z[0] = z1;
    x[1] = x2, y[1] = y2, z[1] = z2;
    n = 2;
    return;
  }
  const int m = std::min(k, 1000);
  const float dx = (x2 - x1) / static_cast<float>(m);
  const float dy = (y2 - y1) / static_cast<float>(m);
  const float dz = (z2 - z1) / static_cast<float>(m);
  for (int i = 0; i < m; ++i) {
    x[i] = x1 + static_cast<float>(i) * dx;
    y[i] = y1 + static_cast<float>(i) * dy;
    z[i] = z1 + static_cast<float>(i) * dz;
  }
  // The end is stored as given, so it carries no rounding from the multiplied steps.
  x[m] = x2, y[m] = y2, z[m] = z2;
  n = m + 1;
}

void bandln(float e, float x1, float y1, float x2, float y2, float ax, float ay, float bx,
            float by, int& c, std::span<float> u, std::span<float> v) {
  // Eight is the most that can be written: one crossing for each of the four outline edges and two
  // for each of the two end circles.
  need_room("bandln", u, 8);
  need_room("bandln", v, 8);
  c = 0;
  // Slanted cutting segments are not handled and return no points.
  if (x1 != x2 && y1 != y2) return;
  // The band's outline: the left side of AB, then the left side of BA
  // (AB's right side), closed by the first point again.
  float rx[5], ry[5];
  offseg(1, ax, ay, bx, by, e, rx[0], ry[0], rx[1], ry[1]);
  offseg(1, bx, by, ax, ay, e, rx[2], ry[2], rx[3], ry[3]);
  rx[4] = rx[0];
  ry[4] = ry[0];
  for (int i = 0; i < 4; ++i) {
    int f;
    float px, py;
    segint(f, rx[i], ry[i], rx[i + 1], ry[i + 1], x1, y1, x2, y2, px, py);
    if (f == 1) {
      u[c] = px;
      v[c] = py;
      ++c;
    }
  }
  const int mode = x1 == x2 ? 1 : 2;
  const float k = mode == 1 ? x1 : y1;
  const float ends[2][2] = {{ax, ay}, {bx, by}};
  for (const auto& p : ends) {
    float d;
    dstlin(p[0], p[1], 0.0f, x1, y1, 0.0f, x2, y2, 0.0f, d);
    // The line must enter the circle around the end by more than 0.001, which also keeps the root
    // in circax real. dstlin takes the line as endless, so these points are not limited to the
    // piece between points 1 and 2.
    if (d < e - 0.001f) {
      float pv, qv;
      circax(mode, e, p[0], p[1], k, pv, qv);
      if (mode == 1) {
        u[c] = k, v[c] = pv, ++c;
        u[c] = k, v[c] = qv, ++c;
      } else {
        u[c] = pv, v[c] = k, ++c;
        u[c] = qv, v[c] = k, ++c;
      }
    }
  }
}

// ---- small matrix and circle helpers ----------------------------------------

void matvec(float x, float y, float z, float& u, float& v, float& w, int /*n*/,
            std::span<const float, 3> r1, std::span<const float, 3> r2,
            std::span<const float, 3> r3) {
  // x, y and z are copies, so the caller may pass the same variables again as u, v and w.
  u = r1[0] * x + r1[1] * y + r1[2] * z;
  v = r2[0] * x + r2[1] * y + r2[2] * z;
  w = r3[0] * x + r3[1] * y + r3[2] * z;
}

void det3(int /*n*/, std::span<const float, 3> r1, std::span<const float, 3> r2,
          std::span<const float, 3> r3, float& d) {
  // The sign is dropped, so the order of the rows does not matter to the result.
  d = std::fabs(r1[0] * (r2[1] * r3[2] - r2[2] * r3[1]) - r1[1] * (r2[0] * r3[2] - r2[2] * r3[0]) +
                r1[2] * (r2[0] * r3[1] - r2[1] * r3[0]));
}

void chordw(float r, float h, float& w) {
  if (!(r > 0.0f)) {
    w = 0.0f;
    return;
  }
  // Width of a circle at depth h below its edge; q is the cosine of half the angle the chord
  // spans. r = 5 and h = 2 give q = 0.6 and w = 10 * 0.8 = 8. h must lie between 0 and 2r for the
  // root to be real.
  const float q = 1.0f - h / r;
  w = 2.0f * r * std::sqrt(1.0f - q * q);
}

// ---- sorts --------------------------------------------------------------------

void srtins(int n, std::span<float> a) {
  for (int i = 1; i < n; ++i) {
    const float v = a[i];
    int j = i - 1;
    // Insertion sort, ascending. The strict comparison leaves equal values in their old order, and
    // testing j first keeps a[-1] from being read.
    while (j >= 0 && a[j] > v) {
      a[j + 1] = a[j];
      --j;
    }
    a[j + 1] = v;
  }
}

// Sorts like srtins and moves each k with its a. Filled with 1, 2, 3 beforehand, k ends as the
// list of old positions: a = 3, 1 gives k = 2, 1.
void srtinx(int n, std::span<float> a, std::span<int> k) {
  for (int i = 1; i < n; ++i) {
    const float v = a[i];
    const int kv = k[i];
    int j = i - 1;
    while (j >= 0 && a[j] > v) {
      a[j + 1] = a[j];
      k[j + 1] = k[j];
      --j;
    }
    a[j + 1] = v;
    k[j + 1] = kv;
  }
}

namespace {

// Shell sort with halving gaps; the number of passes is the whole part of
// log2(n) as the single-precision expression gives it. That expression
// overshoots just below some powers of two (n = 32767 gives 15 passes);
// the extra pass would have gap 0, which cannot sort anything and would
// never end, so passes stop once the gap reaches 0.
template <class Swap>
void shell(int n, std::span<float> a, Swap swap_companion) {
  if (n <= 0) return;
  // 1.4427 is about 1 / ln 2, which turns the natural logarithm into one to base 2. n = 8 gives 3
  // passes with gaps 4, 2 and 1; n = 1 gives none.
  const int passes = whole(std::log(static_cast<float>(n)) * 1.4427f + 0.00001f);
  int g = n;
  for (int p = 0; p < passes; ++p) {
    g /= 2;
    if (g == 0) break;
    for (int j = 0; j < n - g; ++j) {
      for (int i = j; i >= 0; i -= g) {
        // Equal values are exchanged too, so entries with equal keys can change their order,
        // unlike in srtinx.
        if (a[i] < a[i + g]) break;
        std::swap(a[i], a[i + g]);
        swap_companion(i, i + g);
      }
    }
  }
}

}  // namespace

void srtshl(int n, std::span<float> a) {
  shell(n, a, [](int, int) {});
}

void srtshx(int n, std::span<float> a, std::span<float> r) {
  // The companion list follows each exchange in a, so r[i] stays paired with its key.
  shell(n, a, [&](int i, int j) { std::swap(r[i], r[j]); });
}

// ---- contour tests --------------------------------------------------------------

void inside(int mode, float px, float py, int& flag, int n, std::span<const float> x,
            std::span<const float> y) {
  flag = 0;
  if (n < 3) return;
  float tx = px;
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
  for (int i = 0; i < n; ++i) {
    if (x[i] > MATHS_SEP) continue;
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
    // A test line through a corner would meet both adjoining segments or neither and spoil the
    // count, so it is moved slightly to the right of a point it nearly meets.
    if (std::fabs(tx - x[i]) < 0.001f) tx += 0.001f;
  }
  // A point outside the box is settled at once in mode 0. Other modes ask for points outside, so
  // they go on, find even counts and set the flag.
  if (mode == 0 && (xmax <= tx || ymax <= py || tx <= xmin || py <= ymin)) return;
  int below = 0, above = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const float lo = std::min(x[i], x[i + 1]), hi = std::max(x[i], x[i + 1]);
    // A separator makes hi huge, which removes the false link between two contours.
    if (!(lo < tx && tx < hi) || hi > MATHS_SEP) continue;
    int s;
    crossv(x[i], y[i], x[i + 1], y[i + 1], tx, py, s);
    if (s == 1) ++below;
    if (s == -1) ++above;
  }
  // An odd number of segments must lie on both sides. For a square from (0,0) to (10,10) the point
  // (5,5) has one above and one below; (5,0) lies on the lower side, which counts for neither, so
  // it is not inside.
  const bool in = (below % 2 == 1) && (above % 2 == 1);
  flag = (mode == 0 ? in : !in) ? 1 : 0;
}

void orient(int n, std::span<const float> x, std::span<const float> y, float& e, int& s) {
  // e is also an output: a caller passing zero or less gets 0.2 back.
  if (!(e > 0.0f)) e = 0.2f;
  const float a = std::min(0.1f * e, 1.0f);
  s = 1;
  if (n <= 0) return;
  // Long contours are sampled at about ten segments. n = 120 gives a stride of 12 and tests the
  // segments starting at 0, 12, up to 108.
  const int stride = n > 50 ? std::max(1, n / 10) : 1;
  int in = 0, out = 0;
  for (int i = 0; i + 1 < n; i += stride) {
    float d;
    pdist(x[i], y[i], 0.0f, x[i + 1], y[i + 1], 0.0f, d);
    if (!(d >= 0.1f)) continue;
    float ox1, oy1, ox2, oy2;
    offseg(1, x[i], y[i], x[i + 1], y[i + 1], a, ox1, oy1, ox2, oy2);
    int f;
    // The middle of the segment, moved slightly to its left, is tested against the contour. If
    // most such points are inside, the contour runs counterclockwise and s stays 1. A tie keeps 1
    // as well.
    inside(0, (ox1 + ox2) / 2.0f, (oy1 + oy2) / 2.0f, f, n, x, y);
    if (f == 1)
      ++in;
    else
      ++out;
  }
  if (in < out) s = -1;
}

// ---- thinning and simplification ----------------------------------------------

namespace {

struct List {
  std::vector<float> x, y, z;
  int size() const { return static_cast<int>(x.size()); }
};

// One thinning pass at tolerance tt. Returns false when the pass reached
// cap kept points (cap 0: no cap) before it had taken every point.
bool thin_pass(float tt, int n, std::span<const float> x, std::span<const float> y,
               std::span<const float> z, int cap, List& out) {
  out.x.clear();
  out.y.clear();
  out.z.clear();
  float acc = 0.0f;
  for (int i = 0; i < n; ++i) {
    int m = out.size();
    bool dropped = false;
    // All three points must be real ones, so the points on either side of a separator are kept and
    // contours do not run together.
    if (m > 1 && out.x[m - 2] < MATHS_SEP && out.x[m - 1] < MATHS_SEP && x[i] < MATHS_SEP) {
      float a;
      angle2(out.x[m - 2], out.y[m - 2], out.z[m - 2], out.x[m - 1], out.y[m - 1], out.z[m - 1],
             out.x[m - 1], out.y[m - 1], out.z[m - 1], x[i], y[i], z[i], a);
      // The second condition catches the MATHS_NONE that angle2 returns for a repeated point. acc
      // limits how far a slow curve can be flattened: with 0.004 at each test it grows by 0.002,
      // so after three drops in a row it is 0.006 and the next point stays.
      if ((a < tt || a > 4.0f) && acc < 0.005f) {
        out.x.pop_back();
        out.y.pop_back();
        out.z.pop_back();
        acc += std::fabs(a) / 2.0f;
        dropped = true;
      }
    }
    if (!dropped) acc = 0.0f;
    out.x.push_back(x[i]);
    out.y.push_back(y[i]);
    out.z.push_back(z[i]);
    if (cap > 0 && out.size() >= cap) return false;
  }
  return true;
}

// Every angle that angle2 gives (0 to pi/2) is below this tolerance, so a
// larger one drops no more points.
constexpr float ALL_ANGLES = 1.5708f;

// thin into a growing list. When the doubled tolerance already takes every
// angle and the pass still fills (points next to separators are never
// dropped), doubling again would change nothing: the last pass then takes
// every point.
void thin_list(float t, int n, std::span<const float> x, std::span<const float> y,
               std::span<const float> z, List& out) {
  // Doubling from zero or a negative tolerance would never grow, hence the floor.
  float tt = std::max(t, 0.0001f);
  while (!thin_pass(tt, n, x, y, z, 9999, out)) {
    if (tt > ALL_ANGLES) {
      thin_pass(tt, n, x, y, z, 0, out);
      return;
    }
    tt *= 2.0f;
  }
}

void copy_out(const List& l, int& m, std::span<float> xo, std::span<float> yo,
              std::span<float> zo) {
  m = l.size();
  std::copy(l.x.begin(), l.x.end(), xo.begin());
  std::copy(l.y.begin(), l.y.end(), yo.begin());
  std::copy(l.z.begin(), l.z.end(), zo.begin());
}

}  // namespace

void thin(float t, int n, std::span<const float> x, std::span<const float> y,
          std::span<const float> z, int& m, std::span<float> xo, std::span<float> yo,
          std::span<float> zo) {
  m = 0;
  if (n <= 0) return;
  List l;
  thin_list(t, n, x, y, z, l);
  // The size is known only after thinning. All reading is finished by then, so the output lists
  // may share storage with the input.
  need_room("thin", xo, l.size());
  need_room("thin", yo, l.size());
  need_room("thin", zo, l.size());
  copy_out(l, m, xo, yo, zo);
}

void simpl(float t, int n, std::span<const float> x, std::span<const float> y,
           std::span<const float> z, int& m, std::span<float> xo, std::span<float> yo,
           std::span<float> zo) {
  m = 0;
  if (n <= 0) return;
  // Thinning, coarser and coarser until fewer than 5000 points remain. Once
  // the tolerance takes every angle a coarser one keeps the same points, so
  // the search ends there whatever the count.
  List T;
  float s = 0.0f;
  do {
    // Each round thins the full input again, not the last result, so the errors of the rounds do
    // not add up.
    s += 0.005f;
    thin_list(s, n, x, y, z, T);
  } while (T.size() > 4999 && s <= ALL_ANGLES);
  const int k = T.size();
  List R;
  auto emit = [&](int i) {
    R.x.push_back(T.x[i]);
    R.y.push_back(T.y[i]);
    R.z.push_back(T.z[i]);
  };
  // With fewer than three points or a tolerance under 0.01 the thinned list is the result.
  if (k < 3 || t < 0.01f) {
    R = T;
  } else {
    int a = 0;
    emit(a);
    // a is the last kept point and c the end of the chord being tried; the chord grows until a
    // point between them is farther off than t. For (0,0), (1,0.05), (2,0), (3,2) and t = 0.1 the
    // chord to the third point holds, the chord to the fourth misses (1,0.05) by 0.51, so (2,0) is
    // kept.
    for (int c = a + 1; c < k; ++c) {
      for (int g = a + 1; g < c; ++g) {
        // The default exceeds any usual tolerance, so a chord ending at a separator, or a point
        // without a foot on the chord, ends the chord.
        float dist = 1.0e7f;
        if (!is_sep(T.x[a]) && !is_sep(T.x[c])) {
          int f;
          float fx, fy, fz;
          projsg(f, T.x[g], T.y[g], T.z[g], T.x[a], T.y[a], T.z[a], T.x[c], T.y[c], T.z[c], fx,
                 fy, fz);
          if (f == 1) pdist(T.x[g], T.y[g], T.z[g], fx, fy, fz, dist);
        }
        if (dist > t) {
          // The point that failed lies between a and c, so c - 1 is beyond the old a. The search
          // moves forward and comes to an end.
          a = c - 1;
          emit(a);
          c = a;  // the loop's increment resumes at a + 1
          break;
        }
      }
    }
    // a can reach k - 2 at most inside the loop, so the last point has not been kept before this
    // call.
    emit(k - 1);
    const int r = R.size() - 1;
    if (R.x[r] != T.x[k - 1] || R.y[r] != T.y[k - 1] || R.z[r] != T.z[k - 1]) emit(k - 1);
  }
  need_room("simpl", xo, R.size());
  need_room("simpl", yo, R.size());
  need_room("simpl", zo, R.size());
  copy_out(R, m, xo, yo, zo);
}

// ---- searches --------------------------------------------------------------------

namespace {

// Segments of the contours: [first, last] point ranges (0-based, inclusive).
struct Range {
  int first, last;
};

// The best candidate on rings around the box centre of the points, over the
// segments of the given ranges.
void ring_search(std::span<const float> x, std::span<const float> y,
                 const std::vector<Range>& ranges, float& cx, float& cy, float& r) {
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
  for (const Range& rg : ranges) {
    for (int i = rg.first; i <= rg.last; ++i) {
      if (x[i] >= MATHS_SEP) continue;
      xmin = std::min(xmin, x[i]);
      xmax = std::max(xmax, x[i]);
      ymin = std::min(ymin, y[i]);
      ymax = std::max(ymax, y[i]);
    }
  }
  const float mx = (xmin + xmax) / 2.0f, my = (ymin + ymax) / 2.0f;
  const float w = xmax - xmin, h = ymax - ymin;
  const float dd = std::sqrt(w * w + h * h) / 2.0f;
  cx = 0.0f;
  cy = 0.0f;
  // The value callers see when no point inside the contours was found.
  r = -10000.0f;
  bool found = false;
  constexpr float pi = 3.14159f;
  for (int k = 1; k <= 1000; ++k) {
    // The rings start close to the centre and widen by a twentieth of the half diagonal, about
    // twenty in all. The limit of 1000 matters when the box is a single point, where rad never
    // exceeds dd.
    const float rad = static_cast<float>(k - 1) * dd / 20.0f + 0.005f * std::max(w, h);
    if (rad > dd) break;
    for (int deg = 0; deg <= 360; deg += 5) {
      const float ang = static_cast<float>(deg) * pi / 180.0f;
      const float px = mx + rad * std::cos(ang), py = my + rad * std::sin(ang);
      if (px < xmin || px > xmax || py < ymin || py > ymax) continue;
      int below = 0, above = 0;
      float best = 1e30f;
      for (const Range& rg : ranges) {
        for (int i = rg.first; i < rg.last; ++i) {
          int s;
          crossv(x[i], y[i], x[i + 1], y[i + 1], px, py, s);
          if (s == 1) ++below;
          if (s == -1) ++above;
          float d;
          int f = 0;
          float fx, fy, fz;
          if (x[i] < 90000.0f && x[i + 1] < 90000.0f)
            projsg(f, px, py, 0.0f, x[i], y[i], 0.0f, x[i + 1], y[i + 1], 0.0f, fx, fy, fz);
          // Without a foot the distance to the segment's first point is taken. Its last point is
          // covered as the first point of the next segment, or as the start of a closed contour.
          if (f == 1)
            pdist(px, py, 0.0f, fx, fy, 0.0f, d);
          else
            pdist(px, py, 0.0f, x[i], y[i], 0.0f, d);
          best = std::min(best, d);
        }
      }
      // The candidate must be inside by the same two odd counts as in inside. Among those the one
      // with the greatest distance to its nearest segment wins, and a tie goes to the later one.
      if (below % 2 == 1 && above % 2 == 1 && (!found || best >= r)) {
        found = true;
        r = best;
        cx = px;
        cy = py;
      }
    }
  }
}

}  // namespace

void centr1(int n, std::span<const float> x, std::span<const float> y, float& cx, float& cy,
            float& r) {
  if (n > 5000) recio::stop("nn > 5000");
  if (n < 3) {
    cx = 0.0f;
    cy = 0.0f;
    r = -10000.0f;
    return;
  }
  // The extra place in the work lists holds the closing point that may be added after
  // simplification.
  std::vector<float> z(n, 0.0f), sx(n + 1), sy(n + 1), sz(n + 1);
  // Beyond the diagonal of the points' box a larger tolerance keeps the
  // same chords of one contour (every projected distance is below it; the
  // others count as 1.0e7), so the raising ends there, also for a list it
  // cannot shorten (separators in the list), instead of going on for ever.
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
  for (int i = 0; i < n; ++i) {
    if (x[i] >= MATHS_SEP) continue;
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
  }
  const float diagonal = xmax >= xmin ? std::hypot(xmax - xmin, ymax - ymin) : 0.0f;
  // Integer division: 3500 points start from 0.06 and use 0.08 in the first round, while fewer
  // than 1000 start with 0.02.
  float tol = 0.02f * static_cast<float>(n / 1000);
  int m = 0;
  do {
    tol += 0.02f;
    simpl(tol, n, x, y, z, m, sx, sy, sz);
  } while (m > 498 && tol <= diagonal + 0.02f);
  // ring_search counts crossings of the full outline, so an open list needs its closing segment.
  if (m > 0 && (sx[0] != sx[m - 1] || sy[0] != sy[m - 1])) {
    sx[m] = sx[0];
    sy[m] = sy[0];
    ++m;
  }
  ring_search(sx, sy, {Range{0, m - 1}}, cx, cy, r);
}

void centrn(int n, std::span<const float> x, std::span<const float> y, int k,
            std::span<const int> e, float& cx, float& cy, float& r) {
  std::vector<Range> ranges;
  int first = 0;
  for (int j = 0; j < k; ++j) {
    // e[j] is the number of the last point of contour j counted from 1. e = 5, 9 gives the ranges
    // 0 to 4 and 5 to 8. Values past n are cut off and empty contours are skipped.
    const int last = std::min(e[j], n) - 1;
    if (last >= first) ranges.push_back(Range{first, last});
    first = std::max(first, last + 1);
  }
  if (ranges.empty()) {
    cx = 0.0f;
    cy = 0.0f;
    r = -10000.0f;
    return;
  }
  ring_search(x, y, ranges, cx, cy, r);
}

void chnear(float lmin, float lmax, int n, std::span<const float> x, std::span<const float> y,
            std::span<const float> z, std::span<int> path, float& length) {
  if (n > 300) recio::stop(" n > 300");
  length = 0.0f;
  if (n <= 0) return;
  need_room("chnear", path, n);
  // The path is written at the end of the list, so zeros in front mark unused places. A length of
  // 0 with a path of zeros tells that no link was found.
  std::fill(path.begin(), path.begin() + n, 0);
  const float step = std::max(std::fabs(lmax - lmin) / 4.0f, 0.2f);
  // The reach grows from lmin to lmax, and the first one that links point 1 with point n is used.
  // For 1 and 5 the step is 1 and five reaches are tried.
  const int tries = whole((lmax - lmin + step) / step);
  std::vector<float> dist(n);
  std::vector<int> pred(n);
  std::vector<char> done(n);
  float L = lmin;
  for (int t = 0; t < tries; ++t, L += step) {
    std::fill(dist.begin(), dist.end(), 1e30f);
    std::fill(pred.begin(), pred.end(), -1);
    std::fill(done.begin(), done.end(), 0);
    dist[0] = 0.0f;
    for (;;) {
      // Shortest-path search: the nearest point not yet settled is taken next, and its distance is
      // then final because no step has a negative length.
      int u = -1;
      for (int i = 0; i < n; ++i)
        if (!done[i] && dist[i] < 1e30f && (u < 0 || dist[i] < dist[u])) u = i;
      if (u < 0) break;  // no point left within reach: try the next L
      done[u] = 1;
      if (u == n - 1) {
        length = dist[u];
        int pos = n - 1;
        // The chain is followed back from the last point and filled in from the right, with points
        // numbered from 1. For n = 7 and the way 1, 4, 7 the last three places hold 1, 4, 7.
        for (int p = u; p >= 0 && pos >= 0; p = pred[p]) path[pos--] = p + 1;
        return;
      }
      for (int i = 0; i < n; ++i) {
        if (done[i]) continue;
        float d;
        pdist(x[u], y[u], z[u], x[i], y[i], z[i], d);
        // A step must be shorter than L; an equal one is refused.
        if (d < L && dist[u] + d < dist[i]) {
          dist[i] = dist[u] + d;
          pred[i] = u;
        }
      }
    }
  }
}

// The escape sequence moves the terminal cursor up two lines.
void curup() { recio::write(recio::CONSOLE) << "\x1b[2A"; }

// ---- closed-contour offsetting ---------------------------------------------------

namespace {

// Distance from P to the plane segment AB: the perpendicular foot, else the
// nearer end; Q the point reaching it.
float seg_distance(float px, float py, float ax, float ay, float bx, float by, float& qx,
                   float& qy) {
  int f;
  float fx, fy, fz;
  projsg(f, px, py, 0.0f, ax, ay, 0.0f, bx, by, 0.0f, fx, fy, fz);
  float d;
  if (f == 1) {
    qx = fx;
    qy = fy;
    pdist(px, py, 0.0f, fx, fy, 0.0f, d);
    return d;
  }
  // Reached when the foot lies beyond an end, and also for a segment too short for projsg. On
  // equal distances Q is A.
  float da, db;
  pdist(px, py, 0.0f, ax, ay, 0.0f, da);
  pdist(px, py, 0.0f, bx, by, 0.0f, db);
  if (da <= db) {
    qx = ax;
    qy = ay;
    return da;
  }
  qx = bx;
  qy = by;
  return db;
}

float seg_distance(float px, float py, float ax, float ay, float bx, float by) {
  float qx, qy;
  return seg_distance(px, py, ax, ay, bx, by, qx, qy);
}

// Least distance between the plane segments AB and CD (0 when they cross).
float seg_seg_distance(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                       float dy) {
  int f;
  float ix, iy;
  segint(f, ax, ay, bx, by, cx, cy, dx, dy, ix, iy);
  if (f == 1) return 0.0f;
  // If two plane segments do not cross, their least distance is reached at an end point of one of
  // them, so four end distances are enough.
  float d = std::min(seg_distance(ax, ay, cx, cy, dx, dy), seg_distance(bx, by, cx, cy, dx, dy));
  d = std::min(d, seg_distance(cx, cy, ax, ay, bx, by));
  return std::min(d, seg_distance(dx, dy, ax, ay, bx, by));
}

// x and y must stay equally long, because size reads x alone. Code that resizes or inserts in bulk
// does it to both lists.
struct Poly {
  std::vector<float> x, y;
  int size() const { return static_cast<int>(x.size()); }
  void add(float px, float py) {
    x.push_back(px);
    y.push_back(py);
  }
  void clear() {
    x.clear();
    y.clear();
  }
};

void put_out(const char* routine, const Poly& p, int& m, std::span<float> xo,
             std::span<float> yo) {
  need_room(routine, xo, p.size());
  need_room(routine, yo, p.size());
  std::copy(p.x.begin(), p.x.end(), xo.begin());
  std::copy(p.y.begin(), p.y.end(), yo.begin());
  m = p.size();
}

}  // namespace

void arcpol(float& e, float cx, float cy, float r, float x1, float y1, float x2, float y2, int& n,
            std::span<float> x, std::span<float> y) {
  need_room("arcpol", x, 1001);
  need_room("arcpol", y, 1001);
  // The largest deviation e cannot exceed the radius; the reduced value goes back to the caller.
  if (r < e) e = r;
  int sign;
  side3(x1, y1, x2, y2, cx, cy, sign);
  n = 0;
  auto add = [&](float px, float py) {
    x[n] = px;
    y[n] = py;
    ++n;
  };
  // A step that is not positive (r or e not positive) would never end.
  const float step = (r > 0.0f && e > 0.0f) ? 2.0f * std::acos(1.0f - e / r) : 0.0f;
  if (sign == 0 || !(step > 0.0f)) {
    add(x1, y1);
    add(x2, y2);
    return;
  }
  constexpr float full = 6.2831855f;
  float chord;
  pdist(x1, y1, 0.0f, x2, y2, 0.0f, chord);
  std::vector<float> kx, ky;
  // With the centre on the left the arc runs counterclockwise, so the angle rises from 0;
  // otherwise it falls from a full turn. The whole circle is walked and the points of the arc are
  // picked out.
  float a = sign > 0 ? 0.0f : full;
  while (sign > 0 ? a <= full : a >= 0.0f) {
    const float px = cx + r * std::cos(a), py = cy + r * std::sin(a);
    a += sign > 0 ? step : -step;
    float d1, d2, dl;
    pdist(px, py, 0.0f, x1, y1, 0.0f, d1);
    pdist(px, py, 0.0f, x2, y2, 0.0f, d2);
    dstlin(px, py, 0.0f, x1, y1, 0.0f, x2, y2, 0.0f, dl);
    // Only points on the far side of the chord from the centre belong to
    // the arc; for arcs of more than about 120 degrees the distance rules
    // alone would also let in points of the other side.
    int side;
    side3(x1, y1, x2, y2, px, py, side);
    if (chord >= d1 && chord >= d2 && dl < r && side != sign) {
      kx.push_back(px);
      ky.push_back(py);
      // 999 points and the two ends fill the 1001 places checked for above.
      if (kx.size() >= 999) break;
    }
  }
  const int k = static_cast<int>(kx.size());
  // The walk starts at angle 0, which may fall in the middle of the arc. The list is therefore
  // turned to begin at the point nearest to point 1: kept angles 0, 0.1, 6.1, 6.2 with point 1 at
  // 6.05 come out as 6.1, 6.2, 0, 0.1.
  int first = 0;
  float best = 1e30f;
  for (int i = 0; i < k; ++i) {
    float d;
    pdist(kx[i], ky[i], 0.0f, x1, y1, 0.0f, d);
    if (d < best) {
      best = d;
      first = i;
    }
  }
  add(x1, y1);
  for (int i = 0; i < k; ++i) add(kx[(first + i) % k], ky[(first + i) % k]);
  add(x2, y2);
}

void srtdst(float px, float py, int n, std::span<float> x, std::span<float> y) {
  // Distances are computed once and moved together with their points, so the sort does not measure
  // again. Points at equal distance keep their order.
  std::vector<float> dist(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) pdist(px, py, 0.0f, x[i], y[i], 0.0f, dist[i]);
  for (int i = 1; i < n; ++i) {
    const float v = dist[i], vx = x[i], vy = y[i];
    int j = i - 1;
    while (j >= 0 && dist[j] > v) {
      dist[j + 1] = dist[j];
      x[j + 1] = x[j];
      y[j + 1] = y[j];
      --j;
    }
    dist[j + 1] = v;
    x[j + 1] = vx;
    y[j + 1] = vy;
  }
}

void cpcont(int n, std::span<const float> x, std::span<const float> y, int& m,
            std::span<float> xo, std::span<float> yo) {
  m = 0;
  if (n <= 0) return;
  need_room("cpcont", xo, n);
  need_room("cpcont", yo, n);
  std::copy(x.begin(), x.begin() + n, xo.begin());
  std::copy(y.begin(), y.begin() + n, yo.begin());
  m = n;
}

void resimp(int n, std::span<const float> x, std::span<const float> y, int& m,
            std::span<float> xo, std::span<float> yo) {
  m = 0;
  if (n <= 0) return;
  // simpl returns at most as many points as it is given, so work lists of length n are enough. z
  // is zero throughout to keep the contour in the plane.
  std::vector<float> z(n, 0.0f), ox(n), oy(n), oz(n);
  simpl(0.2f, n, x, y, z, m, ox, oy, oz);
  need_room("resimp", xo, m);
  need_room("resimp", yo, m);
  std::copy(ox.begin(), ox.begin() + m, xo.begin());
  std::copy(oy.begin(), oy.begin() + m, yo.begin());
}

void nearct(float e, int n, std::span<const float> x, std::span<const float> y, float px,
            float py, float r, int& flag, float& qx, float& qy) {
  flag = 0;
  qx = MATHS_NONE;
  qy = MATHS_NONE;
  float best = 1e30f;
  for (int i = 0; i + 1 < n; ++i) {
    if (is_sep(x[i]) || is_sep(x[i + 1])) continue;
    float fx, fy;
    const float d = seg_distance(px, py, x[i], y[i], x[i + 1], y[i + 1], fx, fy);
    if (d < best) {
      best = d;
      qx = fx;
      qy = fy;
    }
  }
  // The flag means that the point is closer than r, less a margin. With r = 5 and e = 0.01 the
  // limit is 4.988. Without any segment best stays huge and the flag 0.
  if (best < r - 1.2f * e) flag = 1;
}

void gouge(int& flag, float r, int n, std::span<const float> x, std::span<const float> y,
           float ax, float ay, float bx, float by, float& amin) {
  flag = 0;
  amin = MATHS_NONE;
  // The margin keeps a segment lying exactly at distance r from counting as too close.
  const float lim = r - 0.02f;
  for (int i = 0; i + 1 < n; ++i) {
    if (is_sep(x[i]) || is_sep(x[i + 1])) continue;
    const float d = seg_seg_distance(ax, ay, bx, by, x[i], y[i], x[i + 1], y[i + 1]);
    if (d < lim) {
      flag = 1;
      float a;
      angle2(ax, ay, 0.0f, bx, by, 0.0f, x[i], y[i], 0.0f, x[i + 1], y[i + 1], 0.0f, a);
      // The smallest angle between AB and the segments that are too close; offset_contour uses it
      // to choose between links.
      amin = std::min(amin, a);
    }
  }
}

void loopck(int m, int w, std::span<const float> x, std::span<const float> y, int k, int& flag) {
  flag = 0;
  if (k < 1 || k > m) return;
  // k and j count from 1. Point k is compared with the w segments before it, leaving out the one
  // that ends at k itself: k = 15 and w = 10 look at the segments starting at points 4 to 13.
  for (int j = std::max(1, k - w - 1); j <= k - 2; ++j) {
    if (seg_distance(x[k - 1], y[k - 1], x[j - 1], y[j - 1], x[j], y[j]) < 0.05f) {
      flag = 1;
      return;
    }
  }
}

namespace {

bool near_both(float ax, float ay, float bx, float by, float t) {
  return std::fabs(ax - bx) <= t && std::fabs(ay - by) <= t;
}

float plane_dist(float ax, float ay, float bx, float by) {
  float d;
  pdist(ax, ay, 0.0f, bx, by, 0.0f, d);
  return d;
}

// The raw offset of a contour at d to its left, with per point the input
// segment it comes from (1-based; 0 for a corner-arc point and the first
// point after an arc).
void raw_offset(const Poly& c, float d, bool closed, Poly& raw, std::vector<int>& src) {
  raw.clear();
  src.clear();
  const int n = c.size();
  std::vector<float> ax(1001), ay(1001);
  auto add = [&](float px, float py, int s) {
    // Removes the values offseg gives for a segment without length.
    if (px > MATHS_SEP) return;
    raw.add(px, py);
    src.push_back(s);
  };
  auto arc_to = [&](float cx, float cy, float tx, float ty) {
    float e = 0.01f;
    int na;
    arcpol(e, cx, cy, d, raw.x.back(), raw.y.back(), tx, ty, na, ax, ay);
    // The first arc point is already the last point of raw and the last one is added by the
    // caller, so both are left out.
    for (int q = 1; q + 1 < na; ++q) add(ax[q], ay[q], 0);
  };
  for (int i = 0; i + 1 < n; ++i) {
    float o1x, o1y, o2x, o2y;
    offseg(1, c.x[i], c.y[i], c.x[i + 1], c.y[i + 1], d, o1x, o1y, o2x, o2y);
    bool arc = false;
    if (raw.size() >= 2 && i >= 1 && o1x < MATHS_SEP) {
      float a;
      area3(c.x[i - 1], c.y[i - 1], c.x[i], c.y[i], c.x[i + 1], c.y[i + 1], a);
      // At a right turn the left offsets part and the gap is filled with an arc around the corner.
      // (0,0), (4,0), (4,-3) gives -6 and so an arc. At a left turn the offsets overlap and their
      // crossing is found later.
      if (a < 0.0f) {
        arc_to(c.x[i], c.y[i], o1x, o1y);
        arc = true;
      }
    }
    add(o1x, o1y, arc ? 0 : i + 1);
    add(o2x, o2y, i + 1);
    if (raw.size() > 19950) recio::stop("mb > 20000");
  }
  if (closed && raw.size() >= 2 && n >= 3) {
    float a;
    // The last point of a closed contour repeats the first, so the corner there lies between point
    // n - 2 and point 1.
    area3(c.x[n - 2], c.y[n - 2], c.x[n - 1], c.y[n - 1], c.x[1], c.y[1], a);
    if (a < 0.0f) arc_to(c.x[n - 1], c.y[n - 1], raw.x[0], raw.y[0]);
    add(raw.x[0], raw.y[0], src[0]);
    if (raw.size() > 19950) recio::stop("mb > 20000");
  }
}

// One offset of contour c at d (the routine's restarts included); the
// result holds closed contours each followed by a separator.
void offset_contour(int orientation, float d, Poly c, bool retried, Poly& out) {
  out.clear();
  if (!(d > 0.0f)) return;
  const float requested = d;
  // From the first re-simplification on, a link that gouges but is shorter
  // than 3.0 is allowed (for the rest of this contour's offset).
  bool allow_short = false;
  // Orientation 1 keeps crossings inside the contour, -1 those outside, and any other value leaves
  // out the test.
  const int mode = orientation == 1 ? 0 : (orientation == -1 ? 1 : -1);
  for (;;) {
    out.clear();
    const int n = c.size();
    if (n < 2) return;
    const bool closed = c.x[n - 1] == c.x[0] && c.y[n - 1] == c.y[0];
    // After a retry the gouge tests for the links use a slightly smaller distance than the offset
    // was made with, which gives them some play.
    const float dc = retried ? d - 0.02f : d;

    Poly raw;
    std::vector<int> src;
    raw_offset(c, d, closed, raw, src);
    const int R = raw.size();
    auto is_offset = [&](int r) {
      // Tells real offset segments from the mere link between the end of one and the start of the
      // next. With sources 1, 1, 2, 2 the first and last pairs count and the middle one does not.
      return src[r] == 0 || src[r + 1] == 0 || src[r] == src[r + 1];
    };

    // Crossings of the offset segments, kept where they lie on the offset
    // side and at the offset distance from the contour.
    Poly T;
    // Q is the contour point that was too near to the last refused crossing. Crossings closer than
    // qlim to it are skipped before the slower scans of the contour.
    float qx = 1.0e7f, qy = 1.0e7f;
    const float qlim = d - 0.01f;
    for (int k = 0; k + 1 < R; ++k) {
      if (!is_offset(k)) continue;
      // The neighbour k + 1 comes last. It shares an end with segment k, so the ordinary corners
      // of the offset enter T as crossings too, in the order of the contour.
      for (int j = R - 2; j >= k + 1; --j) {
        if (!is_offset(j)) continue;
        int f;
        float ix, iy;
        segint(f, raw.x[k], raw.y[k], raw.x[k + 1], raw.y[k + 1], raw.x[j], raw.y[j],
               raw.x[j + 1], raw.y[j + 1], ix, iy);
        if (f != 1) continue;
        if (!(std::fabs(ix - qx) >= qlim || std::fabs(iy - qy) >= qlim ||
              plane_dist(ix, iy, qx, qy) >= qlim))
          continue;
        if (mode >= 0) {
          int in;
          inside(mode, ix, iy, in, n, c.x, c.y);
          if (in != 1) continue;
        }
        int nf;
        float nx, ny;
        nearct(0.01f, n, c.x, c.y, ix, iy, d, nf, nx, ny);
        if (nf == 1) {
          qx = nx;
          qy = ny;
          continue;
        }
        if (T.size() > 0 && near_both(ix, iy, T.x.back(), T.y.back(), 0.01f)) continue;
        T.add(ix, iy);
      }
    }
    // No usable crossing means that the offset has vanished, and out stays empty.
    if (T.size() == 0) return;
    if (closed) T.add(T.x[0], T.y[0]);

    // Pieces: small loops are skipped, a segment that gouges ends a piece.
    const int t = T.size();
    // The number of earlier segments searched for a loop, at most ten. For very few points it is
    // zero or negative and no loop is looked for.
    const int w0 = std::min(t - 3, 10);
    int w = w0;
    std::vector<Poly> pieces;
    Poly cur;
    float lrx = 0.0f, lry = 0.0f;
    auto end_piece = [&]() {
      pieces.push_back(cur);
      cur.clear();
      if (pieces.size() >= 500) recio::stop("n > 500");
    };
    // A point is retained unless it closes a small loop; the segment from
    // the last retained point to the next one ends the piece when it
    // gouges.
    auto retain = [&](float px, float py) {
      if (cur.size() > 0) {
        int gf;
        float am;
        gouge(gf, d, n, c.x, c.y, lrx, lry, px, py, am);
        if (gf == 1) end_piece();
      }
      cur.add(px, py);
      lrx = px;
      lry = py;
    };
    bool any = false;
    for (int k = 1; k <= t - 1; ++k) {
      int lf;
      loopck(t, w, T.x, T.y, k, lf);
      const float px = T.x[k - 1], py = T.y[k - 1];
      if (lf == 1 && any) {
        // A point that closes a loop is still kept when it is well away from both the last kept
        // point and the next one.
        const bool far = plane_dist(px, py, lrx, lry) > 1.0f &&
                         plane_dist(px, py, T.x[k], T.y[k]) > 0.5f;
        if (!far) {
          // The window grows with each skipped point so that it still reaches the segment where
          // the loop began.
          ++w;
          continue;
        }
      }
      retain(px, py);
      any = true;
      w = w0;
    }
    retain(T.x[t - 1], T.y[t - 1]);
    end_piece();

    // Chaining the pieces into closed contours.
    const int P = static_cast<int>(pieces.size());
    std::vector<bool> used(P, false);
    bool bad = false;
    for (int p = 0; p < P && !bad; ++p) {
      if (used[p]) continue;
      used[p] = true;
      Poly oc = pieces[p];
      const float fx = oc.x[0], fy = oc.y[0];
      int curp = p;
      for (;;) {
        const float lx = oc.x.back(), ly = oc.y.back();
        int best = -1;
        float bd = 0.0f, minam = 0.0f;
        for (int q = 0; q < P; ++q) {
          if (used[q] || q == curp - 1) continue;
          const float dist = plane_dist(lx, ly, pieces[q].x[0], pieces[q].y[0]);
          int gf;
          float am;
          gouge(gf, dc * 0.9999f, n, c.x, c.y, lx, ly, pieces[q].x[0], pieces[q].y[0], am);
          // A link that comes too close to the contour is refused, except for short ones once the
          // contour has been simplified again.
          if (gf == 1 && !(allow_short && dist < 3.0f)) continue;
          bool take;
          if (best < 0)
            take = true;
          else if (retried)
            take = dist <= bd && am < minam;
          else
            take = dist <= bd;
          // The nearest free piece is wanted, the later one on a tie. After a retry a later
          // candidate must also have a smaller angle than the smallest so far.
          if (take) {
            minam = best < 0 ? am : std::min(minam, am);
            best = q;
            bd = dist;
          }
        }
        if (best < 0) break;
        used[best] = true;
        curp = best;
        oc.x.insert(oc.x.end(), pieces[best].x.begin(), pieces[best].x.end());
        oc.y.insert(oc.y.end(), pieces[best].y.begin(), pieces[best].y.end());
      }
      const float lx = oc.x.back(), ly = oc.y.back();
      int gf;
      float am;
      gouge(gf, dc * 0.9999f, n, c.x, c.y, lx, ly, fx, fy, am);
      if (gf == 1) {
        bad = true;
        break;
      }
      if (plane_dist(lx, ly, fx, fy) >= std::min(d, 1.0f)) {
        // A wide closing gap is accepted only if three points along it stay near the contour,
        // below d + 0.188. This keeps the contour from being closed by a jump across open space.
        for (float f : {0.5f, 0.75f, 0.25f}) {
          int nf;
          float nx, ny;
          nearct(0.01f, n, c.x, c.y, lx + f * (fx - lx), ly + f * (fy - ly), d + 0.2f, nf, nx, ny);
          if (nf != 1) bad = true;
        }
        if (bad) break;
      }
      oc.add(fx, fy);
      oc.add(MATHS_NONE, MATHS_NONE);
      out.x.insert(out.x.end(), oc.x.begin(), oc.x.end());
      out.y.insert(out.y.end(), oc.y.begin(), oc.y.end());
    }
    if (!bad) return;
    if (!retried) {
      retried = true;
      d += 0.05f;
      continue;
    }
    // From 5.0 the distances tried are 5.05, 5.25 and so on to 6.05. A failure there is more than
    // 1.0 above the request and stops the run.
    if (d - requested > 1.0f) recio::stop("no closing contour !");
    d += 0.2f;
    Poly s;
    s.x.resize(c.size());
    s.y.resize(c.size());
    int ms;
    resimp(c.size(), c.x, c.y, ms, s.x, s.y);
    s.x.resize(ms);
    s.y.resize(ms);
    c = s;
    allow_short = true;
  }
}

struct Box {
  // Turned inside out at first, so the first point sets all four limits and an empty box meets no
  // other.
  float xmin = 1e30f, ymin = 1e30f, xmax = -1e30f, ymax = -1e30f;
  void add(float x, float y) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  }
  bool meets(const Box& o) const {
    return !(xmin > o.xmax || o.xmin > xmax || ymin > o.ymax || o.ymin > ymax);
  }
};

// The union of the contours [e(j-1), e(j)) of (x, y); false when the pieces
// do not chain.
bool merge_contours(std::span<const float> x, std::span<const float> y,
                    const std::vector<int>& ends, Poly& out) {
  out.clear();
  const int k = static_cast<int>(ends.size());
  std::vector<int> first(k);
  std::vector<Box> box(k);
  std::vector<int> ori(k);
  for (int a = 0; a < k; ++a) {
    first[a] = a == 0 ? 0 : ends[a - 1];
    for (int i = first[a]; i < ends[a]; ++i) box[a].add(x[i], y[i]);
    // Set anew for each contour because orient may write to it.
    float e = 0.2f;
    orient(ends[a] - first[a], x.subspan(first[a]), y.subspan(first[a]), e, ori[a]);
  }
  struct Piece {
    Poly p;
    int contour;
  };
  std::vector<Piece> pieces;
  std::vector<float> cx, cy;
  for (int a = 0; a < k; ++a) {
    Poly cur;
    if (ends[a] - first[a] < 2) continue;
    cur.add(x[first[a]], y[first[a]]);
    for (int i = first[a]; i + 1 < ends[a]; ++i) {
      Box sb;
      sb.add(x[i], y[i]);
      sb.add(x[i + 1], y[i + 1]);
      cx.clear();
      cy.clear();
      for (int b = 0; b < k; ++b) {
        if (b == a || !box[b].meets(sb)) continue;
        for (int j = first[b]; j + 1 < ends[b]; ++j) {
          int f;
          float ix, iy;
          segint(f, x[i], y[i], x[i + 1], y[i + 1], x[j], y[j], x[j + 1], y[j + 1], ix, iy);
          if (f == 1) {
            cx.push_back(ix);
            cy.push_back(iy);
          }
        }
      }
      // Crossings were collected contour by contour; cutting needs them in order from the start of
      // the segment.
      srtdst(x[i], y[i], static_cast<int>(cx.size()), cx, cy);
      for (std::size_t q = 0; q < cx.size(); ++q) {
        // The crossing falls on the point where the current piece ends. It is not added twice, and
        // a piece of one point is not closed, which avoids pieces without length.
        if (near_both(cx[q], cy[q], cur.x.back(), cur.y.back(), 0.001f)) {
          if (cur.size() < 2) continue;
        } else {
          cur.add(cx[q], cy[q]);
        }
        pieces.push_back({cur, a});
        cur.clear();
        cur.add(cx[q], cy[q]);
      }
      if (!near_both(x[i + 1], y[i + 1], cur.x.back(), cur.y.back(), 0.001f) || cur.size() < 2)
        cur.add(x[i + 1], y[i + 1]);
    }
    if (cur.size() >= 2) pieces.push_back({cur, a});
  }

  // Keep the pieces on the outline of the union.
  std::vector<Piece> kept;
  for (Piece& pc : pieces) {
    const int s = pc.p.size();
    float mx, my;
    // The ends of a piece may lie on other contours and cannot decide, so a point from its middle
    // is tested: the centre of a single segment, otherwise a middle corner.
    if (s == 2) {
      mx = (pc.p.x[0] + pc.p.x[1]) / 2.0f;
      my = (pc.p.y[0] + pc.p.y[1]) / 2.0f;
    } else {
      mx = pc.p.x[s / 2];
      my = pc.p.y[s / 2];
    }
    int sum = 0;
    for (int b = 0; b < k; ++b) {
      if (b == pc.contour) continue;
      int in;
      inside(0, mx, my, in, ends[b] - first[b], x.subspan(first[b]), y.subspan(first[b]));
      if (in == 1) sum += ori[b] == 1 ? 1 : -1;
    }
    // sum counts the counterclockwise contours around the piece minus the clockwise ones. An outer
    // piece stays when the sum is 0, so the part of one square inside another goes. A piece of a
    // hole stays when at least one outer contour remains around it.
    const bool drop = ori[pc.contour] == 1 ? sum != 0 : sum < 1;
    if (!drop) kept.push_back(std::move(pc));
  }

  // Chain them.
  const int P = static_cast<int>(kept.size());
  std::vector<bool> used(P, false);
  for (int p = 0; p < P; ++p) {
    if (used[p]) continue;
    used[p] = true;
    Poly oc = kept[p].p;
    for (;;) {
      const float lx = oc.x.back(), ly = oc.y.back();
      // A chain is finished when its end meets its start to within 0.005. A contour without
      // crossings is complete with its first piece.
      if (!(std::fabs(lx - oc.x[0]) >= 0.005f || std::fabs(ly - oc.y[0]) >= 0.005f)) break;
      int best = -1;
      float bd = 0.0f;
      for (int q = 0; q < P; ++q) {
        if (used[q]) continue;
        const float dist =
            std::fabs(kept[q].p.x[0] - lx) + std::fabs(kept[q].p.y[0] - ly);
        if (best < 0 || dist <= bd) {
          best = q;
          bd = dist;
        }
        if (dist < 0.005f) break;
      }
      // A gap of more than 0.1 means that the outline is broken; cur11s answers this with a second
      // try at a larger distance.
      if (best < 0 || bd > 0.1f) return false;
      used[best] = true;
      const Poly& np = kept[best].p;
      const int from = near_both(np.x[0], np.y[0], lx, ly, 0.001f) ? 1 : 0;
      oc.x.insert(oc.x.end(), np.x.begin() + from, np.x.end());
      oc.y.insert(oc.y.end(), np.y.begin() + from, np.y.end());
    }
    if (oc.x.back() != oc.x[0] || oc.y.back() != oc.y[0]) oc.add(oc.x[0], oc.y[0]);
    oc.add(MATHS_NONE, MATHS_NONE);
    out.x.insert(out.x.end(), oc.x.begin(), oc.x.end());
    out.y.insert(out.y.end(), oc.y.begin(), oc.y.end());
  }
  return true;
}

}  // namespace

void offcon(int orientation, float d, int n, std::span<const float> x, std::span<const float> y,
            int& m, std::span<float> xo, std::span<float> yo) {
  m = 0;
  Poly c;
  // The whole list is taken as one contour, closed only if its last point equals the first
  // exactly.
  for (int i = 0; i < n; ++i) c.add(x[i], y[i]);
  Poly out;
  offset_contour(orientation, d, c, false, out);
  put_out("offcon", out, m, xo, yo);
}

void mergec(int m, int k, std::span<const float> x, std::span<const float> y,
            std::span<const int> e, int& c, std::span<float> xo, std::span<float> yo, int& fail) {
  c = 0;
  fail = 0;
  if (k <= 0 || m <= 0) return;
  if (k == 1) {
    // A single contour is copied as it stands, without the separators that the merged result
    // carries.
    cpcont(e[0], x, y, c, xo, yo);
    return;
  }
  std::vector<int> ends(e.begin(), e.begin() + k);
  Poly out;
  if (!merge_contours(x, y, ends, out)) {
    fail = 1;
    return;
  }
  put_out("mergec", out, c, xo, yo);
}

void cur11s(float d, int n, std::span<const float> x, std::span<const float> y, int& m,
            std::span<float> xo, std::span<float> yo) {
  m = 0;
  float dd = d;
  bool retry = false;
  for (;;) {
    Poly res;
    std::vector<int> ends;
    Poly cont;
    bool emptied = false;
    // Offsets the contour read so far and collects its result contours.
    auto take = [&]() {
      if (cont.size() >= 20000) recio::stop("nb > 20000 in cur11s");
      const float g = plane_dist(cont.x[0], cont.y[0], cont.x.back(), cont.y.back());
      if (g >= 0.2f) recio::stop("no closing contour !!");
      // A small gap is closed with an exact copy of the first point, because offset_contour
      // compares the ends for equality.
      if (g > 0.0f) cont.add(cont.x[0], cont.y[0]);
      float e = 0.2f;
      int s;
      orient(cont.size(), cont.x, cont.y, e, s);
      Poly off;
      // The offset is made to the left of the direction of travel, so a counterclockwise contour
      // shrinks and a clockwise one grows.
      offset_contour(s, dd, cont, retry, off);
      cont.clear();
      // When an outer contour vanishes the whole result is empty. A clockwise one without an
      // offset is just left out.
      if (s == 1 && off.size() == 0) {
        emptied = true;
        return;
      }
      int start = res.size();
      for (int i = 0; i < off.size(); ++i) {
        if (is_sep(off.x[i])) {
          const int cnt = res.size() - start;
          if (cnt == 0) continue;
          // If the first segment and the last one before the closing point cross away from the
          // start, the overlapping tips are cut off. The crossing becomes both the first and the
          // last point, so the contour stays closed.
          if (cnt >= 5) {
            const int s0 = start, e0 = res.size();
            int f;
            float ix, iy;
            segint(f, res.x[s0], res.y[s0], res.x[s0 + 1], res.y[s0 + 1], res.x[e0 - 3],
                   res.y[e0 - 3], res.x[e0 - 2], res.y[e0 - 2], ix, iy);
            if (f == 1 && ix < MATHS_SEP &&
                (std::fabs(ix - res.x[s0]) > 0.001f || std::fabs(iy - res.y[s0]) > 0.001f)) {
              res.x[s0] = ix;
              res.y[s0] = iy;
              res.x.pop_back();
              res.y.pop_back();
              res.x.back() = ix;
              res.y.back() = iy;
            }
          }
          ends.push_back(res.size());
          start = res.size();
          if (ends.size() >= 500) recio::stop("m > 20000");
          continue;
        }
        // Points repeated within 0.001 are skipped, but not across the start of a new contour.
        if (res.size() > 2 && res.size() > start &&
            near_both(off.x[i], off.y[i], res.x.back(), res.y.back(), 0.001f))
          continue;
        res.add(off.x[i], off.y[i]);
        if (res.size() >= 20000) recio::stop("m > 20000");
      }
      // A contour left without separator still counts.
      if (res.size() > start) ends.push_back(res.size());
    };
    for (int i = 0; i < n && !emptied; ++i) {
      if (!is_sep(x[i])) {
        if (cont.size() > 0 && cont.x.back() == x[i] && cont.y.back() == y[i]) continue;
        cont.add(x[i], y[i]);
        continue;
      }
      if (cont.size() > 0) take();
    }
    if (!emptied && cont.size() > 0) take();
    if (emptied || ends.empty() || res.size() == 0) return;
    const int k = static_cast<int>(ends.size());
    if (k == 1) {
      put_out("cur11s", res, m, xo, yo);
      return;
    }
    Poly out;
    if (!merge_contours(res.x, res.y, ends, out)) {
      // The second try offsets the whole input again at 0.05 more and tells offset_contour to
      // begin with its looser link tests. A second failure stops the run.
      if (retry) recio::stop("no closing contour !!!");
      dd += 0.05f;
      retry = true;
      continue;
    }
    put_out("cur11s", out, m, xo, yo);
    return;
  }
}

// Plane and space primitives of the contour geometry library.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "contour/maths.h"

namespace {

// The primitives put this value in their outputs when no result exists. A float holds 99999
// exactly, so the tests may compare it with EXPECT_EQ.
constexpr float NONE = 99999.0f;

// ---- projections ------------------------------------------------------------

struct ProjCase {
  // The name is only for failure messages. The numbers that follow are the point P, then the ends
  // A and B of the segment.
  const char* name;
  float px, py, pz, ax, ay, az, bx, by, bz;
  int flag;
  float fx, fy, fz;  // checked when flag is 1
};
// GoogleTest finds PrintTo through the namespace of its argument and uses it to show a failing
// parameter. It must stay in the same namespace as the case type, or failures show raw bytes
// instead of the name.
void PrintTo(const ProjCase& c, std::ostream* os) { *os << c.name; }

class Projection : public ::testing::TestWithParam<ProjCase> {};

TEST_P(Projection, FootAndFlag) {
  const ProjCase& c = GetParam();
  // Neither valid answer is -1, so a call that leaves the flag unset fails in every case.
  int flag = -1;
  float fx, fy, fz;
  projsg(flag, c.px, c.py, c.pz, c.ax, c.ay, c.az, c.bx, c.by, c.bz, fx, fy, fz);
  EXPECT_EQ(flag, c.flag);
  // The foot variables start without a value, so they may be read only when the flag says that a
  // foot exists.
  if (c.flag == 1) {
    EXPECT_FLOAT_EQ(fx, c.fx);
    EXPECT_FLOAT_EQ(fy, c.fy);
    EXPECT_FLOAT_EQ(fz, c.fz);
  }
}

// The foot's position t runs from 0 at A to 1 at B, and both ends count as on the segment. A foot
// at x = -0.01 on a length of 10 has t = -0.001 and is refused, as is 10.01 with t = 1.001.
INSTANTIATE_TEST_SUITE_P(
    Table, Projection,
    ::testing::Values(
        ProjCase{"foot at the start (t = 0)", 0, 5, 0, 0, 0, 0, 10, 0, 0, 1, 0, 0, 0},
        ProjCase{"foot at the end (t = 1)", 10, -3, 2, 0, 0, 0, 10, 0, 0, 1, 10, 0, 0},
        ProjCase{"foot inside, 3-D", 1, 1, 5, 0, 0, 0, 0, 0, 10, 1, 0, 0, 5},
        ProjCase{"foot before the start", -0.01f, 5, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0},
        ProjCase{"foot beyond the end", 10.01f, 5, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0},
        // squared length 9e-8: no segment
        ProjCase{"squared length below 1e-7", 0, 0, 0, 0, 0, 0, 0.0003f, 0, 0, 0, 0, 0, 0}));

// ---- intersections of segments ------------------------------------------------

struct SegCase {
  const char* name;
  float ax, ay, bx, by, cx, cy, dx, dy;
  int flag;
  float x, y;  // checked when flag is 1
};
void PrintTo(const SegCase& c, std::ostream* os) { *os << c.name; }

class SegmentCrossing : public ::testing::TestWithParam<SegCase> {};

TEST_P(SegmentCrossing, PointAndFlag) {
  const SegCase& c = GetParam();
  int flag = -1;
  float x = -1, y = -1;
  segint(flag, c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, x, y);
  EXPECT_EQ(flag, c.flag);
  if (c.flag == 1) {
    // Floats near 1005 lie about 0.00006 apart and near 2005 about 0.00012 apart. For the crossing
    // far from the origin, this tolerance therefore accepts only the exact value.
    EXPECT_NEAR(x, c.x, 1e-5);
    EXPECT_NEAR(y, c.y, 1e-5);
  }
  // The same pair given the other way round finds the same.
  int flag2 = -1;
  float x2 = -1, y2 = -1;
  // Swapping the pair also moves the overshoot to the other segment. In the row that crosses 0.001
  // beyond B, the allowance must therefore hold for the second segment as well as the first.
  segint(flag2, c.cx, c.cy, c.dx, c.dy, c.ax, c.ay, c.bx, c.by, x2, y2);
  EXPECT_EQ(flag2, c.flag);
  if (c.flag == 1) {
    EXPECT_NEAR(x2, c.x, 1e-5);
    EXPECT_NEAR(y2, c.y, 1e-5);
  }
}

// Collinear segments have no single crossing, so they report one only through a shared end. The
// pair sharing (0, 0) gives that point, while the overlap from 2 to 10 without a shared end gives
// flag 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SegmentCrossing,
    ::testing::Values(
        SegCase{"plain crossing", 0, 0, 10, 10, 0, 10, 10, 0, 1, 5, 5},
        SegCase{"crossing far from the origin", 1000, 2000, 1010, 2010, 1000, 2010, 1010, 2000, 1,
                1005, 2005},
        SegCase{"shared end", 0, 0, 4, 3, 4, 3, 9, -1, 1, 4, 3},
        SegCase{"collinear overlapping with a shared end", 0, 0, 10, 0, 0, 0, 5, 0, 1, 0, 0},
        // The lines cross at (1.001, 1.001), 0.001 beyond B.
        SegCase{"0.001 beyond an end", 0, 0, 1, 1, 1.5f, 0.502f, 0.6f, 1.402f, 1, 1.001f, 1.001f},
        // (1.003, 1.003) is 0.003 beyond B: too far.
        SegCase{"0.003 beyond an end", 0, 0, 1, 1, 1.5f, 0.506f, 0.6f, 1.406f, 0, 0, 0},
        SegCase{"parallel overlapping", 0, 0, 10, 0, 2, 0, 12, 0, 0, 0, 0},
        SegCase{"parallel apart, boxes overlapping", 0, 0, 10, 10, 1, 0, 11, 10, 0, 0, 0},
        SegCase{"boxes apart", 0, 0, 1, 1, 2, 0, 3, 1, 0, 0, 0}));

// ---- sideways offsets -----------------------------------------------------------

struct OffCase {
  const char* name;
  // Left and right are seen when travelling from P1 to P2. Side 1 means left, and both 0 and -1
  // mean right.
  int side;
  float x1, y1, x2, y2, d;
  float ox1, oy1, ox2, oy2;
};
void PrintTo(const OffCase& c, std::ostream* os) { *os << c.name; }

class Offset : public ::testing::TestWithParam<OffCase> {};

TEST_P(Offset, MovedSegment) {
  const OffCase& c = GetParam();
  float ox1, oy1, ox2, oy2;
  offseg(c.side, c.x1, c.y1, c.x2, c.y2, c.d, ox1, oy1, ox2, oy2);
  EXPECT_FLOAT_EQ(ox1, c.ox1);
  EXPECT_FLOAT_EQ(oy1, c.oy1);
  EXPECT_FLOAT_EQ(ox2, c.ox2);
  EXPECT_FLOAT_EQ(oy2, c.oy2);
}

// Only the size of d counts, so -2 on side 1 still moves the segment 2 to the left. When P1 equals
// P2 there is no direction to offset from, and all four outputs become NONE.
INSTANTIATE_TEST_SUITE_P(
    Table, Offset,
    ::testing::Values(OffCase{"side 1: left", 1, 0, 0, 10, 0, 2, 0, 2, 10, 2},
                      OffCase{"side -1: right", -1, 0, 0, 10, 0, 2, 0, -2, 10, -2},
                      OffCase{"side 0: right", 0, 0, 0, 10, 0, 2, 0, -2, 10, -2},
                      OffCase{"negative d keeps the side", 1, 0, 0, 10, 0, -2, 0, 2, 10, 2},
                      OffCase{"left of a downward segment", 1, 3, 5, 3, -5, 1, 4, 5, 4, -5},
                      OffCase{"d = 0: unchanged", 1, 1, 2, 7, 9, 0, 1, 2, 7, 9},
                      OffCase{"P1 = P2", 1, 4, 4, 4, 4, 1, NONE, NONE, NONE, NONE}));

// Callers may offset a segment in place. If offseg stored y1 = 1.5 and then read it again to find
// the direction, the segment would tilt, so every input must be used before its output is written.
TEST(Offset, InputsMayBeTheOutputs) {
  float x1 = 0, y1 = 0, x2 = 10, y2 = 0;
  offseg(1, x1, y1, x2, y2, 1.5f, x1, y1, x2, y2);
  EXPECT_FLOAT_EQ(x1, 0);
  EXPECT_FLOAT_EQ(y1, 1.5f);
  EXPECT_FLOAT_EQ(x2, 10);
  EXPECT_FLOAT_EQ(y2, 1.5f);
}

// ---- band crossings ---------------------------------------------------------------

struct BandCase {
  const char* name;
  // The band is the set of points within e of the segment from A to B, including a disc of radius
  // e around each end. The line goes through (x1, y1) and (x2, y2) and must have constant X or
  // constant Y.
  float e, x1, y1, x2, y2, ax, ay, bx, by;
  int c;
  float lo, hi;  // the stretch along the line
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class Band : public ::testing::TestWithParam<BandCase> {};

TEST_P(Band, StretchWithinTheBand) {
  const BandCase& b = GetParam();
  int c = -1;
  // The largest count expected in the table is 6, which fits in the 8 places.
  float u[8], v[8];
  bandln(b.e, b.x1, b.y1, b.x2, b.y2, b.ax, b.ay, b.bx, b.by, c, u, v);
  ASSERT_EQ(c, b.c);
  // With no points, lo and hi would keep their starting values of 1e30 and -1e30, so there is no
  // stretch to compare.
  if (c == 0) return;
  const bool vertical = b.x1 == b.x2;
  float lo = 1e30f, hi = -1e30f;
  for (int i = 0; i < c; ++i) {
    // every point lies on the line
    if (vertical)
      EXPECT_FLOAT_EQ(u[i], b.x1);
    else
      EXPECT_FLOAT_EQ(v[i], b.y1);
    // The order of the points is not part of the check, so the stretch is taken from the smallest
    // and largest position.
    const float along = vertical ? v[i] : u[i];
    lo = std::min(lo, along);
    hi = std::max(hi, along);
  }
  EXPECT_NEAR(lo, b.lo, 1e-4);
  EXPECT_NEAR(hi, b.hi, 1e-4);
}

// In the slanted row, the distance from (x, 2) to the segment's line is (4 x 2 - 3x) / 5, which
// gives the limits 1 and 13 / 3. The line also touches the disc around (4, 3) at (4, 2), but the
// count of 2 leaves that point out. In the row with the segment on the line, the caps give 0 and
// 10 and the discs give -1, 1, 9 and 11, hence 6 points.
INSTANTIATE_TEST_SUITE_P(
    Table, Band,
    ::testing::Values(
        // a vertical line through the middle of a horizontal segment: the two
        // long sides of the rectangle
        BandCase{"across the middle", 1, 5, -10, 5, 10, 0, 0, 10, 0, 2, -1, 1},
        // beyond an end: only the end disc
        BandCase{"through an end disc", 1, -0.5f, -10, -0.5f, 10, 0, 0, 10, 0, 2,
                 -std::sqrt(0.75f), std::sqrt(0.75f)},
        // a horizontal line over a slanted segment of length 5: the two long
        // sides, |1.6 - 0.6 x| <= 1
        BandCase{"constant Y over a slanted segment", 1, -20, 2, 20, 2, 0, 0, 4, 3, 2, 1,
                 13.0f / 3.0f},
        // the segment on the line: the two end caps and both end discs
        BandCase{"segment on the line", 1, 5, -20, 5, 20, 5, 0, 5, 10, 6, -1, 11},
        BandCase{"line of neither kind", 1, 0, 0, 1, 1, 0, 0, 10, 0, 0, 0, 0}));

// ---- tangent arcs ---------------------------------------------------------------------

TEST(TangentArc, PointsRunFromTheTargetBackToTheStart) {
  // Tangent along +X at the origin, through (10, 2): centre (0, 26), rho 26.
  float x[11], y[11], z[11], rho = 0;
  int n = 0, err = -1;
  // The arguments are P1, P2 and P3: the arc starts at P1, heads towards P2 and ends at P3. The
  // radius is (10 x 10 + 2 x 2) / (2 x 2) = 26.
  arcpts(0, 0, 0, 1, 0, 0, 10, 2, 0, n, x, y, z, rho, err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(n, 11);
  EXPECT_FLOAT_EQ(rho, 26);
  EXPECT_NEAR(x[0], 10, 1e-5);
  EXPECT_NEAR(y[0], 2, 1e-4);
  EXPECT_NEAR(x[10], 0, 1e-5);
  EXPECT_NEAR(y[10], 0, 1e-5);
  // The points are evenly spaced along the tangent, not along the arc, so x falls by exactly one
  // tenth of the abscissa each time. The second check confirms that they still lie on the circle.
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(x[i], 10.0f - static_cast<float>(i), 1e-4) << i;
    EXPECT_NEAR(std::hypot(x[i], y[i] - 26.0f), 26.0f, 1e-3) << i;
    EXPECT_FLOAT_EQ(z[i], 0);
  }
}

TEST(TangentArc, RadiusIsRaisedToTheAbscissaPlusHalf) {
  // Through (4, 3) the tangent circle's radius is 25 / 6, below 4 + 0.5.
  float x[11], y[11], z[11], rho = 0;
  int n = 0, err = -1;
  // The tangent circle through (4, 3) has radius (16 + 9) / 6, about 4.17, so the lower limit of
  // 4.5 applies. A circle that large no longer passes through (4, 3).
  arcpts(0, 0, 0, 1, 0, 0, 4, 3, 0, n, x, y, z, rho, err);
  EXPECT_EQ(err, 0);
  EXPECT_FLOAT_EQ(rho, 4.5f);
}

TEST(TangentArc, TripCountOfTheSinglePrecisionStepCanBeTen) {
  // With the abscissa 0.75 the single-precision step -0.075 makes the trip
  // count expression fall just short of 11: the point at the start is left
  // out.
  float x[11], y[11], z[11], rho = 0;
  int n = 0, err = -1;
  arcpts(0, 0, 0, 1, 0, 0, 0.75f, 1, 0, n, x, y, z, rho, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(n, 10);
  EXPECT_NEAR(x[0], 0.75f, 1e-6);
  // The tenth point is at 0.75 - 9 x 0.075 = 0.075, just above this bound.
  EXPECT_GT(x[9], 0.07f);  // the last point stops one step short of P1
}

struct ArcErr {
  const char* name;
  // Three points, each as x, y, z: the start P1, the tangent point P2 and the target P3.
  float p[9];
};
void PrintTo(const ArcErr& c, std::ostream* os) { *os << c.name; }
class TangentArcError : public ::testing::TestWithParam<ArcErr> {};

TEST_P(TangentArcError, OnePointAtTheOrigin) {
  const float* p = GetParam().p;
  float x[11], y[11], z[11], rho = 7;
  // Starting from 5 proves that the error path really writes the first point.
  x[0] = y[0] = z[0] = 5;
  int n = 0, err = 0;
  arcpts(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], n, x, y, z, rho, err);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(x[0], 0);
  EXPECT_EQ(y[0], 0);
  EXPECT_EQ(z[0], 0);
}

// None of these inputs fixes a circle: the target lies on the tangent line, or P1 and P2 give no
// direction. The single point returned is the origin and not P1, as the row starting at (2, 2, 0)
// shows.
INSTANTIATE_TEST_SUITE_P(Table, TangentArcError,
                         ::testing::Values(ArcErr{"collinear", {0, 0, 0, 1, 1, 1, 3, 3, 3}},
                                           ArcErr{"P1 = P2", {2, 2, 0, 2, 2, 0, 5, 1, 0}},
                                           ArcErr{"P3 behind on the line", {0, 0, 0, 1, 0, 0, -4, 0, 0}}));

// ---- points along a segment ------------------------------------------------------------

struct DivCase {
  const char* name;
  float x2, step;
  int n;
};
void PrintTo(const DivCase& c, std::ostream* os) { *os << c.name; }
class Division : public ::testing::TestWithParam<DivCase> {};

TEST_P(Division, EvenPartsEndingOnTheEnd) {
  const DivCase& c = GetParam();
  // The largest result is 1000 parts, which needs 1001 points. A caller's arrays must have that
  // room when the step is small.
  std::vector<float> x(1001), y(1001), z(1001);
  int n = 0;
  segdiv(0, 0, 1, c.x2, 0, 1, c.step, n, x, y, z);
  ASSERT_EQ(n, c.n);
  EXPECT_EQ(x[0], 0);
  // The last point must equal the given end exactly. Adding up steps could miss it by a rounding
  // error.
  EXPECT_EQ(x[n - 1], c.x2);
  for (int i = 0; i < n; ++i) {
    // The parts are equal, so they are usually longer than the step asked for. Every expected n is
    // at least 2, so the division is valid.
    EXPECT_NEAR(x[i], c.x2 * static_cast<float>(i) / static_cast<float>(n - 1), 1e-4) << i;
    EXPECT_EQ(y[i], 0);
    EXPECT_EQ(z[i], 1);
  }
}

// The number of parts is the whole number of steps in the length: 10 / 3.2 gives 3 parts and 4
// points. Two whole steps, as in 10 / 4.9, are not enough to divide, so only the ends come back.
// The very short length holds five steps but is still not divided.
INSTANTIATE_TEST_SUITE_P(Table, Division,
                         ::testing::Values(DivCase{"two whole steps: the ends", 10, 4.9f, 2},
                                           DivCase{"three whole steps", 10, 3.2f, 4},
                                           DivCase{"step below 1e-6", 10, 1e-7f, 2},
                                           DivCase{"length below 0.0001", 0.00005f, 0.00001f, 2},
                                           DivCase{"capped at 1000 parts", 10, 0.001f, 1001},
                                           DivCase{"huge count capped", 1000, 1e-6f, 1001}));

// ---- the small routines ---------------------------------------------------------------------

TEST(Primitives, DistancesAngles) {
  float d;
  pdist(1, 2, 3, 4, 6, 15, d);
  EXPECT_FLOAT_EQ(d, 13);
  dstlin(3, 4, 0, 0, 0, 0, 10, 0, 0, d);
  EXPECT_FLOAT_EQ(d, 4);
  dstlin(3, 4, 0, 1, 1, 1, 1, 1, 1, d);
  EXPECT_EQ(d, NONE);
  dstll(0, 0, 0, 1, 0, 0, 0, 0, 5, 0, 1, 5, d);  // X axis and a Y line at z = 5
  EXPECT_FLOAT_EQ(d, 5);
  // These parallel lines are 1 apart, yet the result is NONE. A caller that needs their distance
  // must get it another way, for example from a point and a line.
  dstll(0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 1, 0, d);  // parallel
  EXPECT_EQ(d, NONE);

  float a;
  angle2(0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0, a);
  EXPECT_FLOAT_EQ(a, std::acos(0.0f));
  // The angle is between lines rather than directions, so reversing one of them changes nothing
  // and the result stays between 0 and a right angle.
  angle2(0, 0, 0, 1, 0, 0, 5, 5, 5, 2, 5, 5, a);  // opposite directions: same line angle 0
  EXPECT_FLOAT_EQ(a, 0);
  angle2(0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, a);
  EXPECT_NEAR(a, 0.785398f, 1e-6);
  angle2(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, a);
  EXPECT_EQ(a, NONE);

  float vx, vy, vz;
  // The vectors run from the first point to the second and from the third to the fourth, so the
  // offsets (1, 1, 1) and (5, 5, 5) must cancel out.
  cross3(1, 1, 1, 2, 1, 1, 5, 5, 5, 5, 6, 5, vx, vy, vz);  // x cross y
  EXPECT_EQ(vx, 0);
  EXPECT_EQ(vy, 0);
  EXPECT_EQ(vz, 1);
}

TEST(Primitives, TurnsAndRayTest) {
  float a;
  // The area has a sign: positive for a counter-clockwise triangle, negative for a clockwise one.
  // Swapping the last two points turns 6 into -6.
  area3(0, 0, 4, 0, 0, 3, a);
  EXPECT_FLOAT_EQ(a, 6);
  area3(0, 0, 0, 3, 4, 0, a);
  EXPECT_FLOAT_EQ(a, -6);

  struct Turn {
    float p[6];
    int side3, sidet;  // sidet of directions P1P2 and P2P3
  };
  const Turn turns[] = {
      {{0, 0, 1, 0, 1, 1}, 1, 1},            // left
      {{0, 0, 1, 0, 1, -1}, -1, -1},         // right
      {{0, 0, 1, 0, 2, 0}, 0, 0},            // collinear
      {{0, 0, 1, 0, 2, 0.00005f}, 1, 0},     // a hair to the left: sidet calls it straight
  };
  for (const Turn& t : turns) {
    int s = 9;
    side3(t.p[0], t.p[1], t.p[2], t.p[3], t.p[4], t.p[5], s);
    EXPECT_EQ(s, t.side3) << t.p[5];
    // sidet compares two directions given as four points, so P2 is passed twice: as the end of the
    // first and the start of the second.
    sidet(t.p[0], t.p[1], t.p[2], t.p[3], t.p[2], t.p[3], t.p[4], t.p[5], s);
    EXPECT_EQ(s, t.sidet) << t.p[5];
  }

  struct Ray {
    float x, y;
    int s;
  };
  // segment (0, 0) - (10, 10)
  const Ray rays[] = {{5, 1, 1}, {5, 9, -1}, {5, 5, 0}, {0, -1, 1}, {10, 20, -1}, {11, 0, 0}};
  for (const Ray& r : rays) {
    int s = 9;
    crossv(0, 0, 10, 10, r.x, r.y, s);
    EXPECT_EQ(s, r.s) << r.x << "," << r.y;
  }
  int s = 9;
  crossv(3, 0, 3, 10, 3, 5, s);  // vertical segment
  EXPECT_EQ(s, 0);
}

TEST(Primitives, PointsOnLinesAndCircles) {
  float x, y;
  ratpt(0, 0, 10, 20, 1, x, y);
  EXPECT_FLOAT_EQ(x, 5);
  EXPECT_FLOAT_EQ(y, 10);
  // The point is found by dividing by 1 + ratio, so a ratio of -1 has no finite answer.
  ratpt(0, 0, 10, 20, -1, x, y);
  EXPECT_EQ(x, NONE);
  EXPECT_EQ(y, NONE);

  // The last argument picks the end to extend from. The unit direction is (0.8, 0.6), so 10 back
  // from P1 gives (-8, -6).
  extpt(0, 0, 4, 3, 10, 1, x, y);  // beyond P1 away from P2
  EXPECT_FLOAT_EQ(x, -8);
  EXPECT_FLOAT_EQ(y, -6);
  extpt(0, 0, 4, 3, 5, 2, x, y);  // beyond P2
  EXPECT_FLOAT_EQ(x, 8);
  EXPECT_FLOAT_EQ(y, 6);
  extpt(1, 2, 4, 3, 0, 2, x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);
  extpt(1, 2, 1, 2, 3, 1, x, y);
  EXPECT_EQ(x, NONE);

  float p, q;
  // The first argument says whether the fixed value is x (1) or y (2). Here x = 4 is 3 from the
  // centre, leaving sqrt(25 - 9) = 4 each way, so y is 6 or -2. The larger value comes first.
  circax(1, 5, 1, 2, 4, p, q);  // x = 4 on circle (1, 2) r 5
  EXPECT_FLOAT_EQ(p, 6);
  EXPECT_FLOAT_EQ(q, -2);
  circax(2, 5, 1, 2, -2, p, q);  // y = -2
  EXPECT_FLOAT_EQ(p, 4);
  EXPECT_FLOAT_EQ(q, -2);

  float cx, cy;
  // Half the chord is 3, so a radius of 5 puts the centre 4 from the midpoint. The sign of the
  // radius picks the side, and a radius of 2 cannot span the chord.
  ctr2p(0, 0, 6, 0, 5, cx, cy);  // left of +X: above
  EXPECT_FLOAT_EQ(cx, 3);
  EXPECT_FLOAT_EQ(cy, 4);
  ctr2p(0, 0, 6, 0, -5, cx, cy);
  EXPECT_FLOAT_EQ(cy, -4);
  ctr2p(0, 0, 6, 0, 2, cx, cy);  // too small: the midpoint
  EXPECT_FLOAT_EQ(cx, 3);
  EXPECT_FLOAT_EQ(cy, 0);

  float ax, ay, bx, by;
  // The centres are 6 apart with equal radii, so the crossings lie at x = 3, 4 above and below.
  // The sign of r1 decides which of the two comes first.
  circ2(0, 0, 5, 6, 0, 5, ax, ay, bx, by);
  EXPECT_FLOAT_EQ(ax, 3);
  EXPECT_FLOAT_EQ(ay, -4);  // right of P1 -> P2 for positive r1
  EXPECT_FLOAT_EQ(bx, 3);
  EXPECT_FLOAT_EQ(by, 4);
  circ2(0, 0, -5, 6, 0, 5, ax, ay, bx, by);
  EXPECT_FLOAT_EQ(ay, 4);
  circ2(0, 0, 1, 6, 0, 1, ax, ay, bx, by);  // apart
  EXPECT_EQ(ax, NONE);
  EXPECT_EQ(by, NONE);
  // The centres are 1 apart, less than the difference of the radii, 10 - 1 = 9, so the circles
  // never meet.
  circ2(0, 0, 10, 1, 0, 1, ax, ay, bx, by);  // one inside the other
  EXPECT_EQ(ax, NONE);

  float w;
  chordw(5, 1, w);  // 2 sqrt(25 - 16)
  EXPECT_FLOAT_EQ(w, 6);
  chordw(0, 1, w);
  EXPECT_EQ(w, 0);
}

TEST(Primitives, MatrixRows) {
  const float r1[3] = {1, 2, 3}, r2[3] = {0, 1, 4}, r3[3] = {5, 6, 0};
  float u, v, w;
  // Each output is one row times the vector (1, 1, 2): 1 + 2 + 6 = 9, 1 + 8 = 9 and 5 + 6 = 11.
  matvec(1, 1, 2, u, v, w, 3, r1, r2, r3);
  EXPECT_EQ(u, 9);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(w, 11);
  float d;
  det3(3, r1, r2, r3, d);  // determinant 1
  EXPECT_FLOAT_EQ(d, 1);
  const float s3[3] = {3, 2, 1};
  det3(3, s3, r2, r3, d);  // 3 * -24 - 2 * -20 + 1 * -5 = -37
  // The result is the size of the determinant without its sign, so it cannot tell the orientation
  // of the rows.
  EXPECT_FLOAT_EQ(d, 37);
}

TEST(Primitives, NearSegments) {
  struct Near {
    const char* name;
    float s[8];
    float t;
    int flag;
  };
  // Each row reaches its answer differently. The crossing pair has no end near the other segment,
  // so only the crossing itself makes it near. In the third row the ends are about 0.054 apart,
  // but neither has a foot on the other segment, so the distance between ends must be tested too.
  const Near cases[] = {
      {"end close to the other's inside", {0, 0, 10, 0, 5, 0.05f, 5, 3}, 0.1f, 1},
      {"crossing", {0, 0, 10, 10, 0, 10, 10, 0}, 0.1f, 1},
      {"ends close, no foot", {0, 0, 1, 0, 1.05f, 0.02f, 2, 1}, 0.1f, 1},
      {"parallel apart", {0, 0, 10, 0, 0, 1, 10, 1}, 0.5f, 0},
      {"boxes apart", {0, 0, 1, 0, 5, 5, 6, 6}, 0.5f, 0},
  };
  for (const Near& c : cases) {
    int flag = -1;
    segnear(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7], c.t, flag);
    EXPECT_EQ(flag, c.flag) << c.name;
  }
}

}  // namespace

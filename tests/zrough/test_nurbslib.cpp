// Curve utilities: flattening (end points, flat and degenerate polygons,
// chords within the tolerance, growth of the buffer), splitting, the cubic
// between two points, the fitting of polylines and the vector routines.

#include "zrough/nurbslib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The curve of degree n at t, by de Casteljau in double precision.
Point3 eval(int n, const Point3* p, double t) {
  // Sixteen entries allow degrees up to 15; a higher n would write past the arrays.
  double x[16], y[16], z[16];
  for (int i = 0; i <= n; ++i) {
    x[i] = p[i].x;
    y[i] = p[i].y;
    z[i] = p[i].z;
  }
  for (int r = 1; r <= n; ++r) {
    // Each round leaves one point fewer, and the last one standing is the curve point. Going
    // upwards in j allows working in place, because entry j + 1 still holds the value of the
    // previous round. For degree 1, with x from 0 to 10 and t = 0.25, the single step gives 2.5.
    for (int j = 0; j <= n - r; ++j) {
      x[j] = (1 - t) * x[j] + t * x[j + 1];
      y[j] = (1 - t) * y[j] + t * y[j + 1];
      z[j] = (1 - t) * z[j] + t * z[j + 1];
    }
  }
  return Point3(static_cast<float>(x[0]), static_cast<float>(y[0]), static_cast<float>(z[0]));
}

double dist(const Point3& a, const Point3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The parameter of the curve point nearest q, searched near t0.
double param_of(int n, const Point3* p, const Point3& q, double lo, double hi) {
  // Each step drops the third of the interval next to the farther probe, so 200 steps shrink it
  // beyond double precision. This finds the nearest point only if the distance has a single
  // minimum between lo and hi, so callers should pass a narrow enough range.
  for (int it = 0; it < 200; ++it) {
    const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    if (dist(eval(n, p, a), q) < dist(eval(n, p, b), q)) hi = b; else lo = a;
  }
  return (lo + hi) / 2;
}

// Distance from q to the segment a b.
double seg_dist(const Point3& q, const Point3& a, const Point3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // The foot is found from x and y alone and gets z = 0 below, so this suits curves in that plane.
  // A segment of no length keeps t = 0 and gives the distance to a.
  double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return dist(q, Point3(static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy), 0));
}

// The library keeps its tolerances and the fitted segments between calls. Resetting around each
// test keeps the results independent of the order in which tests run.
class Nurbs : public testing::Test {
 protected:
  void SetUp() override { nurbslib_reset(); }
  void TearDown() override { nurbslib_reset(); }
};

// An S-shaped cubic whose middle point, at t = 0.5, is (20, 0) and so lies exactly on the chord
// between its ends. A flatness test that looked only at the middle would wrongly accept it as
// straight.
const Point3 kS[4] = {{0, 0, 0}, {10, 20, 0}, {30, -20, 0}, {40, 0, 0}};

// A segment is already its own chord, so even a tolerance of 0 must not lead to further division.
TEST_F(Nurbs, DegreeOneGivesItsTwoPoints) {
  const Point3 seg[2] = {{1, 2, 0}, {5, -3, 0}};
  std::vector<Point3> out;
  for (float tol : {0.0f, 1e-6f, 0.01f, 100.0f}) {
    ASSERT_EQ(bez_polyline(1, seg, out, tol), 2) << tol;
    EXPECT_EQ(out[0], seg[0]);
    EXPECT_EQ(out[1], seg[1]);
  }
}

// Inner control points on the line of the chord add nothing, even out of order. With coincident
// ends the result is two equal points, however far away the inner control points lie.
TEST_F(Nurbs, FlatAndDegenerateCubicsGiveTheirEnds) {
  struct Case {
    Point3 p[4];
  } cases[] = {
      {{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}},      // collinear
      {{{0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}}},      // collinear, folded back inside
      {{{5, 5, 0}, {100, 0, 0}, {-50, 80, 0}, {5, 5, 0}}},  // coincident ends
  };
  std::vector<Point3> out;
  for (const Case& c : cases) {
    ASSERT_EQ(bez_polyline(3, c.p, out, 0.01f), 2);
    EXPECT_EQ(out[0], c.p[0]);
    EXPECT_EQ(out[1], c.p[3]);
  }
}

TEST_F(Nurbs, ChordsStayWithinTheTolerance) {
  std::vector<Point3> out;
  int previous = 0;
  // The tolerances fall from one pass to the next, so the number of points may stay or grow but
  // not drop.
  for (float tol : {1.0f, 0.5f, 0.1f, 0.05f, 0.01f, 0.005f}) {
    const int n = bez_polyline(3, kS, out, tol);
    // The tolerance is kept squared, and the last call's value stays readable.
    EXPECT_EQ(bez_flat_tolerance2(), tol * tol);
    EXPECT_GE(n, previous) << tol;
    previous = n;
    ASSERT_EQ(static_cast<size_t>(n), out.size());
    EXPECT_EQ(out.front(), kS[0]);
    EXPECT_EQ(out.back(), kS[3]);
    // Every point lies on the curve, in order, and the curve between two
    // consecutive points stays within the tolerance of their chord.
    double t_prev = 0;
    for (int i = 1; i < n; ++i) {
      // The last point is given t = 1 directly, since the search only approaches the end of its
      // range. Starting at the previous parameter makes the search move forward along the curve.
      const double t = i == n - 1 ? 1.0 : param_of(3, kS, out[static_cast<size_t>(i)], t_prev, 1.0);
      EXPECT_LT(dist(eval(3, kS, t), out[static_cast<size_t>(i)]), 1e-3) << tol << " " << i;
      EXPECT_GT(t, t_prev);
      // Fifteen points inside each piece are compared with its chord; the margin of one percent
      // plus 1e-4 absorbs float rounding and the error of the searched parameter.
      for (int k = 1; k < 16; ++k) {
        const Point3 q = eval(3, kS, t_prev + (t - t_prev) * k / 16.0);
        EXPECT_LE(seg_dist(q, out[static_cast<size_t>(i - 1)], out[static_cast<size_t>(i)]),
                  tol * 1.01 + 1e-4)
            << tol << " " << i;
      }
      t_prev = t;
    }
  }
}

TEST_F(Nurbs, LongCubicOutgrowsTwoHundredPointsWithoutReallocating) {
  const Point3 big[4] = {{0, 0, 0}, {1000, 2000, 0}, {2000, -2000, 0}, {3000, 0, 0}};
  std::vector<Point3> out;
  const int n = bez_polyline(3, big, out, 0.01f);
  EXPECT_GT(n, 200);
  EXPECT_EQ(out.back(), big[3]);
  const Point3* data = out.data();
  const size_t cap = out.capacity();
  // The same curve flattened again into the same vector must reuse its storage, hence the
  // unchanged address and capacity.
  EXPECT_EQ(bez_polyline(3, big, out, 0.01f), n);
  EXPECT_EQ(out.data(), data);
  EXPECT_EQ(out.capacity(), cap);
  int count = 0;
  // This form also returns the count by reference. Degree 2 reads only the first three points, so
  // the curve ends at big[2].
  bez_polyline(2, big, count, out, 0.5f);
  EXPECT_EQ(static_cast<size_t>(count), out.size());
  EXPECT_EQ(out.back(), big[2]);
}

// Comparisons with NaN are false, and huge - (-huge) overflows a float to infinity, so a division
// that waits for flatness might never stop. The call has to return, with at least the two ends and
// the first point intact.
TEST_F(Nurbs, UnusableCoordinatesEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = 3e38f;
  const Point3 bad[4] = {{0, 0, 0}, {nan, 1, 0}, {huge, -huge, 0}, {1, 0, 0}};
  std::vector<Point3> out;
  EXPECT_GE(bez_polyline(3, bad, out, 0.01f), 2);
  EXPECT_EQ(out.front(), bad[0]);
}

TEST_F(Nurbs, HigherDegreesStayInsideTheirArrays) {
  // A quartic (a five-point curve) flattens onto its own curve.
  const Point3 q[5] = {{0, 0, 0}, {1, 3, 0}, {2, -3, 0}, {3, 3, 0}, {4, 0, 0}};
  std::vector<Point3> out;
  const int n = bez_polyline(4, q, out, 0.01f);
  ASSERT_GT(n, 2);
  EXPECT_EQ(out.back(), q[4]);
  for (const Point3& pt : out) {
    double best = 1e9;
    // The flattened points carry no parameter, so each is compared with 2001 points spread along
    // the true curve.
    for (int i = 0; i <= 2000; ++i) best = std::fmin(best, dist(eval(4, q, i / 2000.0), pt));
    EXPECT_LT(best, 0.01);
  }
  // Beyond the largest degree only its points are used.
  std::vector<Point3> many(40);
  for (size_t i = 0; i < many.size(); ++i) many[i] = Point3(static_cast<float>(i), (i % 2) * 1.0f, 0);
  bez_polyline(39, many.data(), out, 0.01f);
  // The degree is cut to the limit, so the curve ends at that control point and not at the
  // fortieth.
  EXPECT_EQ(out.back(), many[BEZ_MAX_DEGREE]);
  // Arrays of this size are enough for whatever degree is asked, because the split applies the
  // same limit.
  Point3 left[BEZ_MAX_DEGREE + 1], right[BEZ_MAX_DEGREE + 1];
  bez_split(39, many.data(), 0.5f, left, right);
  EXPECT_EQ(right[BEZ_MAX_DEGREE], many[BEZ_MAX_DEGREE]);
}

// This is a squared distance: 0.005 times 0.005.
TEST_F(Nurbs, InitialFlatteningTolerance) { EXPECT_EQ(bez_flat_tolerance2(), 2.5e-05f); }

// The left part covers 0 to t and the right part t to 1, each with its own parameter from 0 to 1.
// For t = 0.37 and u = 0.5 the left point matches the whole curve at 0.185 and the right one at
// 0.685.
TEST_F(Nurbs, SplitRebuildsTheCurve) {
  for (float t : {0.0f, 1.0f, 0.37f}) {
    Point3 left[4], right[4];
    bez_split(3, kS, t, left, right);
    EXPECT_EQ(left[0], kS[0]);
    EXPECT_EQ(right[3], kS[3]);
    for (int k = 0; k <= 10; ++k) {
      const double u = k / 10.0;
      EXPECT_LT(dist(eval(3, left, u), eval(3, kS, t * u)), 1e-4) << t << " " << u;
      EXPECT_LT(dist(eval(3, right, u), eval(3, kS, t + (1 - t) * u)), 1e-4) << t << " " << u;
    }
  }
  Point3 left[4], right[4];
  // At the ends of the range one part shrinks to a single repeated point and the other is an exact
  // copy, without rounding.
  bez_split(3, kS, 0.0f, left, right);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(left[i], kS[0]);
    EXPECT_EQ(right[i], kS[i]);
  }
  bez_split(3, kS, 1.0f, left, right);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(left[i], kS[i]);
    EXPECT_EQ(right[i], kS[3]);
  }
  // A segment splits into two segments.
  bez_split(1, kS, 0.25f, left, right);
  // A quarter of the way from (0, 0) to (10, 20) is (2.5, 5), shared by both parts.
  EXPECT_EQ(left[1], Point3(2.5f, 5, 0));
  EXPECT_EQ(right[0], Point3(2.5f, 5, 0));
  EXPECT_EQ(right[1], kS[1]);
}

// The first length belongs to the handle at p1 and the second to the one at p2. The outer points
// p0 and p3 only give directions and are not on the cubic. With both lengths 0 the handles fall
// onto the ends.
TEST_F(Nurbs, CubicBetweenTwoPoints) {
  const Point3 p0(-1, 0, 0), p1(0, 0, 0), p2(10, 5, 0), p3(10, 6, 0);
  Point3 q[4];
  bez_cubic(p0, p1, p2, p3, q, 0.0f, 0.0f);
  EXPECT_EQ(q[0], p1);
  EXPECT_EQ(q[1], p1);
  EXPECT_EQ(q[2], p2);
  EXPECT_EQ(q[3], p2);
  bez_cubic(p0, p1, p2, p3, q, 2.0f, 3.0f);
  EXPECT_EQ(q[0], p1);
  EXPECT_EQ(q[1], Point3(2, 0, 0));   // leaves p1 along p0 -> p1
  EXPECT_EQ(q[2], Point3(10, 2, 0));  // reaches p2 along p3 -> p2
  EXPECT_EQ(q[3], p2);
}

// ---------------------------------------------------------------------------

TEST_F(Nurbs, FitOfFewPoints) {
  const Point3 p[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  // A single point leaves no segment, so callers have to look at the count before asking for one.
  EXPECT_EQ(bez_fit(1, p), 1);
  EXPECT_EQ(bez_segment_count(), 0);
  bez_fit(2, p);
  ASSERT_EQ(bez_segment_count(), 1);
  EXPECT_EQ(bez_segment_size(0), 2);
  // Three points still give two straight pieces, not a cubic. Each fit replaces the previous
  // result: the count becomes 2, not 3.
  bez_fit(3, p);
  ASSERT_EQ(bez_segment_count(), 2);
  Point3 got[4];
  int count = 0;
  bez_get_segment(1, count, got);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(got[0], p[1]);
  EXPECT_EQ(got[1], p[2]);
}

// Points taken from a true cubic must not be broken into several pieces. The far end is allowed a
// larger error than the start, 1e-4 against 1e-5.
TEST_F(Nurbs, SamplesOfOneCubicGiveOneCubic) {
  const Point3 c[4] = {{0, 0, 0}, {3, 1, 0}, {7, 1, 0}, {10, 0, 0}};
  std::vector<Point3> samples;
  for (int i = 0; i <= 30; ++i) samples.push_back(eval(3, c, i / 30.0));
  bez_fit(static_cast<int>(samples.size()), samples.data());
  ASSERT_EQ(bez_segment_count(), 1);
  Point3 got[4];
  int count = 0;
  bez_get_segment(0, count, got);
  ASSERT_EQ(count, 4);
  EXPECT_LT(dist(got[0], samples.front()), 1e-5);
  EXPECT_LT(dist(got[3], samples.back()), 1e-4);
  // Its flattening follows the samples.
  std::vector<Point3> poly;
  ASSERT_GE(bez_segment_polyline(0, poly, 0.01f), 2);
  for (const Point3& q : poly) {
    double best = 1e9;
    // The fit may use another parameter than the source curve, so nearness to the curve is tested
    // and not equality at the same t.
    for (int i = 0; i <= 1000; ++i) best = std::fmin(best, dist(eval(3, c, i / 1000.0), q));
    EXPECT_LT(best, 0.05);
  }
}

TEST_F(Nurbs, CollinearPointsGiveOneCubicOnTheirLine) {
  const Point3 p[4] = {{0, 0, 0}, {1, 2, 0}, {2.5f, 5, 0}, {4, 8, 0}};
  bez_fit(4, p);
  ASSERT_EQ(bez_segment_count(), 1);
  // Four points in a line stay a cubic with four control points; they are not reduced to a
  // two-point segment.
  ASSERT_EQ(bez_segment_size(0), 4);
  Point3 got[4];
  int count = 0;
  bez_get_segment(0, count, got);
  for (const Point3& q : got) EXPECT_NEAR(q.y, 2 * q.x, 1e-3);
  EXPECT_LT(dist(got[0], p[0]), 1e-5);
  EXPECT_LT(dist(got[3], p[3]), 1e-4);
}

// The 401 points follow a sine from x = 0 to 20, a little over three periods, which takes more
// than one cubic.
TEST_F(Nurbs, WavyPolylineGivesAConnectedChain) {
  std::vector<Point3> p;
  for (int i = 0; i <= 400; ++i)
    p.emplace_back(i * 0.05f, static_cast<float>(std::sin(i * 0.05)), 0.0f);
  bez_fit(static_cast<int>(p.size()), p.data());
  const int n = bez_segment_count();
  ASSERT_GT(n, 1);
  Point3 prev[4], cur[4];
  int pc = 0, cc = 0;
  bez_get_segment(0, pc, prev);
  EXPECT_LT(dist(prev[0], p.front()), 1e-4);
  for (int k = 1; k < n; ++k) {
    bez_get_segment(k, cc, cur);
    ASSERT_GE(cc, 2);
    // The joint is compared exactly: each segment must start with the very values that ended the
    // one before, or the chain would have gaps.
    EXPECT_EQ(cur[0], prev[pc - 1]) << k;
    for (int i = 0; i < cc; ++i) prev[i] = cur[i];
    // Segments can have different numbers of points, so the count is carried along to find the end
    // of the previous one.
    pc = cc;
  }
  EXPECT_LT(dist(prev[pc - 1], p.back()), 1e-4);
}

TEST_F(Nurbs, FitLimits) {
  // A zigzag needs a straight segment per step: the table stops at 2000.
  std::vector<Point3> zig;
  // The 3000 points make 2999 steps, more than the table can hold. The fit keeps the first ones
  // and drops the rest.
  for (int i = 0; i < 3000; ++i) zig.emplace_back(static_cast<float>(i), (i % 2) * 10.0f, 0.0f);
  bez_fit(static_cast<int>(zig.size()), zig.data());
  EXPECT_EQ(bez_segment_count(), BEZ_FIT_MAX_SEGMENTS);
  // Valid indices run from 0 to the count minus 1; outside them the size is 0.
  EXPECT_EQ(bez_segment_size(BEZ_FIT_MAX_SEGMENTS), 0);
  EXPECT_EQ(bez_segment_size(-1), 0);
  // More points than the fit reads: no fit.
  std::vector<Point3> many(BEZ_FIT_MAX_POINTS + 1);
  for (size_t i = 0; i < many.size(); ++i) many[i].x = static_cast<float>(i);
  // One point too many is refused outright, and the segments of the previous fit are cleared as
  // well.
  EXPECT_EQ(bez_fit(static_cast<int>(many.size()), many.data()), 1);
  EXPECT_EQ(bez_segment_count(), 0);
  // Coincident points fit too, with straight pieces.
  std::vector<Point3> same(6, Point3(1, 1, 1));
  bez_fit(6, same.data());
  EXPECT_GE(bez_segment_count(), 1);
}

// ---------------------------------------------------------------------------

TEST_F(Nurbs, CircleThroughThreePoints) {
  float r = 0;
  Point3 c, n;
  // Points on one line have no circle, which gives -1.
  EXPECT_EQ(vec_circle3({0, 0, 0}, {1, 1, 1}, {3, 3, 3}, r, c, n), -1);
  // The right angle at the origin makes the side from (2, 0) to (0, 2) a diameter, so the centre
  // is (1, 1) and the radius the root of 2. The normal follows the order of the points, here
  // towards +z.
  ASSERT_EQ(vec_circle3({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, r, c, n), 0);
  EXPECT_FLOAT_EQ(r, std::sqrt(2.0f));
  EXPECT_EQ(c, Point3(1, 1, 0));
  EXPECT_EQ(n, Point3(0, 0, 1));
}

TEST_F(Nurbs, Projections) {
  const Point3 a(0, 0, 0), b(4, 0, 0);
  // The result tells where the foot fell: 0 within the segment, 1 before a and 2 beyond b, with
  // the point moved to that end. At x = 4.002 the foot is past b by less than the tolerance, so it
  // counts as within and is not moved.
  struct Case {
    Point3 p;
    int result;
    Point3 r;
  } cases[] = {
      {{6, 1, 0}, 2, b}, {{-1, 1, 0}, 1, a}, {{1, 3, 2}, 0, {1, 0, 0}}, {{4.002f, 1, 0}, 0, {4.002f, 0, 0}},
  };
  for (const Case& k : cases) {
    Point3 r(9, 9, 9);
    EXPECT_EQ(vec_project_segment(k.p, a, b, r), k.result) << k.p.x;
    EXPECT_EQ(r, k.r) << k.p.x;
  }
  Point3 r;
  // A segment of no length still has a nearest point, its start. A line through two equal points
  // has no direction, so the line form below fails with -1.
  EXPECT_EQ(vec_project_segment({5, 5, 5}, a, a, r), 1);
  EXPECT_EQ(r, a);
  EXPECT_EQ(vec_project_line({7, 2, 0}, a, b, r), 0);
  EXPECT_EQ(r, Point3(7, 0, 0));
  EXPECT_EQ(vec_project_line({7, 2, 0}, a, a, r), -1);
  EXPECT_EQ(vec_project_plane({1, 2, 3}, a, b, {0, 4, 0}, r), 0);
  EXPECT_EQ(r, Point3(1, 2, 0));
  EXPECT_EQ(vec_project_plane({1, 2, 3}, a, b, {8, 0, 0}, r), -1);

  // Line against the plane z = 1.
  const Point3 q(0, 0, 1), nz(0, 0, 2);
  EXPECT_EQ(vec_line_plane({1, 1, 5}, {0, 0, -1}, q, nz, r), 1);
  EXPECT_EQ(r, Point3(1, 1, 1));
  EXPECT_EQ(vec_line_plane({1, 1, 1}, {1, 0, 0}, q, nz, r), 2);
  EXPECT_EQ(vec_line_plane({1, 1, 3}, {1, 0, 0}, q, nz, r), 0);
  EXPECT_EQ(vec_line_plane({1, 1, 3}, {1, 0, 0}, q, {0, 0, 0}, r), -1);
}

TEST_F(Nurbs, DistancesAndTests) {
  const Point3 o(0, 0, 0), x(2, 0, 0), y(0, 2, 0);
  EXPECT_FLOAT_EQ(vec_plane_dist2({5, 5, 3}, o, x, y), 9.0f);
  // A squared distance cannot be negative, so -1 marks a plane, or below a line, that its points
  // do not define.
  EXPECT_EQ(vec_plane_dist2({5, 5, 3}, o, x, x), -1.0f);
  EXPECT_FLOAT_EQ(vec_line_dist2({1, 3, 4}, o, x), 25.0f);
  EXPECT_EQ(vec_line_dist2({1, 3, 4}, o, o), -1.0f);
  EXPECT_EQ(vec_in_plane({3, 1, 0.0005f}, o, x, y), 1);
  EXPECT_EQ(vec_in_plane({3, 1, 0.01f}, o, x, y), 0);
  EXPECT_EQ(vec_in_plane({3, 1, 5}, o, x, x), 1);  // degenerate plane
  // The line runs on past its two points, so x = -7 is on it; the segment tests below stop at the
  // ends.
  EXPECT_EQ(vec_on_line({-7, 0, 0}, o, x), 1);
  EXPECT_EQ(vec_on_line({1, 1, 0}, o, x), 0);
  EXPECT_EQ(vec_collinear(o, x, {7, 0, 0}), 1);
  EXPECT_EQ(vec_collinear(o, o, {7, 7, 0}), 1);
  EXPECT_EQ(vec_collinear(o, x, y), 0);
  EXPECT_EQ(vec_on_segment({1, 0, 0}, o, x), 1);
  EXPECT_EQ(vec_on_segment({3, 0, 0}, o, x), 0);
  EXPECT_EQ(vec_on_segment({1, 1, 0}, o, x), 0);
  // A segment of no length acts as a point with the tolerance around it.
  EXPECT_EQ(vec_on_segment({0, 0, 0.0001f}, o, o), 1);
  // Before the start the distance is taken to that end: 3 and 4 give 25. Over the segment only the
  // height of 4 counts, giving 16.
  EXPECT_FLOAT_EQ(vec_segment_dist2({-3, 4, 0}, o, x), 25.0f);
  EXPECT_FLOAT_EQ(vec_segment_dist2({1, 4, 0}, o, x), 16.0f);
  EXPECT_FLOAT_EQ(vec_segment_dist2({5, 4, 0}, o, x), 25.0f);
  // Opposite directions count as parallel.
  EXPECT_EQ(vec_parallel({1, 0, 0}, {-3, 0, 0}), 1);
  EXPECT_EQ(vec_parallel({1, 0, 0}, {0, 1, 0}), 0);
  EXPECT_EQ(vec_equal({1, 1, 1}, {1, 1, 1.0005f}), 1);
  EXPECT_EQ(vec_equal({1, 1, 1}, {1, 1, 1.01f}), 0);
  EXPECT_FLOAT_EQ(vec_triangle_area(o, x, y), 2.0f);
  // The cross product of x and y is (0, 0, 4); its dot product with (0, 0, 3) is 12, and half of
  // that is 6.
  EXPECT_FLOAT_EQ(vec_half_triple(o, x, y, {0, 0, 3}), 6.0f);
  EXPECT_EQ(vec_cross(x, y), Point3(0, 0, 4));
  EXPECT_EQ(vec_dot(x, y), 0.0f);
  EXPECT_EQ(vec_dist({1, 2, 2}, o), 3.0f);
  EXPECT_EQ(vec_dist2({1, 2, 2}, o), 9.0f);
  EXPECT_EQ(vec_length({0, 3, 4}), 5.0f);
  EXPECT_EQ(vec_length2({0, 3, 4}), 25.0f);
  EXPECT_EQ(vec_direction(o, {0, 0, 5}), Point3(0, 0, 1));
  EXPECT_EQ(vec_plane_normal(o, x, y), Point3(0, 0, 1));

  // Normalising below the tolerance leaves the vector as it is.
  Point3 tiny(0.0005f, 0, 0);
  // The length is returned even when the vector is too short to be scaled, so the caller can tell
  // the two outcomes apart.
  EXPECT_EQ(vec_normalize(tiny), 0.0005f);
  EXPECT_EQ(tiny, Point3(0.0005f, 0, 0));
  EXPECT_EQ(vec_unit({0, 0, -2}), Point3(0, 0, -1));
  // The tolerance applies to later calls: a difference of 0.05 now passes as equal, while 0.01 was
  // refused above.
  vec_set_tolerance(0.1f);
  EXPECT_EQ(vec_tolerance(), 0.1f);
  EXPECT_EQ(vec_equal({1, 1, 1}, {1, 1, 1.05f}), 1);
}

}  // namespace

// Point, distance and line routines: the point-to-segment family, the
// searches along a polyline, segment intersection with its end-touch rule,
// the turning angle, and the room checks of the point arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "numeric/distance.h"
#include "numeric/droite.h"
#include "numeric/point.h"
#include "numeric/trterror.h"
#include "tests/support/tempdir.h"
#include "tests/support/files.h"

namespace {

// Differs from every expected result, so finding it afterwards means the routine left its output
// alone.
constexpr float kUnset = -42.0f;

// One query point q against the segment p1 to p2, with the answer of each routine. All distances
// are squared, and t is the position of the foot, 0 at p1 and 1 at p2.
struct SegCase {
  const char* what;
  float p1[3], p2[3], q[3];
  float seg3;                // dpseg3
  float lin3, tlin3;         // dplin3
  float lin2, tlin2;         // dplin2
  float seg2, tseg2;         // dpseg2 (t unclamped)
  // 99999 stands for "no foot inside the segment". A foot exactly on an end still counts, as in
  // "at end" with t = 1.
  float pied, tpied;         // dpied2 (t untouched: kUnset)
  float segc, tsegc;         // dpsegc (t clamped)
};

// Shows where the routines part ways. In "after", q = (6,1) has its foot at t = 6/4 = 1.5: the
// line is 1 away, the segment end (4,0) is 2*2 + 1*1 = 5 away, dpseg2 still reports 1.5 while
// dpsegc reports 1, and dpied2 finds no foot. With both ends on one point the others fall back to
// the distance from p1 and t = 0.
TEST(PointToSegment, Family) {
  const SegCase cases[] = {
      {"before", {0, 0, 0}, {4, 0, 0}, {-1, 1, 0}, 2, 1, -0.25f, 1, -0.25f, 2, -0.25f, 99999, -0.25f, 2, 0},
      {"inside", {0, 0, 0}, {4, 0, 0}, {1, 2, 0}, 4, 4, 0.25f, 4, 0.25f, 4, 0.25f, 4, 0.25f, 4, 0.25f},
      {"after", {0, 0, 0}, {4, 0, 0}, {6, 1, 0}, 5, 1, 1.5f, 1, 1.5f, 5, 1.5f, 99999, 1.5f, 5, 1},
      {"at end", {0, 0, 0}, {4, 0, 0}, {4, 3, 0}, 9, 9, 1, 9, 1, 9, 1, 9, 1, 9, 1},
      {"degenerate", {1, 1, 0}, {1, 1, 0}, {2, 3, 0}, 5, 5, 0, 5, 0, 5, 0, 99999, kUnset, 5, 0},
      // Vertical segment: a segment in 3-D, a point in XY.
      {"vertical", {0, 0, 0}, {0, 0, 2}, {1, 0, 1}, 1, 1, 0.5f, 1, 0, 1, 0, 99999, kUnset, 1, 0},
      // Height counts in 3-D only.
      {"height", {0, 0, 0}, {4, 0, 0}, {2, 0, 3}, 9, 9, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f},
  };
  for (const SegCase& c : cases) {
    SCOPED_TRACE(c.what);
    float d = kUnset, t = kUnset;
    dpseg3(c.p1, c.p2, c.q, &d);
    EXPECT_FLOAT_EQ(d, c.seg3);
    dplin3(c.p1, c.p2, c.q, &d, &t);
    EXPECT_FLOAT_EQ(d, c.lin3);
    EXPECT_FLOAT_EQ(t, c.tlin3);
    dplin2(c.p1, c.p2, c.q, &d, &t);
    EXPECT_FLOAT_EQ(d, c.lin2);
    EXPECT_FLOAT_EQ(t, c.tlin2);
    dpseg2(c.p1, c.p2, c.q, &d, &t);
    EXPECT_FLOAT_EQ(d, c.seg2);
    EXPECT_FLOAT_EQ(t, c.tseg2);
    // Reset because dpied2 does not write t for a segment without length; the value left by dpseg2
    // would hide that.
    t = kUnset;
    dpied2(c.p1, c.p2, c.q, &d, &t);
    EXPECT_FLOAT_EQ(d, c.pied);
    EXPECT_FLOAT_EQ(t, c.tpied);
    dpsegc(c.p1, c.p2, c.q, &d, &t);
    EXPECT_FLOAT_EQ(d, c.segc);
    EXPECT_FLOAT_EQ(t, c.tsegc);
  }
}

TEST(PointToSegment, FootParameterInSinglePrecision) {
  // t = -((D . P1) + c) / L2 with c = -(D . Q), every step rounded to float:
  // far from the origin the two large dot products cancel.
  const float p1[3] = {10000.0f, 0, 0}, p2[3] = {10003.0f, 0, 0}, q[3] = {10001.0f, 1, 0};
  float d = 0, t = 0;
  dplin2(p1, p2, q, &d, &t);
  const float D = 3.0f;
  const float c = -(D * q[0] + 0.0f * q[1]);
  // With these numbers the products are 30000 and -30003, their sum is -3, and 3/9 gives a third.
  const float expect = -((D * p1[0] + 0.0f * p1[1]) + c) / (D * D);
  // Compared exactly, not within a tolerance, so a change in the order or precision of the steps
  // can show up here.
  EXPECT_EQ(t, expect);
}

// Several of these differ only in whether they take the root and whether they count z. For a and b
// the squares are 9, 49 and 9: dist2 gives 67 and dist3 its root, dist2p gives 58 without z and
// distp2 the root of that.
TEST(Products, DotCrossAndDistances) {
  const float a[3] = {1, 2, 3}, b[3] = {4, -5, 6};
  float r = 0, v[3];
  prodsc(a, b, &r);
  EXPECT_EQ(r, 12.0f);
  EXPECT_EQ(std::string(tvrsccs(), 9), "@(#)dista");
  prodvc(a, b, v);
  // The first component is 2*6 - 3*(-5) = 27; swapping a and b would turn all three signs.
  EXPECT_EQ(v[0], 27.0f);
  EXPECT_EQ(v[1], 6.0f);
  EXPECT_EQ(v[2], -13.0f);
  dist2(a, b, &r);
  EXPECT_EQ(r, 9.0f + 49.0f + 9.0f);
  dist3(a, b, &r);
  EXPECT_FLOAT_EQ(r, std::sqrt(67.0f));
  dist2p(a, b, &r);
  EXPECT_EQ(r, 58.0f);
  distp2(a, b, &r);
  EXPECT_FLOAT_EQ(r, std::sqrt(58.0f));
  // The large z would swamp the result if it were used: 3*3 + 4*4 = 25 comes from x and y alone.
  const float x = 4, y = 6, z = 1000;
  dist2c(a, &x, &y, &z, &r);
  EXPECT_EQ(r, 25.0f);
  norm2(b, &r);
  EXPECT_EQ(r, 77.0f);
  // The result is the second point minus the first, b - a, written to the first argument.
  vecdif(v, a, b);
  EXPECT_EQ(v[0], 3.0f);
  EXPECT_EQ(v[1], -7.0f);
  EXPECT_EQ(v[2], 3.0f);
}

// The square (0,0) (10,0) (10,10) (0,10) at z = 1, as points 2..5 of an
// array whose point 1 is far away.
std::vector<float> square() { return {500, 500, 0, 0, 0, 1, 10, 0, 1, 10, 10, 1, 0, 10, 1}; }

// Indices count points from 1, three floats each, and segment i joins points i and i + 1. The
// range 2 to 5 therefore has segments 2 to 4; the side from (0,10) back to (0,0) is not among
// them.
TEST(Searches, NearestSegmentAndVertex) {
  const std::vector<float> a = square();
  const int first = 2, last = 5;
  struct Case {
    float q[3];
    float dmin;
    // The query lies at the height of the square, so the plane and the 3-D search must agree.
    int seg;   // prsg2 and prsg3 (z = 1 in the query)
    int vtx;   // prpt2
    float vd;  // prpt2 distance
  };
  // In the first case (5,1) is equally far from points 2 and 3, 5*5 + 1*1 = 26, and the lower
  // index wins, as it does for segments.
  const Case cases[] = {
      {{5, 1, 1}, 1, 2, 2, 26},      // beside the first segment
      {{9, 1, 1}, 1, 2, 3, 2},       // equally near two segments: the lower index
      {{5, 5, 1}, 25, 2, 2, 50},     // equally near everything
      {{0, 15, 1}, 25, 4, 5, 25},    // beyond the last point
  };
  for (const Case& c : cases) {
    float dmin = 0;
    int i = -1;
    prsg2(a, &first, &last, c.q, &dmin, &i);
    EXPECT_EQ(i, c.seg) << c.q[0] << "," << c.q[1];
    EXPECT_FLOAT_EQ(dmin, c.dmin);
    prsg3(a, &first, &last, c.q, &dmin, &i);
    EXPECT_EQ(i, c.seg);
    EXPECT_FLOAT_EQ(dmin, c.dmin);
    prpt2(a, &first, &last, c.q, &dmin, &i);
    EXPECT_EQ(i, c.vtx);
    EXPECT_FLOAT_EQ(dmin, c.vd);
  }
}

// The searches start from a fixed largest distance and accept only something smaller. The nearest
// corner is 990 away in x and in y, 1960200 when squared, which is more than 99999, so the index
// comes back as 0. Callers must test for 0 before using it.
TEST(Searches, NothingBeatsTheStartValue) {
  const std::vector<float> a = square();
  const float far[3] = {1000, 1000, 1};
  const int first = 2, last = 5;
  float dmin = 0, foot[3] = {kUnset, kUnset, kUnset};
  int i = -1;
  prsg2(a, &first, &last, far, &dmin, &i);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(dmin, 99999.0f);
  prpt2(a, &first, &last, far, &dmin, &i);
  EXPECT_EQ(i, 0);
  const int one = 3;
  prsg3(a, &one, &one, far, &dmin, &i);  // a single point: no segment
  EXPECT_EQ(i, 0);
  prsgc(a, &one, &one, far, &dmin, &i, foot);
  EXPECT_EQ(i, 0);
  // prsgc starts from a far larger value than the other searches, so 1e37 is what it leaves when
  // there is no segment.
  EXPECT_EQ(dmin, 1e37f);
  EXPECT_EQ(foot[0], kUnset);
}

// prpied accepts a segment only if the perpendicular from the query meets it between its ends.
TEST(Searches, PerpendicularFoot) {
  const std::vector<float> a = square();
  const int first = 2, last = 5;
  float dmin = 0, foot[3] = {kUnset, kUnset, kUnset};
  int i = -1;
  const float beside[3] = {5, 1, 0};
  prpied(a, &first, &last, beside, &dmin, &i, foot);
  EXPECT_EQ(i, 2);
  EXPECT_FLOAT_EQ(dmin, 1);
  EXPECT_FLOAT_EQ(foot[0], 5);
  EXPECT_FLOAT_EQ(foot[1], 0);
  // The height of the foot comes from the polyline, not from the query at z = 0, and the height
  // difference is not part of dmin.
  EXPECT_FLOAT_EQ(foot[2], 1);
  // Beyond the corner every foot falls outside its segment.
  const float corner[3] = {12, -1, 0};
  foot[0] = kUnset;
  prpied(a, &first, &last, corner, &dmin, &i, foot);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(dmin, 99999.0f);
  EXPECT_EQ(foot[0], kUnset);
}

// Unlike prpied, prsgc falls back to the segment ends, so (12,-1) gets the corner (10,0) at 2*2 +
// 1*1 = 5. A corner belongs to two segments, and the one that starts there is reported.
TEST(Searches, NearestPointAtTheEndOfASegment) {
  const std::vector<float> a = square();
  const int first = 2, last = 5;
  struct Case {
    float q[3];
    int i;
    float foot[3];
    float dmin;
  };
  const Case cases[] = {
      {{12, -1, 0}, 3, {10, 0, 1}, 5},  // the end of segment 2: index 3
      {{12, 5, 0}, 3, {10, 5, 1}, 4},   // inside segment 3
      {{-1, -1, 0}, 2, {0, 0, 1}, 2},   // the start of segment 2
  };
  for (const Case& c : cases) {
    float dmin = 0, foot[3] = {0, 0, 0};
    int i = -1;
    prsgc(a, &first, &last, c.q, &dmin, &i, foot);
    EXPECT_EQ(i, c.i) << c.q[0] << "," << c.q[1];
    EXPECT_FLOAT_EQ(dmin, c.dmin);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(foot[k], c.foot[k]);
  }
}

// Two polylines with a range each; i comes back for the first and j for the second. Against the
// sides, the squared distances are 0.25 for (5,9.5) and 1 for (11,5).
TEST(Searches, ClosestPair) {
  const std::vector<float> a = square();
  const std::vector<float> b = {20, 20, 0, 11, 5, 0, 5, 9.5f, 0};
  const int first = 2, last = 5, fb = 1, lb = 3;
  int i = -1, j = -1;
  prpair(a, &first, &last, b, &fb, &lb, &i, &j);
  EXPECT_EQ(i, 4);  // (5, 9.5) is nearer the top side than (11, 5) the right one
  EXPECT_EQ(j, 3);
  const std::vector<float> far = {1000, 1000, 0};
  const int one = 1;
  i = j = -7;
  prpair(a, &first, &last, far, &one, &one, &i, &j);
  // With no pair near enough both indices keep their old values, unlike the single searches, which
  // set 0. A caller has to give them a start value it can recognise.
  EXPECT_EQ(i, -7);
  EXPECT_EQ(j, -7);
}

// Points 1 to 4 are the A, B, C and D of the comments in the table. flag is 1 when AB and CD count
// as crossing, and t1 is the position of the crossing along AB.
struct CrossCase {
  const char* what;
  float x1, y1, x2, y2, x3, y3, x4, y4;
  int flag;
  float t1;
};

// A touch counts on one side only, so a path through AB at one of its own corners is counted once:
// coming from the right, the part ending on AB gives 0 and the part leaving to the left gives 1. A
// path that comes from the left and turns back counts 2, one from the right 0. "apart" shows that
// t1 is also written without a crossing; only parallel or empty segments leave it alone.
TEST(Intersection, CrossingsParallelsAndEndTouches) {
  const CrossCase cases[] = {
      {"crossing", 0, 0, 2, 2, 0, 2, 2, 0, 1, 0.5f},
      {"apart", 0, 0, 1, 0, 2, 1, 2, -1, 0, 2.0f},
      {"parallel", 0, 0, 1, 0, 0, 1, 1, 1, 0, kUnset},
      {"degenerate", 0, 0, 0, 0, 0, 1, 1, 1, 0, kUnset},
      // C on AB: counted when CD leaves to the left of AB.
      {"touch C, D left", 0, 0, 2, 0, 1, 0, 1, 1, 1, 0.5f},
      {"touch C, D right", 0, 0, 2, 0, 1, 0, 1, -1, 0, 0.5f},
      {"touch D, C left", 0, 0, 2, 0, 1, 1, 1, 0, 1, 0.5f},
      {"touch D, C right", 0, 0, 2, 0, 1, -1, 1, 0, 0, 0.5f},
      // A or B on CD.
      {"touch A, B below", 0, 0, 0, -1, -1, 0, 1, 0, 1, 0},
      {"touch A, B above", 0, 0, 0, 1, -1, 0, 1, 0, 0, 0},
      {"touch B, A below", 0, -1, 0, 0, -1, 0, 1, 0, 1, 1},
      {"touch B, A above", 0, 1, 0, 0, -1, 0, 1, 0, 0, 1},
  };
  for (const CrossCase& c : cases) {
    int flag = -1;
    float t1 = kUnset;
    intseg(&c.x1, &c.y1, &c.x2, &c.y2, &c.x3, &c.y3, &c.x4, &c.y4, &flag, &t1);
    EXPECT_EQ(flag, c.flag) << c.what;
    EXPECT_FLOAT_EQ(t1, c.t1) << c.what;
  }
}

// normal gives the unit vector to the right of the direction, (dy, -dx) over the length: (3,4)
// becomes (4/5, -3/5). A direction of no length gives (0, 0) instead of a division by zero.
TEST(Lines, NormalAndParameterPoint) {
  struct Case {
    float dx, dy, nx, ny;
  };
  const Case cases[] = {{3, 4, 0.8f, -0.6f}, {0, 2, 1, 0}, {-5, 0, 0, 1}, {0, 0, 0, 0}};
  set_tvrsccs("");
  for (const Case& c : cases) {
    float nx = kUnset, ny = kUnset;
    normal(&c.dx, &c.dy, &nx, &ny);
    EXPECT_FLOAT_EQ(nx, c.nx);
    EXPECT_FLOAT_EQ(ny, c.ny);
  }
  // The pointer is read for just ten characters; what follows them is not compared.
  EXPECT_EQ(std::string(tvrsccs(), 10), "@(#)droite");
  const float p1[3] = {1, 2, 3}, p2[3] = {3, 6, -1};
  const float t = 0.25f;
  float r[3];
  // Takes the point at p1 + t * (p2 - p1); at a quarter of the way z is 3 + 0.25 * (-4) = 2.
  ptpar(p1, p2, r, &t);
  EXPECT_FLOAT_EQ(r[0], 1.5f);
  EXPECT_FLOAT_EQ(r[1], 3.0f);
  EXPECT_FLOAT_EQ(r[2], 2.0f);
}

// angtot both prints the angle and stores it, so the output is caught here, for the tests to
// compare or ignore.
std::string captured_angle(std::span<const float> a, int first, int last, float* angle) {
  testing::internal::CaptureStdout();
  angtot(a, &first, &last, angle);
  // Pushes out text still waiting in the stdio buffer before the capture is read.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Left turns count as positive. The closing corner counts as well: five points with the first
// repeated give four quarter turns.
TEST(TurningAngle, SquareBothWays) {
  const std::vector<float> ccw = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  const std::vector<float> cw = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0};
  float angle = 0;
  EXPECT_EQ(captured_angle(ccw, 1, 5, &angle), " angle:         359.999\n");
  // The routine converts with 3.1416 instead of pi, so a full turn is slightly less than 360; a
  // more exact constant would change the printed text as well.
  EXPECT_EQ(angle, 4.0f * std::atan2(1.0f, 0.0f) * 180.0f / 3.1416f);
  EXPECT_NEAR(angle, 359.9992, 1e-4);
  EXPECT_EQ(captured_angle(cw, 1, 5, &angle), " angle:        -359.999\n");
  EXPECT_NEAR(angle, -359.9992, 1e-4);
}

TEST(TurningAngle, LongPolylineIsSampledEveryFourthPoint) {
  // A regular decagon closed by its first point (11 points): the samples
  // 1, 5, 9 and 7 turn 144 degrees twice, not the 360 of all corners.
  std::vector<float> a;
  for (int k = 0; k <= 10; ++k) {
    // The remainder makes the eleventh point the same as the first to the last bit, with no
    // rounding gap from the cosine of a full turn.
    const double ang = (k % 10) * 36.0 * M_PI / 180.0;
    a.insert(a.end(), {static_cast<float>(10 * std::cos(ang)), static_cast<float>(10 * std::sin(ang)), 0});
  }
  float angle = 0;
  captured_angle(a, 1, 11, &angle);
  // 288 is two turns of 144, scaled by the same rounded pi as above.
  EXPECT_NEAR(angle, 288.0 * M_PI / 3.1416, 2e-3);
  // A straight run and a reversal both count 0.
  const std::vector<float> back = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0};
  captured_angle(back, 1, 4, &angle);
  EXPECT_EQ(angle, 0.0f);
}

// The array ends up as point 1 = (5,7,9) and points 2 and 3 = (1,2,3). Destinations come first in
// the argument lists, and points in the array are numbered from 1.
TEST(Points, PackUnpackAndCopy) {
  std::vector<float> a(9, 0.0f);
  const float x = 1, y = 2, z = 3;
  float px, py, pz;
  set_tvrsccs("");
  ptset3(&px, &py, &pz, &x, &y, &z);
  EXPECT_EQ(std::string(tvrsccs(), 9), "@(#)point");
  const int two = 2, three = 3, one = 1;
  ptputv(a, &two, &x, &y, &z);
  float p[3];
  copypt(p, a, &two);
  EXPECT_EQ(p[2], 3.0f);
  // Source and destination may lie in the same array.
  ptcopi(a, &three, a, &two);
  ptgeti(&px, &py, &pz, a, &three);
  EXPECT_EQ(px, 1.0f);
  EXPECT_EQ(pz, 3.0f);
  const float q[3] = {5, 7, 9};
  ptput(a, &one, q);
  float m[3];
  // The mean of points 1 and 2: (5+1)/2 = 3, (7+2)/2 = 4.5 and (9+3)/2 = 6.
  ptmid(m, a.data(), a.data() + 3);
  EXPECT_EQ(m[0], 3.0f);
  EXPECT_EQ(m[1], 4.5f);
  EXPECT_EQ(m[2], 6.0f);
  float c[3];
  ptcopy(c, q);
  ptget(&px, &py, &pz, c);
  EXPECT_EQ(py, 7.0f);
  // Passed in the order z, y, x, so a routine that mixed up its inputs would not put 3 first.
  ptset(c, &z, &y, &x);
  EXPECT_EQ(c[0], 3.0f);
}

class Room : public ::testing::Test {
 protected:
  // In the fast style the child is a plain fork of the running test and knows the same temporary
  // directory. The threadsafe style would run the test anew, with a directory of its own, and
  // out() would read the wrong place.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  // The message is printed in the child process, so it reaches the test by way of this file.
  std::string out() const { return tvrtest::read_file(dir.file("out")); }
  tvrtest::TempDir dir{"numroom"};
};

// A bad index ends the whole process with status 0, not with an error code, so the message is what
// tells the failure from a normal end. If the routine returned instead, EXPECT_EXIT would fail.
TEST_F(Room, IndexBeyondTheArrayStops) {
  // Six floats are two points, hence max=2 in the messages.
  std::vector<float> a(6, 0.0f);
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(dir.file("out"));
        const int i = 3;
        float p[3];
        copypt(p, a, &i);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(out(),
            " Fatal error in copypt : \n Table points overflow, index=3 > max=2\n Program terminated.\n"
            "Stop - Program terminated.\n");
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(dir.file("out"));
        const int first = 1;
        const int last = 3;
        const float q[3] = {0};
        float d;
        int i;
        prsg2(a, &first, &last, q, &d, &i);
      },
      ::testing::ExitedWithCode(0), "");
  // The first point of the range is valid; the end of the range alone is enough to stop the
  // search.
  EXPECT_NE(out().find("Table points overflow, index=3 > max=2"), std::string::npos);
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(dir.file("out"));
        const int i = 0;
        const float q[3] = {0};
        ptput(a, &i, q);
      },
      ::testing::ExitedWithCode(0), "");
  // The lower bound is checked too, since index 0 would address three floats before the array.
  EXPECT_NE(out().find("index=0 < min=1"), std::string::npos);
}

}  // namespace

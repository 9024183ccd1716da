// Plane geometry: comparisons, extremes, vectors, the three projections
// (worked points and the zero-length segment), lines and the frame
// transforms with frames loaded and not loaded.

#include "zrough/planegeo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "partdata/reperes.h"
#include "tests/support/files.h"
#include "tests/support/testenv.h"
#include "zrough/settings.h"

namespace {

const float kRoot2 = std::sqrt(2.0f);

TEST(PlaneGeo, ComparisonsAndExtremes) {
  EXPECT_EQ(fle_tol(1.0f, 0.5f, 0.5f), 1);
  EXPECT_EQ(fle_tol(1.0f, 0.25f, 0.5f), 0);
  EXPECT_EQ(fge_tol(1.0f, 0.5f, 0.5f), 1);
  EXPECT_EQ(fge_tol(1.0f, 0.75f, 0.5f), 0);
  EXPECT_EQ(feq(1.0f, 1.000005f), 1);
  EXPECT_EQ(feq(1.0f, 1.0001f), 0);
  EXPECT_EQ(flt(1.0f, 1.0f), 1);
  EXPECT_EQ(fgt(1.0f, 1.0f), 0);
  EXPECT_EQ(fgt(1.1f, 1.0f), 1);
  EXPECT_EQ(fle(1.0f, 1.0f), 1);
  EXPECT_EQ(fge(1.0f, 1.0f), 0);
  EXPECT_EQ(fge(1.1f, 1.0f), 1);

  // Equal values give the second argument (told apart by the sign of zero).
  EXPECT_TRUE(std::signbit(fmax2(0.0f, -0.0f)));
  EXPECT_TRUE(std::signbit(fmin2(0.0f, -0.0f)));
  EXPECT_EQ(fmax2(3.0f, 3.0f), 3.0f);
  EXPECT_EQ(fmin2(3.0f, 3.0f), 3.0f);
  EXPECT_EQ(fmax2(2.0f, 5.0f), 5.0f);
  EXPECT_EQ(fmax2(5.0f, 2.0f), 5.0f);
  EXPECT_EQ(fmin2(2.0f, 5.0f), 2.0f);
  EXPECT_EQ(fmin2(5.0f, 2.0f), 2.0f);
}

TEST(PlaneGeo, VectorsAndDistances) {
  float x = 3, y = 0, z = 4;
  EXPECT_EQ(normalize3(x, y, z), 5.0f);
  EXPECT_FLOAT_EQ(x, 0.6f);
  EXPECT_FLOAT_EQ(z, 0.8f);
  x = y = z = 0;
  EXPECT_EQ(normalize3(x, y, z), 0.0f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_FALSE(std::isnan(x) || std::isnan(y) || std::isnan(z));

  EXPECT_EQ(dot3(1, 2, 3, 4, 5, 6), 32.0f);
  EXPECT_EQ(cross2(1, 0, 0, 1), 1.0f);
  EXPECT_EQ(cross2(2, 3, 5, 7), -1.0f);
  EXPECT_EQ(dist2d(0, 0, 3, 4), 5.0f);
  EXPECT_EQ(sqlen3(1, 2, 2), 9.0f);
  EXPECT_EQ(dist3d(1, 1, 1, 2, 3, 3), 3.0f);
}

TEST(PlaneGeo, Projections) {
  enum Fn { kProject, kNearest, kNearestT };
  struct Case {
    Fn fn;
    float x1, y1, x2, y2, px, py;
    float ox, oy;  // point written back
    int position;
    float distance;
    float t;  // checked for kNearestT
  } cases[] = {
      {kNearest, 0, 0, 4, 0, 5, 1, 4, 0, 1, kRoot2, 0},
      {kProject, 0, 0, 4, 0, 5, 1, 5, 0, 1, kRoot2, 0},
      {kNearestT, 0, 0, 4, 0, -2, 3, 0, 0, -1, std::sqrt(13.0f), -0.5f},
      {kNearest, 0, 0, 4, 0, 2, 3, 2, 0, 0, 3, 0},
      {kProject, 0, 0, 4, 0, 2, 3, 2, 0, 0, 3, 0},
      {kProject, 0, 0, 4, 0, -2, 3, -2, 0, -1, std::sqrt(13.0f), 0},
      {kNearestT, 0, 0, 4, 0, 6, 0, 4, 0, 1, 2, 1.5f},
      {kNearestT, 0, 0, 0, 8, 1, 2, 0, 2, 0, 1, 0.25f},
      // A zero-length segment: t = 0, the point A, before A, |PA|.
      {kNearestT, 1, 1, 1, 1, 4, 5, 1, 1, -1, 5, 0},
      {kProject, 1, 1, 1, 1, 4, 5, 1, 1, -1, 5, 0},
      {kNearest, 1, 1, 1, 1, 1, 1, 1, 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    float px = c.px, py = c.py, t = 99;
    int pos = 99;
    float d = 0;
    switch (c.fn) {
      case kProject: d = project_on_line(c.x1, c.y1, c.x2, c.y2, px, py, pos); break;
      case kNearest: d = nearest_on_segment(c.x1, c.y1, c.x2, c.y2, px, py, pos); break;
      case kNearestT: d = nearest_on_segment_t(c.x1, c.y1, c.x2, c.y2, px, py, pos, t); break;
    }
    const std::string what = "fn " + std::to_string(c.fn) + " P (" + std::to_string(c.px) +
                             ", " + std::to_string(c.py) + ")";
    EXPECT_FLOAT_EQ(px, c.ox) << what;
    EXPECT_FLOAT_EQ(py, c.oy) << what;
    EXPECT_EQ(pos, c.position) << what;
    EXPECT_FLOAT_EQ(d, c.distance) << what;
    EXPECT_FALSE(std::isnan(d)) << what;
    if (c.fn == kNearestT) {
      EXPECT_FLOAT_EQ(t, c.t) << what;
    }
  }
}

TEST(PlaneGeo, Lines) {
  float a, b, c;
  line_equation(0, 1, 4, 1, a, b, c);  // y = 1
  EXPECT_FLOAT_EQ(a, 0.0f);
  EXPECT_FLOAT_EQ(b, -1.0f);
  EXPECT_FLOAT_EQ(c, 1.0f);
  EXPECT_FLOAT_EQ(dist_to_line(0, 1, 4, 1, 7, -2), 3.0f);
  line_equation(0, 0, 3, 4, a, b, c);
  EXPECT_FLOAT_EQ(a * a + b * b, 1.0f);
  EXPECT_FLOAT_EQ(a * 3 + b * 4 + c, 0.0f);

  float xmin, ymin, xmax, ymax;
  segment_box(4, -1, 2, 3, xmin, ymin, xmax, ymax);
  EXPECT_EQ(xmin, 2.0f);
  EXPECT_EQ(ymin, -1.0f);
  EXPECT_EQ(xmax, 4.0f);
  EXPECT_EQ(ymax, 3.0f);

  float x = 42, y = 43;
  EXPECT_EQ(line_intersection(1, 0, -2, 0, 1, -3, x, y), 1);  // x = 2, y = 3
  EXPECT_FLOAT_EQ(x, 2.0f);
  EXPECT_FLOAT_EQ(y, 3.0f);
  x = 42;
  y = 43;
  EXPECT_EQ(line_intersection(1, 1, 0, 2, 2, 5, x, y), 0);
  EXPECT_EQ(x, 42.0f);
  EXPECT_EQ(y, 43.0f);
}

TEST(PlaneGeo, ParallelLineSide) {
  // Lines y = 0 (0 x + 1 y + 0 = 0) and x = 0 (1 x + 0 y + 0 = 0) at
  // distance 2: the first candidate is c - 2, the other c + 2, taken when
  // both points lie strictly on one side of the first.
  struct Case {
    float a, b, c, e, f, g, h, expect_c;
  } cases[] = {
      {0, 1, 0, 0, 5, 1, 5, 2},     // both above y = 2: the other line
      {0, 1, 0, 0, 5, 0, -5, -2},   // on both sides: the first
      {0, 1, 0, 0, 2, 3, 5, -2},    // one on the line: the first
      {0, 1, 0, 0, -5, 1, -1, -2},  // both below y = 2: the first... no, see below
      {1, 0, 0, 5, 0, 7, 1, 2},     // both right of x = 2: the other
      {1, 0, 0, -1, 0, 3, 0, -2},
  };
  // Case 4: points below y = 2 give values y - 2 < 0 on the first line, so
  // the other one (y = -2) is taken.
  cases[3].expect_c = 2;
  for (const auto& k : cases) {
    float na, nb, nc;
    parallel_line(k.a, k.b, k.c, 2.0f, k.e, k.f, k.g, k.h, na, nb, nc);
    EXPECT_EQ(na, k.a);
    EXPECT_EQ(nb, k.b);
    EXPECT_FLOAT_EQ(nc, k.expect_c) << k.a << " " << k.b << " (" << k.e << ", " << k.f << ")";
  }
  // A slanted line: the result lies at the distance asked for.
  const float a = 0.6f, b = 0.8f, c = -1.0f;
  float na, nb, nc;
  parallel_line(a, b, c, 0.5f, 100, 100, 101, 100, na, nb, nc);
  EXPECT_NEAR(std::fabs(nc - c), 0.5f, 1e-5f);
}

TEST(PlaneGeoDeath, LineOfCoincidentPoints) {
  float a, b, c;
  EXPECT_EXIT(line_equation(1, 1, 1, 1.000001f, a, b, c), testing::ExitedWithCode(1),
              "");
  const std::string out = testing::TempDir() + "/line_equation.out";
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        line_equation(2, 2, 2, 2, a, b, c);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(tvrtest::read_file(out), " Erreur : Pb!!! : Equation de droite de points confondus?");
}

TEST(PlaneGeo, GetItem7ReadsTheSettings) {
  reset_engine_settings();
  EXPECT_EQ(get_item7(), 0.0f);
  engine_settings().item7 = 2.5f;
  EXPECT_EQ(get_item7(), 2.5f);
  EXPECT_EQ(engine_settings().use_zmap, 0);
  reset_engine_settings();
}

class FrameHelpers : public testing::Test {
 protected:
  void SetUp() override { reperes_reset(); }
  void TearDown() override { reperes_reset(); }
  TestEnv env_{TVR_SOURCE_DIR "/install"};
};

TEST_F(FrameHelpers, NotLoadedLeavesPointsUnchanged) {
  using Fn = void (*)(float, float, float, float&, float&, float&);
  for (Fn fn : {&frame1_to_calc, &calc_to_frame1, &frame3_to_calc, &calc_to_frame3}) {
    float x = 0, y = 0, z = 0;
    fn(1.5f, -2.5f, 3.5f, x, y, z);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.5f);
    EXPECT_EQ(z, 3.5f);
  }
}

TEST_F(FrameHelpers, LoadedFramesTransform) {
  // Frame 3, the calculation frame, shifted by (10, 20, 30) from frame 1:
  // a point of frame 1 has calculation coordinates p - shift.
  const std::string path = env_.root_file("calc.rep");
  ASSERT_TRUE(tvrtest::write_file(
      path, "  1\r\n1 0 0 10\r\n0 1 0 20\r\n0 0 1 30\r\n0 0 0 1\r\n"
            "1 0 0 -10\r\n0 1 0 -20\r\n0 0 1 -30\r\n0 0 0 1\r\n"));
  ASSERT_EQ(rep_load(REP_CAD, "CAD"), 0);
  ASSERT_EQ(rep_load(REP_CALCUL, path.c_str()), 0);
  float x, y, z;
  frame1_to_calc(11, 22, 33, x, y, z);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 2);
  EXPECT_FLOAT_EQ(z, 3);
  calc_to_frame1(1, 2, 3, x, y, z);
  EXPECT_FLOAT_EQ(x, 11);
  EXPECT_FLOAT_EQ(y, 22);
  EXPECT_FLOAT_EQ(z, 33);
  // Frame 3 is the calculation frame itself.
  frame3_to_calc(4, 5, 6, x, y, z);
  EXPECT_FLOAT_EQ(x, 4);
  EXPECT_FLOAT_EQ(z, 6);
  calc_to_frame3(4, 5, 6, x, y, z);
  EXPECT_FLOAT_EQ(y, 5);
  // The transforms work through the scratch point, which keeps the result.
  scratch_get(x, y, z);
  EXPECT_FLOAT_EQ(x, 4);
  scratch_set(7, 8, 9);
  scratch_get(x, y, z);
  EXPECT_EQ(z, 9.0f);
}

}  // namespace

// The rotation table transfrm.dat, points between frames, and boxes seen
// from the calculation frame.

#include "partdata/litran.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "partdata/reperes.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::write_file;

class Rotation : public ::testing::Test {
 protected:
  Rotation() : env(TVR_SOURCE_DIR "/install") {
    env.set("TVRUNITS", "mm");
    troff();
    reperes_reset();
  }
  ~Rotation() override {
    troff();
    reperes_reset();
  }

  void dir(float x, float y, float z) { trdir(&x, &y, &z, &p[0], &p[1], &p[2]); }
  void inv(float x, float y, float z) { trinv(&x, &y, &z, &p[0], &p[1], &p[2]); }

  TestEnv env;
  float p[3] = {};
};

// A quarter turn about Z: record i is row i of the matrix.
const char* const kQuarterTurn =
    " 1\r\n"
    "  0.0  1.0  0.0\r\n"
    " -1.0  0.0  0.0\r\n"
    "  0.0  0.0  1.0\r\n"
    "  0.0 -1.0  0.0\r\n"
    "  1.0  0.0  0.0\r\n"
    "  0.0  0.0  1.0\r\n";

TEST_F(Rotation, ActiveTableRotatesBothWays) {
  write_file(env.zone_file("transfrm.dat"), kQuarterTurn);
  trload();
  dir(1.0f, 0.0f, 5.0f);
  EXPECT_EQ(p[0], 0.0f);
  EXPECT_EQ(p[1], 1.0f);
  EXPECT_EQ(p[2], 5.0f);
  dir(2.0f, 3.0f, 0.0f);
  EXPECT_EQ(p[0], -3.0f);
  EXPECT_EQ(p[1], 2.0f);
  inv(-3.0f, 2.0f, 0.0f);
  EXPECT_EQ(p[0], 2.0f);
  EXPECT_EQ(p[1], 3.0f);

  // In place: output and input the same variables.
  float x = 2.0f, y = 3.0f, z = 1.0f;
  trdir(&x, &y, &z, &x, &y, &z);
  EXPECT_EQ(x, -3.0f);
  EXPECT_EQ(y, 2.0f);

  troff();
  dir(2.0f, 3.0f, 4.0f);
  EXPECT_EQ(p[0], 2.0f);
  EXPECT_EQ(p[1], 3.0f);
  EXPECT_EQ(p[2], 4.0f);
}

TEST_F(Rotation, InactiveTablesCopy) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no file
  };
  const Case cases[] = {{"no file", nullptr},
                        {"flag 2", " 2\r\n 0 1 0\r\n -1 0 0\r\n 0 0 1\r\n"},
                        {"flag 0 alone", "0\n"}};
  for (const Case& c : cases) {
    std::remove(env.zone_file("transfrm.dat").c_str());
    if (c.bytes) write_file(env.zone_file("transfrm.dat"), c.bytes);
    trload();
    dir(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(p[0], 2.0f) << c.what;
    EXPECT_EQ(p[1], 3.0f) << c.what;
    inv(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(p[0], 2.0f) << c.what;
  }
}

TEST_F(Rotation, UnreadableTableEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  write_file(env.zone_file("transfrm.dat"), " 1\r\n 0 1 zero\r\n");
  EXPECT_EXIT(
      {
        trload();
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(1), "run-time error ");
}

TEST(Box, ExtendsToHoldPoints) {
  float box[6] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  struct Case {
    float x, y, z;
    float expect[6];
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, {0, 1, 0, 1, 0, 1}},     // inside: nothing moves
      {-2.0f, 3.0f, 0.5f, {-2, 1, 0, 3, 0, 1}},
      {4.0f, -1.0f, -5.0f, {-2, 4, -1, 3, -5, 1}},
      {0.0f, 0.0f, 9.0f, {-2, 4, -1, 3, -5, 9}},
  };
  for (const Case& c : cases) {
    boxext(&c.x, &c.y, &c.z, box);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], c.expect[k]) << c.x << " " << c.y << " " << c.z;
  }
  // The start box of boxrep takes the first point on both bounds.
  float start[6] = {999999.0f, -999999.0f, 999999.0f, -999999.0f, 999999.0f, -999999.0f};
  const float x = 1.0f, y = 2.0f, z = 3.0f;
  boxext(&x, &y, &z, start);
  const float one[6] = {1, 1, 2, 2, 3, 3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(start[k], one[k]);
}

// Row-vector matrices: translation in the last row.
void set_frame(int n, const float direct[16], const float inverse[16]) {
  float m[32];
  for (int i = 0; i < 16; ++i) {
    m[i] = direct[i];
    m[16 + i] = inverse[i];
  }
  ASSERT_EQ(rep_set(n, m), 0);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The calculation frame is CAD; frame 4 is CAD shifted by (10, 20, 30).
void shifted_frame4() {
  const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  const float back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, -20, -30, 1};
  set_frame(REP_CALCUL, kIdentity, kIdentity);
  set_frame(4, shift, back);
}

TEST_F(Rotation, PointsBetweenFrames) {
  shifted_frame4();
  const int f4 = 4;
  const float x = 1.0f, y = 2.0f, z = 3.0f;
  ptcal(&x, &y, &z, &p[0], &p[1], &p[2], &f4);
  EXPECT_EQ(p[0], 11.0f);
  EXPECT_EQ(p[1], 22.0f);
  EXPECT_EQ(p[2], 33.0f);
  ptrep(&p[0], &p[1], &p[2], &p[0], &p[1], &p[2], &f4);
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(p[1], 2.0f);
  EXPECT_EQ(p[2], 3.0f);

  // A frame that cannot be used copies the point.
  const int bad = 9, unloaded = 5;
  ptcal(&x, &y, &z, &p[0], &p[1], &p[2], &bad);
  EXPECT_EQ(p[0], 1.0f);
  ptrep(&x, &y, &z, &p[0], &p[1], &p[2], &unloaded);
  EXPECT_EQ(p[2], 3.0f);
}

TEST_F(Rotation, BoxThroughATranslation) {
  shifted_frame4();
  const int f4 = 4;
  const float in[6] = {0, 1, 0, 2, 0, 3};
  float out[6];
  boxrep(in, out, &f4);
  const float expect[6] = {10, 11, 20, 22, 30, 33};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], expect[k]) << k;
}

TEST_F(Rotation, BoxThroughATiltTakesAllCorners) {
  // 45 degrees about X: (x, y, z) becomes (x, c y - s z, s y + c z).
  const float c = std::sqrt(0.5f), s = std::sqrt(0.5f);
  const float tilt[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  const float untilt[16] = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
  set_frame(REP_CALCUL, kIdentity, kIdentity);
  set_frame(4, tilt, untilt);
  const int f4 = 4;
  const float in[6] = {0, 1, 0, 2, 0, 3};
  float out[6];
  boxrep(in, out, &f4);
  // The highest point is the top corner (., ymax, zmax), which only the
  // eight-corner form visits.
  EXPECT_NEAR(out[0], 0.0f, 1e-6);
  EXPECT_NEAR(out[1], 1.0f, 1e-6);
  EXPECT_NEAR(out[2], -3.0f * s, 1e-5);
  EXPECT_NEAR(out[3], 2.0f * c, 1e-5);
  EXPECT_NEAR(out[4], 0.0f, 1e-6);
  EXPECT_NEAR(out[5], 5.0f * s, 1e-5);
}

}  // namespace

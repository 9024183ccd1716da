// The view window of a tool path from lines 10 and 11 of outil<N>.mul.

#include "partdata/multvu.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/zone.h"
#include "partdata/liunite.h"
#include "tests/support/testenv.h"

namespace {

using tvrtest::write_file;

// A view file: flag line, direct and inverse transforms, then the window.
std::string mul_file(int window_lines, const char* eol = "\r\n") {
  const char* frame[] = {"0",       "1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0 0 1",
                         "1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0 0 1"};
  const char* window[] = {"-10.5 20.25", "  -3 , 4.5e1", "0 0"};
  std::string out;
  for (const char* l : frame) out += std::string(l) + eol;
  for (int i = 0; i < window_lines; ++i) out += std::string(window[i]) + eol;
  return out;
}

class ViewWindow : public ::testing::Test {
 protected:
  ViewWindow() : env(TVR_SOURCE_DIR "/install") { env.set("TVRUNITS", "mm"); }

  void factor(float f) {
    int n = 0;
    zone_put_ec(&n, &f);
    ASSERT_GT(n, 0);
    liunit_reset_for_tests();
  }
  void read(int n) { limul(&n, &w[0], &w[1], &w[2], &w[3]); }
  void expect_window(float w1, float w2, float w3, float w4) const {
    EXPECT_EQ(w[0], w1);
    EXPECT_EQ(w[1], w2);
    EXPECT_EQ(w[2], w3);
    EXPECT_EQ(w[3], w4);
  }

  TestEnv env;
  float w[4] = {7.0f, 7.0f, 7.0f, 7.0f};
};

TEST_F(ViewWindow, LinesTenAndElevenScaledByTheFactor) {
  factor(2.0f);
  write_file(env.zone_file("outil5.mul"), mul_file(3));
  read(5);
  expect_window(-21.0f, 40.5f, -6.0f, 90.0f);
}

TEST_F(ViewWindow, UnitFactorAndLfLineEnds) {
  write_file(env.zone_file("outil3.2.mul"), mul_file(2, "\n"));
  read(20003);
  expect_window(-10.5f, 20.25f, -3.0f, 45.0f);
}

TEST_F(ViewWindow, ShortOrMissingFiles) {
  factor(2.0f);
  // Ten lines: line 10 is kept as read, not scaled; the rest unchanged.
  write_file(env.zone_file("outil6.mul"), mul_file(1));
  read(6);
  expect_window(-10.5f, 20.25f, 7.0f, 7.0f);

  // Only the frame part, or no file: nothing changes.
  for (float& v : w) v = 7.0f;
  write_file(env.zone_file("outil8.mul"), mul_file(0));
  read(8);
  read(9);
  for (float v : w) EXPECT_EQ(v, 7.0f);
}

}  // namespace

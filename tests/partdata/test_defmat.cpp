// Axis words and the rotation matrix file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "partdata/defmat.h"
#include "tests/support/tempdir.h"
#include "tests/support/testenv.h"

namespace {

TEST(Convrt, AxisWords) {
  struct Case {
    std::string word;
    float a1, a2, a3;
  };
  const Case cases[] = {
      {"Z", 0, 0, 0},  // a field of one character: "Z" and a blank
      {"Z+", 0, 0, 0},   {"+z", 0, 0, 0},    {"Z ", 0, 0, 0},   {"z-", 180, 0, 0},
      {"-Z", 180, 0, 0}, {"Y+", 90, 0, 0},   {"+y", 90, 0, 0},  {"y ", 90, 0, 0},
      {"y-", -90, 0, 0}, {"-Y", -90, 0, 0},  {"X+", 0, -90, 0}, {"+x", 0, -90, 0},
      {"X   axis", 0, -90, 0}, {"x-", 0, 90, 0}, {"-X", 0, 90, 0},
  };
  for (const Case& c : cases) {
    float a1 = 7, a2 = 7, a3 = 7;
    convrt(c.word.data(), static_cast<int>(c.word.size()), &a1, &a2, &a3);
    EXPECT_EQ(a1, c.a1) << c.word;
    EXPECT_EQ(a2, c.a2) << c.word;
    EXPECT_EQ(a3, c.a3) << c.word;
  }
}

TEST(Convrt, UnknownWordIsReportedAndGivesNoRotation) {
  struct Case {
    std::string word, shown;
  };
  for (const Case& c : {Case{"W+", "W+"}, Case{"+", "+"}, Case{"z*", "Z*"}, Case{"", ""}}) {
    float a1 = 7, a2 = 7, a3 = 7;
    testing::internal::CaptureStdout();
    convrt(c.word.data(), static_cast<int>(c.word.size()), &a1, &a2, &a3);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " convrt: str pas connue \"" + c.shown + "\"\n")
        << c.word;
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2, 0);
    EXPECT_EQ(a3, 0);
  }
}

class Ecrmat : public ::testing::Test {
 protected:
  std::string write(const std::string& word, float a1, float a2, float a3) {
    const std::string name = dir_.file("rot.mat");
    ecrmat(word.data(), static_cast<int>(word.size()), &a1, &a2, &a3, name.data(),
           static_cast<int>(name.size()));
    return tvrtest::read_file(name);
  }
  tvrtest::TempDir dir_{"tvr_defmat"};
};

TEST_F(Ecrmat, QuarterTurnAboutZ) {
  EXPECT_EQ(write("  ", 0, 0, 90),
            "           1\r\n"
            "        0.000000        1.00000       0.000000\r\n"
            "        -1.00000       0.000000       0.000000\r\n"
            "        0.000000       0.000000        1.00000\r\n"
            "        0.000000       -1.00000       0.000000\r\n"
            "         1.00000       0.000000       0.000000\r\n"
            "        0.000000       0.000000        1.00000\r\n");
}

TEST_F(Ecrmat, TheWordReplacesTheAngles) {
  // X+: a2 = -90, whatever angles come with the word.
  EXPECT_EQ(write("x+", 10, 20, 30),
            "           1\r\n"
            "        0.000000       0.000000        1.00000\r\n"
            "        0.000000        1.00000       0.000000\r\n"
            "        -1.00000       0.000000       0.000000\r\n"
            "        0.000000       0.000000       -1.00000\r\n"
            "        0.000000        1.00000       0.000000\r\n"
            "         1.00000       0.000000       0.000000\r\n");
  // No rotation: 0 alone, also over an older, longer file.
  EXPECT_EQ(write("Z+", 10, 20, 30), "           0\r\n");
  EXPECT_EQ(write(" ", 0, 0, 0), "           0\r\n");
}

TEST_F(Ecrmat, GeneralRotationAndItsInverse) {
  std::istringstream in(write(" ", 30, -45, 60));
  int flag = -1;
  in >> flag;
  ASSERT_EQ(flag, 1);
  float d[3][3], v[3][3];
  for (auto& row : d)
    for (float& x : row) in >> x;
  for (auto& row : v)
    for (float& x : row) in >> x;
  ASSERT_TRUE(in);
  // Rx(30) Ry(-45) Rz(60), row-vector form: first row (cos b cos c, cos b sin c, -sin b).
  EXPECT_NEAR(d[0][0], 0.353553f, 2e-6);
  EXPECT_NEAR(d[0][1], 0.612372f, 2e-6);
  EXPECT_NEAR(d[0][2], 0.707107f, 2e-6);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += d[i][k] * v[k][j];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-5) << i << "," << j;
    }
}

TEST_F(Ecrmat, UnwritableFileStopsTheProgram) {
  // A forked child shares the parent's directory, which the parent removes; a
  // re-executed child would make its own and leave it behind when it stops.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string name = dir_.file("no/such/dir/rot.mat");
  const float a = 0, b = 0, c = 90;
  // The orderly stop of the numerical modules: exit code 0.
  EXPECT_EXIT(ecrmat(" ", 1, &a, &b, &c, name.data(), static_cast<int>(name.size())),
              ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace

// Sorts, point lists and contour tests of the contour geometry library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "contour/maths.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

constexpr float SEP = 99999.0f;

// A point list built point by point.
struct Pts {
  std::vector<float> x, y, z;
  Pts& add(float px, float py, float pz = 0) {
    x.push_back(px);
    y.push_back(py);
    z.push_back(pz);
    return *this;
  }
  Pts& sep() { return add(SEP, SEP, SEP); }
  int n() const { return static_cast<int>(x.size()); }
};

Pts square(float x0, float y0, float side, bool ccw) {
  Pts p;
  if (ccw)
    p.add(x0, y0).add(x0 + side, y0).add(x0 + side, y0 + side).add(x0, y0 + side).add(x0, y0);
  else
    p.add(x0, y0).add(x0, y0 + side).add(x0 + side, y0 + side).add(x0 + side, y0).add(x0, y0);
  return p;
}

// ---- sorts ---------------------------------------------------------------------

TEST(Sorts, InsertionKeepsEqualKeysInOrder) {
  std::vector<float> a = {3, 1, 2, 1, 3, -0.5f};
  std::vector<int> k = {0, 1, 2, 3, 4, 5};
  srtinx(6, a, k);
  EXPECT_EQ(a, (std::vector<float>{-0.5f, 1, 1, 2, 3, 3}));
  EXPECT_EQ(k, (std::vector<int>{5, 1, 3, 2, 0, 4}));

  std::vector<float> b = {3, 1, 2, 1, 3, -0.5f};
  srtins(6, b);
  EXPECT_EQ(b, a);
}

TEST(Sorts, NothingHappensForZeroOrOneValue) {
  for (int n : {0, 1}) {
    std::vector<float> a = {5, 4, 3};
    std::vector<float> r = {1, 2, 3};
    std::vector<int> k = {7, 8, 9};
    srtins(n, a);
    srtinx(n, a, k);
    srtshl(n, a);
    srtshx(n, a, r);
    EXPECT_EQ(a, (std::vector<float>{5, 4, 3})) << n;
    EXPECT_EQ(r, (std::vector<float>{1, 2, 3})) << n;
    EXPECT_EQ(k, (std::vector<int>{7, 8, 9})) << n;
  }
}

// Sizes around powers of two: the pass count is the whole part of log2(n)
// in single precision, which overshoots for 32767 (a last gap of 0).
class ShellSort : public ::testing::TestWithParam<int> {};

TEST_P(ShellSort, SortsAndMovesTheCompanion) {
  const int n = GetParam();
  std::mt19937 rng(n);
  std::uniform_real_distribution<float> dist(-100, 100);
  std::vector<float> a(n), r(n);
  for (int i = 0; i < n; ++i) {
    a[i] = i % 3 == 0 ? static_cast<float>(n - i) : dist(rng);
    r[i] = 2 * a[i] + 1;  // the companion follows its key
  }
  std::vector<float> want = a;
  std::sort(want.begin(), want.end());
  std::vector<float> plain = a;
  srtshl(n, plain);
  EXPECT_EQ(plain, want);
  srtshx(n, a, r);
  EXPECT_EQ(a, want);
  for (int i = 0; i < n; ++i) ASSERT_EQ(r[i], 2 * a[i] + 1) << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellSort, ::testing::Values(2, 3, 7, 8, 9, 1000, 1024, 32767));

// ---- inside ----------------------------------------------------------------------

struct InsideCase {
  const char* name;
  float px, py;
  int mode0;  // flag of mode 0; mode 1 gives the opposite unless noted
  int mode1;
};
void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.name; }

class InsideTriangle : public ::testing::TestWithParam<InsideCase> {};

TEST_P(InsideTriangle, Flag) {
  Pts t;
  t.add(0, 0).add(10, 0).add(5, 10).add(0, 0);
  const InsideCase& c = GetParam();
  int flag = -1;
  inside(0, c.px, c.py, flag, t.n(), t.x, t.y);
  EXPECT_EQ(flag, c.mode0);
  inside(1, c.px, c.py, flag, t.n(), t.x, t.y);
  EXPECT_EQ(flag, c.mode1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InsideTriangle,
    ::testing::Values(
        InsideCase{"inside", 3, 2, 1, 0},
        // below the apex: the ray through x = 5 would pass the apex; the
        // abscissa moves to 5.001
        InsideCase{"on the apex abscissa", 5, 3, 1, 0},
        InsideCase{"outside beside", 1, 8, 0, 1},
        InsideCase{"above the apex, outside the box", 5, 12, 0, 1},
        // on the bounding box: mode 0 says outside without counting
        InsideCase{"on the box's base", 5, 0, 0, 1},
        InsideCase{"left of the box", -1, 1, 0, 1}));

TEST(Inside, SquareWithAHole) {
  Pts p = square(0, 0, 10, true);
  p.sep();
  Pts hole = square(3, 3, 4, false);
  for (int i = 0; i < hole.n(); ++i) p.add(hole.x[i], hole.y[i]);
  int flag = -1;
  inside(0, 5, 5.5f, flag, p.n(), p.x, p.y);
  EXPECT_EQ(flag, 0);
  inside(0, 1, 5.5f, flag, p.n(), p.x, p.y);
  EXPECT_EQ(flag, 1);
  inside(0, 5, 8.5f, flag, p.n(), p.x, p.y);
  EXPECT_EQ(flag, 1);
}

TEST(Inside, FewerThanThreePointsIsNeverInside) {
  Pts p;
  p.add(0, 0).add(10, 10);
  for (int mode : {0, 1}) {
    int flag = -1;
    inside(mode, 5, 5, flag, p.n(), p.x, p.y);
    EXPECT_EQ(flag, 0);
  }
}

// ---- orientation -------------------------------------------------------------------

TEST(Orient, DirectionOfTravel) {
  struct Case {
    const char* name;
    Pts p;
    int s;
  };
  Pts circle_cw;
  for (int i = 0; i <= 200; ++i) {
    const float a = -static_cast<float>(i) * 6.2831853f / 200.0f;
    circle_cw.add(10 * std::cos(a), 10 * std::sin(a));
  }
  const Case cases[] = {{"counter-clockwise square", square(0, 0, 10, true), 1},
                        {"clockwise square", square(0, 0, 10, false), -1},
                        {"clockwise circle of 201 points (sampled)", circle_cw, -1},
                        {"segments all shorter than 0.1", square(0, 0, 0.05f, false), 1}};
  for (const Case& c : cases) {
    float e = 1;
    int s = 0;
    orient(c.p.n(), c.p.x, c.p.y, e, s);
    EXPECT_EQ(s, c.s) << c.name;
    EXPECT_EQ(e, 1) << c.name;
  }
}

TEST(Orient, NonPositiveWidthBecomesTheDefault) {
  Pts p = square(0, 0, 10, false);
  for (float e0 : {0.0f, -3.0f}) {
    float e = e0;
    int s = 0;
    orient(p.n(), p.x, p.y, e, s);
    EXPECT_FLOAT_EQ(e, 0.2f);
    EXPECT_EQ(s, -1);
  }
}

// ---- thinning ---------------------------------------------------------------------------

TEST(Thin, CollinearPointsGoButNeverNextToASeparator) {
  Pts p;
  for (int i = 0; i <= 3; ++i) p.add(static_cast<float>(i), 0);
  p.sep();
  for (int i = 0; i <= 3; ++i) p.add(5, static_cast<float>(i), 1);
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  thin(0.01f, p.n(), p.x, p.y, p.z, m, x, y, z);
  ASSERT_EQ(m, 5);
  const float want_x[] = {0, 3, SEP, 5, 5};
  const float want_y[] = {0, 0, SEP, 0, 3};
  for (int i = 0; i < m; ++i) {
    EXPECT_EQ(x[i], want_x[i]) << i;
    EXPECT_EQ(y[i], want_y[i]) << i;
  }
  EXPECT_EQ(z[4], 1);
}

TEST(Thin, RunOfDropsEndsOnceItsHalfAnglesReachTheLimit) {
  // An arc turning 0.0045 rad at every vertex, thinned at 0.01: after two
  // drops the half-angles add up to 0.0056, so the next point stays, and
  // the pattern repeats.
  Pts p;
  float dir = 0, px = 0, py = 0;
  p.add(px, py);
  for (int i = 1; i <= 12; ++i) {
    px += std::cos(dir);
    py += std::sin(dir);
    p.add(px, py);
    dir += 0.0045f;
  }
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  thin(0.01f, p.n(), p.x, p.y, p.z, m, x, y, z);
  ASSERT_EQ(m, 5);
  for (int i = 0; i < m; ++i) {
    EXPECT_EQ(x[i], p.x[3 * i]) << i;
    EXPECT_EQ(y[i], p.y[3 * i]) << i;
  }
}

TEST(Thin, ListThatCannotGetShorterIsKeptWhole) {
  // 3400 two-point contours: every point is next to a separator, so no
  // tolerance drops anything; the doubling ends and every point is kept.
  Pts p;
  for (int i = 0; i < 3400; ++i) {
    p.add(static_cast<float>(i), 0).add(static_cast<float>(i), 1);
    p.sep();
  }
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  thin(0.01f, p.n(), p.x, p.y, p.z, m, x, y, z);
  EXPECT_EQ(m, p.n());
  EXPECT_EQ(x, p.x);
  EXPECT_EQ(y, p.y);
}

TEST(Thin, LongListIsThinnedBelowTheLimit) {
  // 12000 points along a gentle zig-zag (turns of 0.02 rad) exceed the
  // limit at 0.01; the doubled tolerance takes every turn.
  Pts p;
  for (int i = 0; i < 12000; ++i) p.add(static_cast<float>(i), (i % 2) * 0.01f);
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  thin(0.01f, p.n(), p.x, p.y, p.z, m, x, y, z);
  EXPECT_LT(m, 9999);
  EXPECT_GT(m, 1);
  EXPECT_EQ(x[0], 0);
  EXPECT_EQ(x[m - 1], 11999);
}

// ---- simplification --------------------------------------------------------------------

// A zig-zag of amplitude 0.01 along X (turns well above the thinning
// tolerances) with one bump of height 1 at x = 5.
Pts bumpy() {
  Pts p;
  for (int i = 0; i <= 10; ++i) p.add(static_cast<float>(i), i == 5 ? 1.0f : (i % 2 ? -0.01f : 0.01f));
  return p;
}

TEST(Simpl, ChordsKeepOnlyTheBump) {
  Pts p = bumpy();
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  simpl(0.05f, p.n(), p.x, p.y, p.z, m, x, y, z);
  ASSERT_EQ(m, 5);
  const float want_x[] = {0, 4, 5, 6, 10};
  for (int i = 0; i < m; ++i) EXPECT_EQ(x[i], want_x[i]) << i;
  EXPECT_EQ(y[2], 1);
}

TEST(Simpl, SmallToleranceOnlyThins) {
  Pts p = bumpy();
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  simpl(0.005f, p.n(), p.x, p.y, p.z, m, x, y, z);
  EXPECT_EQ(m, p.n());
  EXPECT_EQ(x, p.x);
}

TEST(Simpl, SeparatorsEndChords) {
  // Two straight contours: each collapses to its ends; the separator stays.
  Pts p;
  for (int i = 0; i <= 5; ++i) p.add(static_cast<float>(i), 0);
  p.sep();
  for (int i = 0; i <= 5; ++i) p.add(static_cast<float>(i), 3);
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  simpl(0.05f, p.n(), p.x, p.y, p.z, m, x, y, z);
  ASSERT_EQ(m, 5);
  const float want_x[] = {0, 5, SEP, 0, 5};
  const float want_y[] = {0, 0, SEP, 3, 3};
  for (int i = 0; i < m; ++i) {
    EXPECT_EQ(x[i], want_x[i]) << i;
    EXPECT_EQ(y[i], want_y[i]) << i;
  }
}

TEST(Simpl, ListThatThinningCannotShortenEnds) {
  // 5100 points, all next to separators: no thinning tolerance gets below
  // 5000; the search for one stops and the list is kept.
  Pts p;
  for (int i = 0; i < 1700; ++i) {
    p.add(static_cast<float>(i), 0).add(static_cast<float>(i), 1);
    p.sep();
  }
  std::vector<float> x(p.n()), y(p.n()), z(p.n());
  int m = 0;
  simpl(0.05f, p.n(), p.x, p.y, p.z, m, x, y, z);
  EXPECT_EQ(m, p.n());
  EXPECT_EQ(x, p.x);
}

// ---- searches ----------------------------------------------------------------------------

TEST(Centre, FarthestPointInsideASquare) {
  Pts p = square(0, 0, 10, true);
  float cx = 0, cy = 0, r = 0;
  centr1(p.n(), p.x, p.y, cx, cy, r);
  // The first ring (radius 0.05) around the box centre holds the best
  // candidates: 5 - 0.05 / sqrt(2) from the nearest side.
  EXPECT_NEAR(r, 4.9646f, 1e-3);
  EXPECT_NEAR(std::hypot(cx - 5, cy - 5), 0.05f, 1e-4);

  Pts two;
  two.add(0, 0).add(1, 1);
  centr1(two.n(), two.x, two.y, cx, cy, r);
  EXPECT_EQ(r, -10000);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
}

TEST(Centre, ListThatSimplificationCannotShortenEnds) {
  // 510 points, each next to a separator: no tolerance gets below 499
  // points; the raising stops at the box's diagonal.
  Pts p;
  for (int i = 0; i < 170; ++i) {
    p.add(static_cast<float>(i), 0).add(static_cast<float>(i), 1);
    p.sep();
  }
  float cx = 0, cy = 0, r = 0;
  centr1(p.n(), p.x, p.y, cx, cy, r);
  EXPECT_TRUE(std::isfinite(r));
}

TEST(Centre, OverSeveralContours) {
  // Two squares side by side; their common box's centre lies between them.
  Pts p = square(0, 0, 10, true);
  Pts b = square(20, 0, 10, true);
  for (int i = 0; i < b.n(); ++i) p.add(b.x[i], b.y[i]);
  const int ends[] = {5, 10};
  float cx = 0, cy = 0, r = 0;
  centrn(p.n(), p.x, p.y, 2, ends, cx, cy, r);
  const bool in_a = cx > 0 && cx < 10, in_b = cx > 20 && cx < 30;
  EXPECT_TRUE(in_a || in_b) << cx;
  EXPECT_GT(cy, 0);
  EXPECT_LT(cy, 10);
  EXPECT_GT(r, 4);
  EXPECT_LE(r, 5);
}

TEST(Chain, ShortestChainFillsTheEndOfThePath) {
  Pts p;
  p.add(0, 0).add(1, 0).add(2, 0).add(3, 0).add(10, 0);
  std::vector<int> path(5, -1);
  float len = -1;
  // Only the last link length (8) reaches the far point; from point 1 the
  // cheapest way to point 4 is the direct link of length 3.
  chnear(1.5f, 8, p.n(), p.x, p.y, p.z, path, len);
  EXPECT_FLOAT_EQ(len, 10);
  EXPECT_EQ(path, (std::vector<int>{0, 0, 1, 4, 5}));

  chnear(1.5f, 1.5f, p.n(), p.x, p.y, p.z, path, len);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(path, (std::vector<int>(5, 0)));
}

TEST(Limits, TablesStopTheRun) {
  GTEST_FLAG_SET(death_test_style, "fast");
  tvrtest::TempDir dir("maths");
  const std::string out = dir.file("console.txt");
  std::vector<float> x(5001, 0), y(5001, 0), z(5001, 0);
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        float cx = 0;
        float cy = 0;
        float r = 0;
        centr1(5001, x, y, cx, cy, r);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(tvrtest::read_file(out), "nn > 5000\n");

  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        std::vector<int> path(301);
        float len;
        chnear(1, 2, 301, x, y, z, path, len);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(tvrtest::read_file(out), " n > 300\n");

  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        std::vector<float> small(10);
        int n = 0;
        int err = 0;
        float rho = 0;
        arcpts(0, 0, 0, 1, 0, 0, 5, 1, 0, n, small, small, small, rho, err);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(tvrtest::read_file(out), "arcpts: list too short\n");
}

TEST(Console, CursorTwoLinesUp) {
  GTEST_FLAG_SET(death_test_style, "fast");
  tvrtest::TempDir dir("maths");
  const std::string out = dir.file("console.txt");
  EXPECT_EXIT(
      {
        tvrtest::redirect_stdout(out);
        curup();
        std::fflush(stdout);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(tvrtest::read_file(out), " \x1b[2A\n");
}

}  // namespace

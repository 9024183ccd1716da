// Ramp entry along a closed contour: the records of $TMP/first.tmp.

#include "contour/mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "recio/recio.h"
#include "tests/support/testenv.h"

namespace {

struct R {
  float x, y, z;
};

class Ramp : public ::testing::Test {
 protected:
  Ramp() : env(TVR_SOURCE_DIR "/install") {}

  // Runs the ramp on the closed contour (the points given; the first is
  // appended again) and returns the records of the file.
  std::vector<R> ramp(const std::vector<R>& pts, int entry, float ztop, float zentry, int dir = 1,
                      float angle = 5.0f) {
    xs.clear();
    ys.clear();
    for (const R& p : pts) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
    xs.push_back(pts[0].x);
    ys.push_back(pts[0].y);
    const int first = 1, last = static_cast<int>(xs.size()), count = last;
    const float x = xs[static_cast<std::size_t>(entry - 1)], y = ys[static_cast<std::size_t>(entry - 1)];
    ramp_entry(&dir, &angle, &count, xs, ys, &first, &last, &x, &y, &ztop, &zentry);
    std::vector<R> out;
    const std::string name = env.tmp_file("first.tmp");
    EXPECT_EQ(recio::open(20, name, recio::FileStatus::Old, recio::Access::Sequential,
                          recio::Form::Unformatted),
              0);
    for (;;) {
      R r{};
      if ((recio::read_unf(20) >> r.x >> r.y >> r.z).end() != 0) break;
      out.push_back(r);
    }
    recio::close(20);
    return out;
  }

  // The records after the ramp (z = -99999), as (x, y).
  static std::vector<std::pair<float, float>> tail(const std::vector<R>& recs, std::size_t from) {
    std::vector<std::pair<float, float>> t;
    for (std::size_t i = from; i < recs.size(); ++i) {
      EXPECT_EQ(recs[i].z, -99999.0f) << i;
      t.emplace_back(recs[i].x, recs[i].y);
    }
    return t;
  }
  static std::size_t ramp_count(const std::vector<R>& recs) {
    std::size_t k = 0;
    while (k < recs.size() && recs[k].z > -99990.0f) ++k;
    return k;
  }

  TestEnv env;
  std::vector<float> xs, ys;
};

const float kTan5 = std::tan(5.0f * 0.01745f);

std::vector<R> square(float a) { return {{0, 0, 0}, {a, 0, 0}, {a, a, 0}, {0, a, 0}}; }

TEST_F(Ramp, SquareEnteredAtItsThirdPoint) {
  // Entry (10, 10) at index 3, climbing 2 from z = 1 backwards: (10, 10)
  // again, (10, 0), (0, 0) twice (the closing point), then 0.2506 / 0.8747
  // of the way to (0, 10).
  const std::vector<R> recs = ramp(square(10), 3, 3.0f, 1.0f);
  ASSERT_EQ(ramp_count(recs), 6u);
  const float z3 = 1.0f + 10 * kTan5, z4 = 1.0f + 20 * kTan5;
  const float y6 = 10.0f * (3.0f - z4) / (10 * kTan5);
  const std::vector<R> want = {{0, y6, 3}, {0, 0, z4}, {0, 0, z4}, {10, 0, z3}, {10, 10, 1}, {10, 10, 1}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(recs[i].x, want[i].x, 1e-4) << i;
    EXPECT_NEAR(recs[i].y, want[i].y, 1e-3) << i;
    EXPECT_NEAR(recs[i].z, want[i].z, 1e-4) << i;
  }
  EXPECT_EQ(recs[0].z, 3.0f);  // the top is ztop exactly
  const std::vector<std::pair<float, float>> after = {{0, 10}, {0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}};
  EXPECT_EQ(tail(recs, 6), after);
}

TEST_F(Ramp, EntryAtTheLastIndexStartsFromTheFirst) {
  const std::vector<R> recs = ramp(square(10), 5, 1.5f, 1.0f);
  // From index 1: (0, 0) again, (0, 0) the closing point, then towards (0, 10).
  ASSERT_EQ(ramp_count(recs), 4u);
  EXPECT_FLOAT_EQ(recs[0].x, 0);
  EXPECT_NEAR(recs[0].y, 0.5f / kTan5, 1e-3);
  EXPECT_EQ(recs[0].z, 1.5f);
  const std::vector<std::pair<float, float>> after = {{10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(tail(recs, 4), after);
}

TEST_F(Ramp, TopEqualToEntryEndsOnTheFirstStep) {
  const std::vector<R> recs = ramp(square(10), 2, 4.0f, 4.0f);
  ASSERT_EQ(ramp_count(recs), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(recs[i].x, 10) << i;
    EXPECT_FLOAT_EQ(recs[i].y, 0) << i;
    EXPECT_EQ(recs[i].z, 4.0f) << i;
  }
}

TEST_F(Ramp, SmallContourWindsSeveralLaps) {
  // Each lap of the unit square gains 4 tan(a), about 0.35: 10 takes 29 laps.
  const std::vector<R> recs = ramp(square(1), 1, 11.0f, 1.0f);
  const std::size_t k = ramp_count(recs);
  EXPECT_GT(k, 6u * 28u);
  EXPECT_LT(k, 6u * 30u);
  EXPECT_EQ(recs[0].z, 11.0f);
  for (std::size_t i = 1; i < k; ++i) {
    EXPECT_LE(recs[i].z, recs[i - 1].z) << i;
    EXPECT_TRUE((recs[i].x == 0 || recs[i].x == 1) && (recs[i].y == 0 || recs[i].y == 1)) << i;
  }
  EXPECT_EQ(recs[k - 1].z, 1.0f);
}

TEST_F(Ramp, RestartsSteeperAndSaysSo) {
  // 5000 points of the unit square climb about 291 at 5 degrees and 438 at
  // 7.5; 663 at 11.25 reaches 500.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  const std::vector<R> recs = ramp(square(1), 1, 501.0f, 1.0f);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " kb > 5000 !\n kb > 5000 !\n");
  EXPECT_EQ(recs[0].z, 501.0f);
  EXPECT_LT(ramp_count(recs), 5000u);
}

TEST_F(Ramp, ContourOfOnePositionEndsAboveTheEntry) {
  const std::vector<R> pts = {{3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}};
  const std::vector<R> recs = ramp(pts, 2, 9.0f, 1.0f);
  const std::size_t k = ramp_count(recs);
  ASSERT_GE(k, 2u);
  EXPECT_LT(k, 20u);
  EXPECT_EQ(recs[0].x, 3);
  EXPECT_EQ(recs[0].y, 4);
  EXPECT_EQ(recs[0].z, 9.0f);
  EXPECT_EQ(recs[k - 1].z, 1.0f);
  EXPECT_EQ(recs.size(), k + 7);
}

TEST_F(Ramp, FlatLapsAtTheSteepestAngleStillEnd) {
  // A square of side 0.0001 cannot gain 1000 even at 89 degrees: the top
  // point then stands above the last point reached.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  const std::vector<R> recs = ramp(square(0.0001f), 1, 1001.0f, 1.0f);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::size_t k = ramp_count(recs);
  EXPECT_EQ(k, 5001u);
  EXPECT_EQ(recs[0].z, 1001.0f);
  EXPECT_EQ(recs[0].x, recs[1].x);
  EXPECT_EQ(recs[0].y, recs[1].y);
  EXPECT_LT(recs[1].z, 1001.0f);
  // 5 x 1.5^7 = 85.4, then 89.
  std::string lines;
  for (int i = 0; i < 8; ++i) lines += " kb > 5000 !\n";
  EXPECT_EQ(out, lines);
}

TEST_F(Ramp, OtherDirectionFollowsHigherIndices) {
  // Direction -1 at (10, 0): the tie of the two segments meeting there goes
  // to the later one, so the entry index is 3 and the ramp climbs from
  // (10, 0) towards (10, 10).
  const std::vector<R> recs = ramp(square(10), 2, 1.5f, 1.0f, -1);
  const std::size_t k = ramp_count(recs);
  ASSERT_EQ(k, 2u);
  EXPECT_FLOAT_EQ(recs[0].x, 10);
  EXPECT_NEAR(recs[0].y, 0.5f / kTan5, 1e-3);
  EXPECT_EQ(recs[0].z, 1.5f);
  // Then 2 down to 1, then 5 down to 3, then the entry.
  const std::vector<std::pair<float, float>> after = {{10, 0}, {0, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}};
  EXPECT_EQ(tail(recs, 2), after);
}

}  // namespace

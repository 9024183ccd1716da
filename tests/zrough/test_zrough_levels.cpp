// The level loop seen through the tool path of the zrough program (the
// sub-level heights and the step-down each cut is given), and in process
// (which contours are set aside), plus the sub-level counts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/reperes.h"
#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/recordstream.h"
#include "tests/support/streamwriter.h"
#include "tests/support/testenv.h"
#include "tests/support/zroughrun.h"
#include "zrough/levelloop.h"
#include "zrough/passstate.h"
#include "zrough/setaside_machining.h"
#include "zrough/nurbsbin.h"
#include "zrough/roughpar.h"
#include "zrough/settings.h"

namespace {

using streamwriter::Record;
using zroughrun::level;
using zroughrun::square;

using zroughrun::Pass;
using zroughrun::passes;

class LevelLoopRun : public testing::Test {
 protected:
  // A block over [0, 100]^2. The part's thickness (item 10) and item 11
  // are 0 unless set; the tool (corner radius 1) dropped on the block
  // stands at its top + 1.06 (corner radius and the queries' margin) +
  // item 11 (the depth's extra radius), so a depth d at Z is a top of
  // Z + d - 1.06 - item 11.
  void make(float top, std::vector<std::pair<int, float>> sets) {
    sets.insert(sets.begin(), {{10, 0}, {11, 0}, {112, 0}});
    std::string error;
    ASSERT_TRUE(zroughrun::make_workzone(zroughrun::block(0, 100, 0, 100, 0, top), sets, error)) << error;
  }
  std::vector<tvrtest::Rec> run_levels(const std::vector<float>& zs) {
    std::vector<std::vector<Record>> plans, empty;
    for (float z : zs) {
      plans.push_back(level(z, {square(30, 30, 70, 70)}));
      empty.push_back(level(z, {}));
    }
    EXPECT_TRUE(zroughrun::write_streams(env_, plans, empty, empty));
    const zroughrun::Run r = zroughrun::run(tvrtest::program_path("zrough"));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return zroughrun::records(env_.zone_file("outil1.res"));
  }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
};

TEST_F(LevelLoopRun, SubLevelsFromTheTopOfTheMaterialDownToTheLevel) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> sets;
    float depth;  // at the first level
    std::vector<float> levels;
    std::vector<Pass> want;
  } const cases[] = {
      // Step-down 0: one cut a level, given the depth; 0 again at the next.
      {"step-down 0", {{19, 0}}, 5, {10, 8}, {{10, 5}, {8, 7}}},
      // Depth 0: one plain cut (step-down 0); the next level has 2 again.
      {"depth 0", {{19, 2}}, 0, {10, 5}, {{10, 0}, {9, 2}, {7, 2}, {5, 2}}},
      {"depth 5", {{19, 2}}, 5, {10}, {{14, 2}, {12, 2}, {10, 2}}},
      {"depth 4", {{19, 2}}, 4, {10}, {{12, 2}, {10, 2}}},
      {"depth 1.5", {{19, 2}}, 1.5f, {10}, {{10, 1.5}}},
      // Within 0.1 of item 11 - item 111 (2): the depth becomes 2, one cut.
      {"depth 2.05 snaps", {{19, 2}, {11, 2.5f}, {111, 0.5f}}, 2.05f, {10}, {{10, 2}}},
  };
  for (const Case& c : cases) {
    float item11 = 0;
    for (const auto& [k, v] : c.sets)
      if (k == 11) item11 = v;
    make(c.levels[0] + c.depth - 1.06f - item11, c.sets);
    EXPECT_EQ(passes(run_levels(c.levels)), c.want) << c.what;
  }
}

// The corner of the square (30, 30) - (70, 70) that the first pass's cut
// reaches first of (70, 30) and (30, 70).
std::pair<double, double> first_corner(const std::vector<tvrtest::Rec>& recs) {
  for (const tvrtest::Rec& r : recs) {
    if (r.code != -1003) continue;
    if ((std::fabs(r.x - 70) < 0.001 && std::fabs(r.y - 30) < 0.001) ||
        (std::fabs(r.x - 30) < 0.001 && std::fabs(r.y - 70) < 0.001))
      return {r.x, r.y};
  }
  return {0, 0};
}

TEST_F(LevelLoopRun, Item34RunsThePlansTheOtherWayRound) {
  const struct {
    float item34;
    std::pair<double, double> corner;
  } cases[] = {{1, {70, 30}}, {2, {30, 70}}};
  for (const auto& c : cases) {
    make(10 + 2 - 1.06f, {{19, 2}, {34, c.item34}});
    EXPECT_EQ(first_corner(run_levels({10})), c.corner) << "item 34 = " << c.item34;
  }
}

// Set-aside contours: the loop turns the contour level round for item 34 =
// 2 before it sets the level aside, and the set-aside machining turns the
// set-aside level round once more, so they are cut in the stream's own
// direction either way. The block reaches every sub-level along the
// square, so the square is cut whole at each.
TEST_F(LevelLoopRun, Item34TurnsSetAsideContoursRoundTwice) {
  std::pair<double, double> corner[2];
  for (int k = 0; k < 2; ++k) {
    std::string error;
    ASSERT_TRUE(zroughrun::make_workzone(zroughrun::block(0, 100, 0, 100, 0, 10 + 4.5f),
                                         {{10, 0}, {11, 0}, {112, 0}, {19, 2}, {34, k == 0 ? 1.0f : 2.0f}},
                                         error))
        << error;
    ASSERT_TRUE(zroughrun::write_streams(env_, {level(10, {})}, {level(10, {square(30, 30, 70, 70)})},
                                         {level(10, {})}));
    const zroughrun::Run r = zroughrun::run(tvrtest::program_path("zrough"));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    corner[k] = first_corner(zroughrun::records(env_.zone_file("outil1.res")));
  }
  EXPECT_NE(corner[0], std::make_pair(0.0, 0.0));
  EXPECT_EQ(corner[1], corner[0]);
}

// ---- In process: which contours are set aside ------------------------------

class LevelLoopInProcess : public testing::Test {
 protected:
  static void reset() {
    libbase_reset();
    outbase_reset();
    bs_reset();
    reperes_reset();
    reset_engine_settings();
    nb_reset_byte_swap();
  }
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // Runs the loop over one level at Z 10 of the block (material 2 above)
  // with the contour level given and no plans; gives back the console of
  // the loop and the squares cut, in order ('A' left of x 50), one letter per run of
  // cutting records.
  std::pair<std::string, std::string> run_loop(float step_down, const std::vector<int>& islands,
                                               const std::vector<std::vector<Record>>& contours) {
    std::string error;
    EXPECT_TRUE(zroughrun::make_workzone(zroughrun::block(0, 100, 0, 100, 0, 10 + 2 - 1.06f),
                                         {{10, 0}, {11, 0}, {19, step_down}, {112, 0}}, error))
        << error;
    EXPECT_TRUE(zroughrun::write_streams(env_, {level(10, {})}, {level(10, contours)}, {level(10, {})}));
    RoughFiles files;
    int flag = 0, shape = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_parameters(files, flag, shape), 0);
    testing::internal::GetCapturedStdout();
    auto plans = open_stream(files.plans.c_str(), "r+b");
    auto contour = open_stream(files.contour.c_str(), "r+b");
    auto stock = open_stream(files.stock.c_str(), "r+b");
    tvrtest::RecordStream out;
    PassState ps;
    std::string damaged;
    testing::internal::CaptureStdout();
    EXPECT_EQ(machine_levels(out.stream(), {plans.get(), contour.get(), stock.get()}, islands, ps, damaged), 0);
    const std::string console = testing::internal::GetCapturedStdout();
    std::string squares;
    for (const tvrtest::Rec& r : out.records()) {
      if (r.code != -1003) continue;
      const char k = r.x < 50 ? 'A' : 'B';
      if (squares.empty() || squares.back() != k) squares += k;
    }
    return {console, squares};
  }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
};

TEST_F(LevelLoopInProcess, IslandLevelsSetAsideTheirFirstContourWithoutStepDown) {
  const std::vector<Record> a = square(10, 30, 40, 70), b = square(60, 30, 90, 70);
  const std::string progress = "   Calculation in progress ...  Level 1 \r";
  struct Case {
    const char* what;
    float step_down;
    int island;
    std::vector<std::vector<Record>> contours;
    std::string console;
    std::string squares;
  } const cases[] = {
      // Only A is set aside: B is cut with the level, A after it.
      {"island, no step-down", 0, 1, {a, b}, progress + "\n\n", "BA"},
      {"island, no step-down, one contour", 0, 1, {a}, "\n\n", "A"},
      // Nothing set aside: both cut with the level.
      {"not an island, no step-down", 0, 0, {a, b}, progress + "\n\n", "AB"},
      // With a step-down everything is set aside.
      {"not an island, step-down", 2, 0, {a, b}, "\n\n", "AB"},
      {"island, step-down", 2, 1, {a, b}, "\n\n", "AB"},
  };
  for (const Case& c : cases) {
    const auto [console, squares] = run_loop(c.step_down, {c.island}, c.contours);
    EXPECT_EQ(console, c.console) << c.what;
    EXPECT_EQ(squares, c.squares) << c.what;
    reset();
  }
}

TEST(SublevelCounts, LevelLoopRoundsUpSetAsideTruncates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float depth, s;
    int loop;
  } loop_cases[] = {{5, 2, 3}, {4, 2, 2}, {1.5f, 2, 1}, {0, 2, 0}, {-5, 2, 3}, {5, 0, 0}, {nan, 2, 0}, {5, -2, 0},
                    {1e30f, 1e-30f, std::numeric_limits<int>::max()}};
  for (const auto& c : loop_cases) EXPECT_EQ(sublevel_count(c.depth, c.s), c.loop) << c.depth << " / " << c.s;
}

}  // namespace

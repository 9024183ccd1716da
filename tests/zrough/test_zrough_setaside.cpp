// Machining of the set-aside contours in process, on a block of the
// generator's workzone: the sub-levels each contour is cut at, the
// step-down its entries are given, and the order of the contours.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "partdata/basesurf.h"
#include "partdata/libbase.h"
#include "partdata/outbase.h"
#include "partdata/reperes.h"
#include "tests/support/recordstream.h"
#include "tests/support/testenv.h"
#include "tests/support/zroughbuild.h"
#include "tests/support/zroughrun.h"
#include "zrough/geomlist.h"
#include "zrough/nurbsbin.h"
#include "zrough/passstate.h"
#include "zrough/roughpar.h"
#include "zrough/setaside_machining.h"
#include "zrough/settings.h"

namespace {

using zroughrun::Pass;

class SetAside : public testing::Test {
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

  // The block [0, 100]^2 with its top at `top`, item 10 = 0 and the items
  // set; the run's set-up read.
  void make(float top, std::vector<std::pair<int, float>> sets) {
    sets.insert(sets.begin(), {{10, 0}, {11, 0}, {112, 0}});
    std::string error;
    ASSERT_TRUE(zroughrun::make_workzone(zroughrun::block(0, 100, 0, 100, 0, top), sets, error)) << error;
    RoughFiles files;
    int flag = 0, shape = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(read_parameters(files, flag, shape), 0);
    testing::internal::GetCapturedStdout();
  }
  std::vector<Pass> machine(const Level& lv) {
    PassState ps;
    machine_setaside(out_.stream(), lv, engine_settings().item11, ps);
    return zroughrun::passes(out_.records());
  }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
  tvrtest::RecordStream out_;
};

// Squares over the block, away from its edges.
Contour square_a() { return tvrtest::square(20, 30, 20); }
Contour square_b() { return tvrtest::square(60, 30, 20); }

TEST_F(SetAside, NoStepDownAndNoDepthCutsOnceWithDepthOne) {
  make(10 + 4.5f, {{19, 0}});
  engine_settings().depth = 0;
  EXPECT_EQ(machine(tvrtest::level_of({square_a()}, 10)), (std::vector<Pass>{{10, 1}}));
  EXPECT_EQ(engine_settings().depth, 1.0f);
  EXPECT_EQ(engine_settings().step_down, 0.0f);
}

TEST_F(SetAside, SubLevelsDownFromTheTopContourAfterContour) {
  struct Case {
    const char* what;
    float top;    // of the block, the level at 10
    float depth;  // the level's depth setting (the pieces' extra radius)
    std::vector<std::pair<int, float>> sets;
    std::vector<Pass> want;
  } const cases[] = {
      // The part's highest point 4.5 above: trunc(4.5 / 2 + 1) = 3.
      {"three sub-levels", 14.5f, 0, {{19, 2}}, {{14, 2}, {12, 2}, {10, 2}, {14, 2}, {12, 2}, {10, 2}}},
      // At the level: trunc(0 / 2 + 1) = 1, one cut.
      {"top at the level", 10 - 0.06f, 1, {{19, 2}}, {{10, 2}, {10, 2}}},
      // Far below: trunc(-0.5 / 0.2 + 1) = -1, taken as 0: one cut.
      {"count below 0", 0.5f, 9.5f, {{19, 0.2f}}, {{10, 0.2}, {10, 0.2}}},
  };
  for (const Case& c : cases) {
    make(c.top, c.sets);
    engine_settings().depth = c.depth;
    out_.reset();
    EXPECT_EQ(machine(tvrtest::level_of({square_a(), square_b()}, 10)), c.want) << c.what;
    reset();
  }
}

TEST_F(SetAside, ClosedPiecesRampOpenOnesDoNot) {
  make(14.5f, {{19, 2}});
  Contour open;
  open.append(tvrtest::segment(20, 30, 40, 30));
  open.append(tvrtest::segment(40, 30, 40, 50));
  open.append(tvrtest::segment(40, 50, 20, 50));
  EXPECT_EQ(machine(tvrtest::level_of({open}, 10)), (std::vector<Pass>{{14, 0}, {12, 0}, {10, 0}}));
}

TEST(SetAsideCount, TruncatesAndNeverGoesBelowZero) {
  const struct {
    float top, z, s;
    int n;
  } cases[] = {{15, 10, 2, 3}, {14, 10, 2, 3}, {10, 10, 2, 1}, {9.5f, 10, 0.2f, 0}, {5, 10, 2, 0}, {15, 10, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(setaside_sublevel_count(c.top, c.z, c.s), c.n) << c.top << " " << c.s;
}

}  // namespace

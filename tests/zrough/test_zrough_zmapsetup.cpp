// The Z-map set-up module: the grid and tool over the part box with the
// stock outline of stock.res raised, the cleared-contour tests and the
// merge of chain ends. Nothing in a run calls it; these drive it directly.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/support/zroughbuild.h"
#include "zmap/zbuf3.h"
#include "zrough/ramps.h"
#include "zrough/settings.h"
#include "zrough/zmapsetup.h"

namespace {

class ZmapSetup : public testing::Test {
 protected:
  void SetUp() override {
    reset_engine_settings();
    EngineSettings& e = engine_settings();
    e.part_xmin = 0;
    e.part_xmax = 100;
    e.part_ymin = 0;
    e.part_ymax = 100;
    e.part_zmin = 20;
    e.radius = 5;
    e.corner_radius = 0;
  }
  void TearDown() override {
    zmap_delete_engine_tool();
    zb_delete();
    reset_engine_settings();
  }
};

TEST_F(ZmapSetup, GridAtTheBoxFloorWithTheStockOutlineRaised) {
  tvrtest::TempDir dir("zmapsetup");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(zmap_setup(0.5f, 1), 0);  // no stock.res yet
  EXPECT_NE(zmap_engine_tool(), nullptr);
  EXPECT_FLOAT_EQ(zb_zmax(50, 50, 1), 20);
  zmap_delete_engine_tool();
  EXPECT_EQ(zmap_engine_tool(), nullptr);
  zb_delete();

  // A segment at 30 from (10, 10) to (90, 10), a marker, then a point alone.
  ASSERT_TRUE(tvrtest::write_file("stock.res",
                                  "     5.000         0         0     0\r\n"
                                  "    10.000    10.000    30.000 -1001\r\n"
                                  "    90.000    10.000    30.000 -1003\r\n"
                                  " 99999.000 99999.000 99999.000 -1004\r\n"
                                  "    50.000    80.000    40.000 -1003\r\n"));
  EXPECT_EQ(zmap_setup(0.5f, 1), 1);
  EXPECT_FLOAT_EQ(zb_zmax(50, 10, 0.5f), 30);
  EXPECT_FLOAT_EQ(zb_zmax(50, 50, 1), 20);
  EXPECT_FLOAT_EQ(zb_zmax(50, 80, 1), 20);  // no segment reaches it
  ASSERT_EQ(chdir(old), 0);
}

TEST(ZmapSetupShorter, ChordsBelowTheLengthUpToTheLastCurve) {
  const Contour sq = tvrtest::square(0, 0, 10);  // four chords of 10
  const struct {
    float length;
    int want;
  } cases[] = {{30.5f, 1}, {30, 0}, {25, 0}, {1000, 1}};
  for (const auto& c : cases) EXPECT_EQ(contour_shorter(sq, c.length), c.want) << c.length;
  EXPECT_EQ(contour_shorter(Contour{}, 0), 1);
}

TEST_F(ZmapSetup, ClearAboveAfterTheSweepAndMergeOfChainEnds) {
  ASSERT_EQ(zb_create(0, 0, 100, 100, 0.5f, 20), 0);
  ZbTool* tool = zb_new_tool(0, 5, 0.1f);
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(zb_set_tool(tool), 0);
  const Contour swept = tvrtest::square(30, 30, 40);
  const Contour far = tvrtest::square(80, 80, 10);
  const struct {
    const Contour* second;
    float z, radius, corner;
    int want;
  } cases[] = {
      {&swept, 10, 2, 0, 1},  // swept down to 10 along itself
      {&far, 10, 2, 0, 0},    // still at 20
      {&swept, 11, 2, 1, 1},  // the grid at 10 + corner 1
      {&swept, 9, 2, 0, 1},   // swept lower, to 9
      {&swept, 10, 2, 0, 0},  // the grid stays at 9: 1 below
  };
  for (const auto& c : cases)
    EXPECT_EQ(contour_clear_above(swept, *c.second, c.z, c.radius, c.corner), c.want) << c.z;

  // The chain end right after the swept contour is dropped: its mark goes
  // to the contour before it and the order closes up; the far one stays.
  engine_settings().radius = 2;
  Contour end = swept, far_end = far;
  end.set_tolerance(CHAIN_END_MARK);
  far_end.set_tolerance(CHAIN_END_MARK);
  Level lv = tvrtest::level_of({swept, end, far_end}, 9);
  std::vector<int> order = {0, 1, 2};
  int count = 3;
  merge_clear_contours(lv, count, order.data());
  ASSERT_EQ(lv.count(), 2);
  EXPECT_EQ(lv.z(), 9);
  EXPECT_EQ(lv.item(0).tolerance(), CHAIN_END_MARK);
  EXPECT_EQ(lv.item(1).tolerance(), CHAIN_END_MARK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 2);
  zb_delete_tool(tool);
}

}  // namespace

// The roughing set-up in a throw-away workzone: tool shapes and the radius
// line, the level file, the drilling-point file through frames, the file
// names, and the part box and model.

#include "zrough/roughpar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tvrerr.h"
#include "partdata/basesurf.h"
#include "partdata/fort2c.h"
#include "partdata/libbase.h"
#include "partdata/liunite.h"
#include "partdata/outbase.h"
#include "partdata/outildat.h"
#include "partdata/reperes.h"
#include "tests/support/modelwriter.h"
#include "tests/support/partbuilder.h"
#include "tests/support/testenv.h"
#include "zrough/settings.h"

namespace {

using tvrtest::write_file;

// Frame file of a calculation frame shifted by (10, 20, 30) from frame 1.
const char kShiftFrame[] =
    "  1\r\n1 0 0 10\r\n0 1 0 20\r\n0 0 1 30\r\n0 0 0 1\r\n"
    "1 0 0 -10\r\n0 1 0 -20\r\n0 0 1 -30\r\n0 0 0 1\r\n";

// Parameter reading fills process-wide state, so what one run leaves behind would leak into the
// next. The fixture calls this around each test, and tests that run several cases call it again
// before each set-up.
void reset_all() {
  reset_engine_settings();
  reperes_reset();
  libbase_reset();
  outbase_reset();
  bs_reset();
  liunit_reset_for_tests();
  TestEnv::reset_caches();
}

class RoughPar : public testing::Test {
 protected:
  // Members are built before the constructor body and destroyed after the destructor body, so both
  // resets run while env_ exists.
  RoughPar() { reset_all(); }
  ~RoughPar() override { reset_all(); }

  // Writes $TMP/outil.par with the given items (item number, value); item 1
  // is 1 so that the set counts as loaded.
  void params(std::vector<std::pair<int, float>> items) {
    // Items are numbered from 1 but stored from 0, so item 2 goes to v[1]; numbers must lie in
    // 1..TB_NITEMS. Items not listed are written as 0.
    std::vector<float> v(TB_NITEMS, 0.0f);
    std::vector<char> labels(static_cast<size_t>(TB_NITEMS) * TB_LABLEN, ' ');
    v[0] = 1.0f;
    for (const auto& [i, x] : items) v[static_cast<size_t>(i - 1)] = x;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(ecrpar(v.data(), labels.data(), TB_LABLEN), 0);
  }

  // The -1 values lie outside the expected flags (0, 1) and shapes (1 to 3), so an output that was
  // not written shows up as a mismatch.
  struct Result {
    int status = 0;
    RoughFiles files;
    int level_flag = -1;
    int shape = -1;
    std::string console;
  };
  // Parameters, level, drilling and frame files must be on disk before this call. Besides the
  // returned values, the reading fills engine_settings() and the frame table, which the tests
  // check afterwards.
  Result run() {
    Result r;
    testing::internal::CaptureStdout();
    r.status = read_parameters(r.files, r.level_flag, r.shape);
    r.console = testing::internal::GetCapturedStdout();
    return r;
  }

  TestEnv env_{TVR_SOURCE_DIR "/install"};
};

// Item 3 is the corner radius, and item 4 the radius unless it is 0, when item 3 serves for both:
// 3 and 0 give radius 3, corner 3, shape 2. A zero corner gives shape 1, and a corner of 1 under a
// radius of 5 gives shape 3.
TEST_F(RoughPar, ToolShapesAndTheRadiusLine) {
  struct Case {
    float item3, item4;
    int shape;
    float radius;
    const char* line;
  } cases[] = {
      {3.0f, 0.0f, 2, 3.0f, " *** rayon :      3.000  rayon de coin :      3.000 *** \n"},
      {0.0f, 5.0f, 1, 5.0f, " *** rayon :      5.000  rayon de coin :      0.000 *** \n"},
      {1.0f, 5.0f, 3, 5.0f, " *** rayon :      5.000  rayon de coin :      1.000 *** \n"},
  };
  for (const Case& c : cases) {
    reset_all();
    params({{2, 7}, {3, c.item3}, {4, c.item4}});
    const Result r = run();
    EXPECT_EQ(r.shape, c.shape) << c.item3 << " " << c.item4;
    EXPECT_EQ(engine_settings().radius, c.radius);
    EXPECT_EQ(engine_settings().corner_radius, c.item3);
    EXPECT_EQ(r.console, std::string(" *** numtool : 7  *** \n") + c.line);
  }
}

TEST_F(RoughPar, ItemsAndDerivedSettings) {
  // Nearly all values differ, so that an item stored in the wrong field is noticed.
  params({{2, 3},     {7, 4},     {9, 0.2f},  {10, 0.5f}, {11, 1.5f},  {18, 6},
          {19, 2.5f}, {20, 7},    {34, 2},    {42, 15},   {79, 8},     {103, 9},
          {104, 10},  {105, 11},  {110, 12},  {111, 13},  {112, 1},    {113, 14}});
  const Result r = run();
  const EngineSettings& s = engine_settings();
  EXPECT_EQ(s.numtool, 3);
  EXPECT_EQ(s.item7, 4.0f);
  EXPECT_EQ(s.half_item7, 2.0f);
  EXPECT_EQ(s.item9, 0.2f);
  EXPECT_EQ(s.item10, 0.5f);
  EXPECT_EQ(s.depth, 1.5f);
  EXPECT_EQ(s.item11, 1.5f);
  EXPECT_EQ(s.item18, 6.0f);
  EXPECT_EQ(s.step_down, 2.5f);
  // There is no level file here, so the step down stays at item 19.
  EXPECT_EQ(r.level_flag, 0);
  EXPECT_EQ(s.item20, 7.0f);
  EXPECT_EQ(s.item34, 2.0f);
  EXPECT_EQ(s.entry_angle, 15.0f);
  EXPECT_EQ(s.item79, 8.0f);
  EXPECT_EQ(s.item103, 9.0f);
  EXPECT_EQ(s.item104, 10.0f);
  EXPECT_EQ(s.item105, 11.0f);
  EXPECT_EQ(s.item110, 12.0f);
  EXPECT_EQ(s.item111, 13.0f);
  EXPECT_EQ(s.item112, 1.0f);
  EXPECT_EQ(s.item113, 14.0f);
  EXPECT_EQ(get_item7(), 4.0f);
  EXPECT_EQ(s.use_zmap, 0);
  // No part database: the box of no point, marked empty.
  EXPECT_TRUE(s.part_box_empty);
  EXPECT_EQ(s.part_zmax, -9999999.0f);
  // Floats of this size are 1 apart, so each addition rounds and the order counts: adding 2.5 and
  // then 13 gives -9999983, while adding 15.5 at once would give -9999984.
  EXPECT_EQ(s.clearance, -9999999.0f + 2.5f + 13.0f);
}

// The third number of the file replaces item 19 as the step down and sets the flag. Blanks or line
// ends may separate the numbers and text after the third is ignored; if the third is missing or
// unreadable, flag 0 and the 2.5 of item 19 remain.
TEST_F(RoughPar, LevelFile) {
  struct Case {
    const char* text;
    int flag;
    float step_down;
  } cases[] = {
      {"1 2 0.75", 1, 0.75f},
      {"1\r\n2\r\n0.75\r\n", 1, 0.75f},
      {"  +1.0e0   2. 7.5E-1 trailing", 1, 0.75f},
      {"1 2", 0, 2.5f},
      {"1 2 x", 0, 2.5f},
      {"", 0, 2.5f},
  };
  for (const Case& c : cases) {
    reset_all();
    params({{2, 5}, {19, 2.5f}, {111, 0.25f}});
    partbuilder::write_part({[] {
      partbuilder::Entity e;
      e.display = {{0, 0, 1}, {10, 10, 4}};
      return e;
    }()});
    ASSERT_TRUE(write_file(env_.zone_file("outil5.niv"), c.text));
    const Result r = run();
    EXPECT_EQ(r.level_flag, c.flag) << c.text;
    EXPECT_EQ(engine_settings().step_down, c.step_down) << c.text;
    EXPECT_FALSE(engine_settings().part_box_empty);
    EXPECT_EQ(engine_settings().part_zmax, 4.0f);
    EXPECT_EQ(engine_settings().part_zmin, 1.0f);
    EXPECT_EQ(engine_settings().part_xmax, 10.0f);
    // Clearance uses the step down finally chosen: 4 + 0.75 + 0.25 = 5 with a valid level file, 4
    // + 2.5 + 0.25 = 6.75 without.
    EXPECT_EQ(engine_settings().clearance, 4.0f + c.step_down + 0.25f) << c.text;
  }
}

// A point from the file is carried into the calculation frame: (11, 22) less the shift (10, 20)
// gives (1, 2). The default point (-722, 100) is not shifted, even when a frame is loaded, and a
// file with only two numbers falls back to it.
TEST_F(RoughPar, DrillingPoint) {
  struct Case {
    bool frame;      // outil12.mul: the shifted calculation frame
    const char* per; // nullptr: no outil12.per
    float x, y;
  } cases[] = {
      {false, nullptr, -722.0f, 100.0f},
      {true, nullptr, -722.0f, 100.0f},
      {false, "11 22 33", 11.0f, 22.0f},
      {true, "11 22 33\r\n", 1.0f, 2.0f},
      {true, "11 22", -722.0f, 100.0f},
  };
  for (const Case& c : cases) {
    reset_all();
    // The fraction is cut off, not rounded: 12.9 selects the outil12 files.
    params({{2, 12.9f}});
    if (c.frame) {
      ASSERT_TRUE(write_file(env_.zone_file("outil12.mul"), kShiftFrame));
    }
    if (c.per) {
      ASSERT_TRUE(write_file(env_.zone_file("outil12.per"), c.per));
    }
    run();
    EXPECT_FLOAT_EQ(engine_settings().drill_x, c.x) << c.frame << " " << (c.per ? c.per : "-");
    EXPECT_FLOAT_EQ(engine_settings().drill_y, c.y) << c.frame << " " << (c.per ? c.per : "-");
    EXPECT_EQ((rep_entry(REP_CALCUL)->flags & REP_LOADED) != 0, c.frame);
    // Cases share these names, so leftovers must go: the third case would otherwise find the frame
    // file of the second.
    std::remove(env_.zone_file("outil12.mul").c_str());
    std::remove(env_.zone_file("outil12.per").c_str());
  }
}

TEST_F(RoughPar, FileNames) {
  params({{2, 12.9f}});
  ASSERT_TRUE(write_file(env_.tmp_file("plans.bin"), ""));
  ASSERT_TRUE(write_file(env_.tmp_file("contour.bin"), ""));
  // The first two numbers may be 0; only the third matters for the step down.
  ASSERT_TRUE(write_file(env_.zone_file("outil12.niv"), "0 0 0.5\r\n"));
  const Result r = run();
  EXPECT_EQ(r.level_flag, 1);
  EXPECT_EQ(engine_settings().step_down, 0.5f);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(engine_settings().numtool, 12);
  // The tool line is 24 characters long with its line end; the radius line after it is not
  // compared here.
  EXPECT_EQ(r.console.substr(0, 24), " *** numtool : 12  *** \n");
  EXPECT_EQ(r.files.result, env_.zone_file("outil12.res"));
  EXPECT_EQ(r.files.plans, env_.tmp_file("plans.bin"));
  EXPECT_EQ(r.files.contour, env_.tmp_file("contour.bin"));
  // A stream that does not exist keeps its name; its opening reports it.
  EXPECT_EQ(r.files.stock, env_.tmp_file("matiere.bin"));
  // A missing .mul leaves frame 3 unloaded.
  EXPECT_FALSE(rep_entry(REP_CALCUL)->flags & REP_LOADED);
}

TEST_F(RoughPar, PartModelAndQueryTool) {
  // Without a model the queries find nothing under the tool.
  params({{2, 1}, {3, 1}, {4, 2}, {11, 0.5f}});
  run();
  float x = 5, y = 5, extra = 0, h = 0;
  int st = -1;
  outbzpt(&x, &y, &extra, &h, &st);
  EXPECT_EQ(h, OB_NOTHING);

  // With a flat facet at z = 10 the tool (corner 1, radius 2 + 0.5) stops
  // on it: the corner's centre at 10 + 1.
  reset_all();
  params({{2, 1}, {3, 1}, {4, 2}, {11, 0.5f}});
  const std::vector<int> ents = modelwriter::write_entities(1);
  modelwriter::Group g;
  g.entity = ents[0];
  // The facet reaches 50 each way, so around (5, 5) the tool's 2.5 stays far from its edges and
  // only the flat height counts.
  g.facets.push_back(modelwriter::facet({{-50, -50, 10}, {50, -50, 10}, {50, 50, 10}, {-50, 50, 10}}));
  ASSERT_EQ(modelwriter::write_model({g}), 0);
  run();
  outbzpt(&x, &y, &extra, &h, &st);
  EXPECT_FLOAT_EQ(h, 11.0f);
}

TEST_F(RoughPar, TooLongStreamNameIsRefused) {
  params({{2, 1}});
  // The directory is changed only after params has written its file. The refusal must show as a
  // non-zero status with an empty plans name, not a shortened one.
  env_.set("TVRTMPDIR", env_.tmp() + "/" + std::string(5000, 'd'));
  const Result r = run();
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(r.files.plans.empty());
}

}  // namespace

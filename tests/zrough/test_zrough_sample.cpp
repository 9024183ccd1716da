// The sample run: the workzone generator on samples/pocket.stl, then zrough,
// against the console and tool path kept in tests/zrough/golden (checked by
// hand once: the first approach after its marker, ramps down to the level,
// cutting records only at the heights of levels and their sub-levels, the
// retract last).

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/recordstream.h"
#include "tests/support/testenv.h"
#include "tests/support/zroughrun.h"

namespace {

TEST(SampleRun, ConsoleAndToolPathAsKept) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  const tvrtest::RunResult gen =
      tvrtest::run_program(tvrtest::program_path("mkworkzone"), {"--stl", TVR_SOURCE_DIR "/samples/pocket.stl"});
  ASSERT_EQ(gen.exit_code, 0) << gen.err;
  EXPECT_EQ(gen.out, "workzone " + env.zone() +
                         ": 328 facets, 5 levels (26.000 .. 11.500), 5 plans, 13 part, 16 stock contours\n");
  // A previous result is replaced whole.
  ASSERT_TRUE(tvrtest::write_file(env.zone_file("outil1.res"), std::string(200000, 'x')));

  const zroughrun::Run run = zroughrun::run(tvrtest::program_path("zrough"));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, tvrtest::read_file(TVR_SOURCE_DIR "/tests/zrough/golden/sample_console.txt"));
  const std::string path = env.zone_file("outil1.res");
  const std::string bytes = tvrtest::read_file(path);
  EXPECT_TRUE(bytes == tvrtest::read_file(TVR_SOURCE_DIR "/tests/zrough/golden/sample_outil1.res"))
      << "outil1.res differs from the kept one (" << bytes.size() << " bytes)";

  // What the kept file was checked for.
  EXPECT_EQ(bytes.substr(0, 38), "     5.000         0         0     0\r\n");
  const std::vector<tvrtest::Rec> recs = zroughrun::records(path);
  ASSERT_GT(recs.size(), 10u);
  EXPECT_EQ(recs[0], tvrtest::marker());
  EXPECT_EQ(recs[1].code, -1001);
  // Part top 30 + step-down 2 + item 111 0.5 + item 18 5.
  EXPECT_EQ(recs.back().code, -1001);
  EXPECT_NEAR(recs.back().z, 37.5, 0.0005);
  const std::vector<double> levels = {26, 22, 18, 14, 11.5};
  std::set<double> cut;
  for (const tvrtest::Rec& r : recs) {
    ASSERT_TRUE(r.code == -1001 || r.code == -1002 || r.code == -1003 || r.code == -1004) << r;
    if (r.code == -1003) cut.insert(r.z);
  }
  for (double z : cut) {
    bool on_a_level = false;
    for (double l : levels) {
      const double k = (z - l) / 2;  // sub-levels are one step-down (2) apart
      on_a_level = on_a_level || (k > -0.0005 && std::fabs(k - std::round(k)) < 0.0005);
    }
    EXPECT_TRUE(on_a_level) << "cutting at " << z;
    EXPECT_LE(z, 30.0005) << "cutting above the part";
  }
  EXPECT_TRUE(cut.count(11.5) == 1 && cut.count(26) == 1);
}

}  // namespace

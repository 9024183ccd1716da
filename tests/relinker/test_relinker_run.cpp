// The relinker as a program: whole runs on a flat part, the record sequences
// of the reader, the silent returns, the limit stop and the mends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relinkfix.h"
#include "tests/support/files.h"

namespace {

using pathwriter::P;
using pathwriter::Rec;

class Run : public ::testing::Test {
 protected:
  Run() : env(TVR_SOURCE_DIR "/install") {}

  void setup(std::vector<std::pair<int, float>> extra = {}) {
    std::vector<std::pair<int, float>> items = relinkfix::base_items();
    items.insert(items.end(), extra.begin(), extra.end());
    ASSERT_TRUE(pathwriter::write_set(items));
    ASSERT_TRUE(pathwriter::write_safety(7, 20));
    ASSERT_TRUE(pathwriter::write_plane(0, -1000, 1000));
  }
  tvrtest::RunResult run() {
    return tvrtest::run_program(tvrtest::program_path("relinker"), {}, env.zone());
  }
  std::string path() { return tvrtest::read_file(pathwriter::path_name(7)); }

  TestEnv env;
};

const std::string kRuler = "\r 10-20-30-40-50-60-70-80-90-100%\n\n";
const std::string kIntro = "    \n       Relinking of the contours of the tool path      \n";

TEST_F(Run, TwoSquaresAndAnOpenContour) {
  setup();
  std::vector<Rec> recs;
  pathwriter::add_ring(recs, pathwriter::square(0, 0, 10, 1.5f));
  pathwriter::add_ring(recs, pathwriter::square(30, 0, 10, 1.5f));
  pathwriter::add_open(recs, {{60, 0, 1.2f}, {60, 0, 1.2f}, {70, 0, 1.2f}, {70, 5, 1.2f}});
  pathwriter::write_path(7, recs);
  const tvrtest::RunResult r = run();
  EXPECT_EQ(r.exit_code, 0);
  const std::string want =
      relinkfix::kHeader +
      // The last closed square first; its ramp starts at its second point
      // (3.249 clears the part's 3.000), the earlier ones lie under it.
      "    40.000    10.000    25.000 -1001\r\n"
      "    40.000    10.000     7.249 -1001\r\n"
      "    40.000    10.000     5.249 -1002\r\n"
      "    40.000    10.000     3.249 -1002\r\n"
      "    30.000    10.000     2.375 -1002\r\n"
      "    30.000     0.000     1.500 -1002\r\n"
      "    30.000     0.000     1.500 -1002\r\n"
      "    30.000     0.000     1.500 -1002\r\n"
      "    30.000     0.000     1.500 -1003\r\n"
      "    30.000     0.000     1.500 -1003\r\n"
      "    40.000     0.000     1.500 -1003\r\n"
      "    40.000    10.000     1.500 -1003\r\n"
      "    30.000    10.000     1.500 -1003\r\n"
      "    30.000     0.000     1.500 -1003\r\n"
      // Link at 3.000 over the part, below the target 7.249: 7.749.
      "    30.000     0.000     7.749 -1001\r\n"
      "    10.000    10.000     7.749 -1001\r\n"
      "    10.000    10.000     7.249 -1001\r\n"
      "    10.000    10.000     5.249 -1002\r\n"
      "    10.000    10.000     3.249 -1002\r\n"
      "     0.000    10.000     2.375 -1002\r\n"
      "     0.000     0.000     1.500 -1002\r\n"
      "     0.000     0.000     1.500 -1002\r\n"
      "     0.000     0.000     1.500 -1002\r\n"
      "     0.000     0.000     1.500 -1003\r\n"
      "     0.000     0.000     1.500 -1003\r\n"
      "    10.000     0.000     1.500 -1003\r\n"
      "    10.000    10.000     1.500 -1003\r\n"
      "     0.000    10.000     1.500 -1003\r\n"
      "     0.000     0.000     1.500 -1003\r\n"
      // The open contour: its first segment has no length, straight
      // approach; link 3.000 below the target 3.200: 3.700.
      "     0.000     0.000     3.700 -1001\r\n"
      "    60.000     0.000     3.700 -1001\r\n"
      "    60.000     0.000     3.200 -1001\r\n"
      "    60.000     0.000     1.200 -1002\r\n"
      "    60.000     0.000     1.200 -1003\r\n"
      "    60.000     0.000     1.200 -1003\r\n"
      "    70.000     0.000     1.200 -1003\r\n"
      "    70.000     5.000     1.200 -1003\r\n"
      "    70.000     5.000    25.000 -1001\r\n";
  EXPECT_EQ(path(), want);
  EXPECT_EQ(r.out, kIntro + kRuler + "\r **********\r\r ********************\r\r ******************************\r\n\n");
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("erreur.tmp")));
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("first.tmp")));
}

}  // namespace

// The relinker on the sample workzone made by mkworkzone --contour-path:
// every contour comes back, each cut point still cut, on a path that now
// starts at the safety height and ends there.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "tests/support/files.h"
#include "tests/support/pathwriter.h"
#include "tests/support/progrunner.h"
#include "tests/support/testenv.h"

namespace {

using Key = std::tuple<float, float, float>;

struct Parsed {
  std::set<Key> cut_points;
  int approaches = 0, cuts = 0, rapids = 0;
  int long_rings = 0;  // runs of 6 cuts or more after their approach
  float first_z = 0, last_z = 0;
};

Parsed parse(const std::string& text) {
  Parsed p;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  bool first = true;
  int run = 0;
  while (std::getline(in, line)) {
    float x, y, z;
    int code;
    if (std::sscanf(line.c_str(), "%f %f %f %d", &x, &y, &z, &code) != 4) continue;
    if (first) p.first_z = z;
    first = false;
    p.last_z = z;
    if (code == -1003) {
      p.cut_points.insert({x, y, z});
      ++p.cuts;
      if (++run == 6) ++p.long_rings;
    } else {
      run = 0;
    }
    if (code == -1002) ++p.approaches;
    if (code == -1001) ++p.rapids;
  }
  return p;
}

TEST(Sample, RelinksTheSampleWorkzone) {
  TestEnv env(TVR_SOURCE_DIR "/install");
  const tvrtest::RunResult mk = tvrtest::run_program(
      tvrtest::program_path("mkworkzone"), {"--stl", TVR_SOURCE_DIR "/samples/pocket.stl", "--contour-path"},
      env.zone());
  ASSERT_EQ(mk.exit_code, 0) << mk.err;
  EXPECT_NE(mk.out.find("contour path: 13 contours\n"), std::string::npos) << mk.out;
  const std::string name = pathwriter::path_name(1);
  const Parsed before = parse(tvrtest::read_file(name));
  EXPECT_EQ(before.approaches, 13);

  const tvrtest::RunResult r = tvrtest::run_program(tvrtest::program_path("relinker"), {}, env.zone());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(tvrtest::path_exists(env.tmp_file("erreur.tmp")));
  const Parsed after = parse(tvrtest::read_file(name));
  // Safety height: the safety value (the input's rapid height) + item 18.
  EXPECT_EQ(after.first_z, before.first_z + 5.0f);
  EXPECT_EQ(after.last_z, after.first_z);
  // Each ring gains its approach point as a cut and is cut once more at its
  // top point; one of seven points or more, coming back to its start, also
  // gains the exact copy of its start.
  EXPECT_GT(before.long_rings, 0);
  EXPECT_EQ(after.cuts, before.cuts + 2 * 13 + before.long_rings);
  for (const Key& k : before.cut_points) EXPECT_EQ(after.cut_points.count(k), 1u);
}

}  // namespace

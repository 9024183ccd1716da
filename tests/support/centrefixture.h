// Fixtures of the offsetloops tests: the base every module's fixture shares
// (a throw-away workzone, the error state reset, every unit closed after
// the test) and the centre step's fixture (its control files and readers
// of the runs it writes).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "contour/gcompt.h"
#include "numeric/trterror.h"
#include "offsetloops/centre.h"
#include "recio/unit.h"
#include "tests/support/centrewriters.h"
#include "tests/support/files.h"
#include "tests/support/offsetwriters.h"
#include "tests/support/testenv.h"

namespace offsettest {

// A throw-away workzone around each test: death tests in the fast style,
// the error state reset before and after, every record unit closed after.
class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest() {
    GTEST_FLAG_SET(death_test_style, "fast");
    trt_reset_for_tests();
  }
  ~ModuleTest() override {
    for (int u = 0; u <= recio::MAX_UNIT; ++u) recio::close(u);
    trt_reset_for_tests();
  }

  std::string tmp(const char* name) const { return env.tmp_file(name); }
  bool has(const char* name) const { return tvrtest::path_exists(tmp(name)); }

  TestEnv env{TVR_SOURCE_DIR "/install"};
};

}  // namespace offsettest

namespace centretest {

namespace cw = centrewriters;
using cw::Polyline;
using cw::Rec3;

class CentreTest : public offsettest::ModuleTest {
 protected:
  CentreTest() { gcompt_reset_for_tests(); }

  // surf, fenetre (0..10 both ways), the counter 3 and the previous
  // level's curves c1.
  void controls(float s1, float s2, float s3, const std::vector<Polyline>& previous) const {
    cw::write_surf(tmp("surf"), s1, s2, s3);
    cw::write_fenetre(tmp("fenetre"), 0, 10, 0, 10);
    offsetwriters::write_counter(tmp("indice.dat"), 3);
    cw::write_curves(tmp("c1"), 2.0f, previous);
  }

  // Runs the step in-process; its console.
  std::string step() {
    testing::internal::CaptureStdout();
    centre();
    return testing::internal::GetCapturedStdout();
  }

  std::string console_file() const { return env.root_file("console.out"); }

  // The stretches of an output run file after its header and its first
  // separator (empty stretches kept); header receives the header record.
  std::vector<Polyline> stretches(const char* name, std::string* header = nullptr) const {
    std::vector<Polyline> out;
    auto recs = offsetwriters::read_records(tmp(name));
    if (!recs || recs->size() < 2) {
      ADD_FAILURE() << name << " is missing or too short";
      return out;
    }
    if (header) *header = (*recs)[0];
    Polyline cur;
    for (size_t i = 2; i < recs->size(); ++i) {
      float v[3];
      if ((*recs)[i].size() != 12) {
        ADD_FAILURE() << name << ": record " << i << " is not three reals";
        return out;
      }
      std::memcpy(v, (*recs)[i].data(), 12);
      if (v[0] > 99998.0f) {
        out.push_back(cur);
        cur.clear();
      } else {
        cur.push_back({v[0], v[1], v[2]});
      }
    }
    EXPECT_TRUE(cur.empty()) << name << " ends without a separator";
    return out;
  }
};

// A straight curve from a to b with n + 1 points.
inline Polyline line(Rec3 a, Rec3 b, int n) {
  Polyline out;
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
  }
  return out;
}

}  // namespace centretest

// Helpers of the parmprep step tests: a fixture that runs one keyword in a
// fresh workzone, the set read back as the step left it, and the layouts of
// list-directed records built by hand (a record begins with one blank; an
// integer takes 11 columns, a real 15, right-justified; lines end CR LF):
//
//   EXPECT_EQ(tmp("dmax.dat"), tvrtest::rec(tvrtest::lr("0.150000E-01") + tvrtest::li(40)));
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/progrunner.h"
#include "tests/support/stepinputs.h"
#include "tests/support/testenv.h"

namespace tvrtest {

// A real's text right-justified in 15 columns, an integer in 11.
std::string lr(const std::string& text);
std::string li(int v);
// One record: the leading blank, the fields, CR LF.
std::string rec(const std::string& fields);
// One record per real text ("a / b / c" files).
std::string recs(std::initializer_list<const char*> reals);

// $TMP/outil.par as it stands (no unit conversion); item 1 = 0 when it
// cannot be read.
ParValues read_par();

// outil<N>.res written through the library's tool path writers: header
// (dimension, integer), then one record (x, y, z, code) per point.
void write_res(int n, int header_int, float dim, const std::vector<std::array<float, 4>>& records);

// Expects the items of the set to hold the values (to the 5 decimals of
// the file).
void expect_items(const ParValues& par, std::initializer_list<std::pair<int, float>> items, const std::string& where);

}  // namespace tvrtest

#if defined(TVR_SOURCE_DIR) && defined(TVR_BINARY_DIR)
class StepTest : public ::testing::Test {
 protected:
  StepTest() : env(TVR_SOURCE_DIR "/install") {}
  tvrtest::RunResult run(const std::string& keyword, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{keyword};
    args.insert(args.end(), more.begin(), more.end());
    return tvrtest::run_program(tvrtest::program_path("parmprep"), args, env.root());
  }
  void set(const tvrtest::ParValues& par) { ASSERT_TRUE(tvrtest::write_par(par)); }
  std::string tmp(const std::string& name) const { return tvrtest::read_file(env.tmp_file(name)); }
  bool has(const std::string& name) const { return tvrtest::path_exists(env.tmp_file(name)); }
  std::string par_bytes() const { return tmp("outil.par"); }
  bool marker() const { return has("erreur.tmp"); }
  // Removes what an earlier case of a table left in $TMP.
  void clear_tmp(std::initializer_list<const char*> names) {
    for (const char* n : names) std::remove(env.tmp_file(n).c_str());
  }
  static constexpr const char* kStop = "Stop - Program terminated.\n";
  TestEnv env;
};
#endif

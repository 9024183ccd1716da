// Runs a program of the build as a child process (it inherits the test's
// environment, so a TestEnv's workzone applies) and collects what it did.
//
//   auto r = contourrun::run(TVR_BINARY_DIR "/xysweep");
//   EXPECT_EQ(r.exit_code, 0);
//   EXPECT_EQ(r.out, "    \n ***   //   *** \n   \n");
#pragma once

#include <string>
#include <vector>

namespace contourrun {

struct Result {
  int exit_code = -1;  // -1 when the program could not be run or was killed
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs the program with the arguments, standard input empty.
Result run(const std::string& program, const std::vector<std::string>& args = {});

}  // namespace contourrun

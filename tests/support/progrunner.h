// Runs a program binary of the build as a child process and gives back its
// exit code and what it printed. The child inherits the test's environment
// (so a TestEnv's TVRZONE, TVRTMPDIR, TVRHOME, ... apply) plus the changes
// of the request; standard output and standard error are captured
// separately; standard input is the request's text.
//
//   TestEnv env(TVR_SOURCE_DIR "/install");
//   tvrtest::RunResult r = tvrtest::run_program(tvrtest::program_path("parmprep"), {"spiral"});
//   EXPECT_EQ(r.exit_code, 0);
//   EXPECT_EQ(r.out, " erreur dans parmprep:extansion pas trouve\n");
//
//   tvrtest::RunRequest req;                      // the full form
//   req.program = tvrtest::program_path("relinker");
//   req.cwd = env.zone();
//   req.set_env = {{"TVRLANG", "fr"}};
//   tvrtest::RunResult r2 = tvrtest::run_program(req);
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tvrtest {

struct RunRequest {
  std::string program;                                        // path of the binary
  std::vector<std::string> args;                              // arguments after the program name
  std::string cwd;                                            // working directory ("" = the test's)
  std::vector<std::pair<std::string, std::string>> set_env;   // variables set for the child only
  std::vector<std::string> unset_env;                         // variables removed for the child only
  std::string input;                                          // standard input of the child
};

struct RunResult {
  bool exited = false;  // ended through exit (false: killed by a signal, or not started)
  int exit_code = -1;   // 0 to 255 as a Linux caller sees it (exit(-1) gives 255); -signal when killed
  std::string out;      // standard output
  std::string err;      // standard error
};

RunResult run_program(const RunRequest& request);
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd = std::string());

}  // namespace tvrtest

#ifdef TVR_BINARY_DIR
namespace tvrtest {
// A program of this build: the build root holds every program.
inline std::string program_path(const char* name) { return std::string(TVR_BINARY_DIR) + "/" + name; }
}  // namespace tvrtest
#endif

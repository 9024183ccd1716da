// Child processes for program tests.

#include "tests/support/contourrun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace contourrun {

// Runs a program in a forked child, waits for it and returns its exit code with both output
// streams. The streams go to files in a scratch directory that lasts for the call, so they can be
// read after the child ends, with no pipe to drain meanwhile.
Result run(const std::string& program, const std::vector<std::string>& args) {
  Result r;
  tvrtest::TempDir dir("run");
  const std::string out = dir.file("out"), err = dir.file("err");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit leaves without running the exit handlers inherited from
    // the test.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = tvrtest::read_file(out);
  r.err = tvrtest::read_file(err);
  return r;
}

}  // namespace contourrun
